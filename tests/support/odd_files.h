#pragma once
// What may stand at a path where a regular file is expected, and a way to
// run work that could wait for good in the open() of a named pipe there.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

enum class OddFile { pipe, socket, folder, linkToPipe };

const char* name(OddFile kind);

// Makes one at `path` (a link's pipe lies beside it, with ".pipe" added);
// the pipes a blocked open() there would wait on. Nothing when it failed.
std::optional<QStringList> makeOddFile(OddFile kind, const QString& path);
// `path` is still what makeOddFile made there.
bool isOddFile(OddFile kind, const QString& path);

// Runs `work` on a thread of its own and says whether it returned in time.
// Work still waiting then is let go: each pipe gets the ends a blocked
// open() waits for, a reader that drains whatever is written and writers that
// close at once, so that a test fails rather than hangs.
bool returnsWithin(const std::function<void()>& work, const QStringList& pipes, int timeoutMs = 20000);
