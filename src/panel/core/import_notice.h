#pragma once
// What the import banner says: the file being imported while an import runs,
// else the last import's report, else the files of an import that the last
// run ended before it was done.
#include <QString>
#include <QStringList>
#include <optional>

namespace ImportNotice {
// None: the banner is hidden.
std::optional<QString> text(const std::optional<QString>& importing, const std::optional<QString>& report,
                            const QStringList& unfinished);
}  // namespace ImportNotice
