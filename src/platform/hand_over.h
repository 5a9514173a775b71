#pragma once
// The hand-over to the running Vendane (hand_over_call.h) for callers that
// have Qt: the application started by itself, and the tests.
#include <QStringList>

#include "platform/hand_over_call.h"

namespace HandOver {
// Command-line file arguments as absolute local paths: paths relative to
// `cwd` (the running instance has its own working directory) and file: URLs
// as the desktop hands them over. Other addresses are left out.
QStringList absolute(const QStringList& args, const QString& cwd);

// send() with Qt's strings.
Answer forward(const QStringList& files, bool toggle, const QString& name = QString::fromLatin1(busName),
               int timeoutMs = answerMs);
}  // namespace HandOver
