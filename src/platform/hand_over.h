#pragma once
// A later launch's message to the running Vendane, sent before any Qt
// application exists: one D-Bus call on the session bus, so that
// `vendane --toggle` costs a round trip, not a GUI start.
#include <QStringList>

namespace HandOver {
inline constexpr char busName[] = "app.vendane.Vendane";
inline constexpr char objectPath[] = "/app/vendane/Vendane";
inline constexpr char interfaceName[] = "app.vendane.Vendane";

// Command-line file arguments as absolute local paths: paths relative to
// `cwd` (the running instance has its own working directory) and file: URLs
// as the desktop hands them over. Other addresses are left out.
QStringList absolute(const QStringList& args, const QString& cwd);

// Toggle() when `toggle`, else Open(files) (an empty list toggles too) to the
// instance that holds `name`. True when it answered; false when none runs,
// there is no session bus or it refused.
bool forward(const QStringList& files, bool toggle, const QString& name = QString::fromLatin1(busName));
}  // namespace HandOver
