#pragma once
// Opening the application at login: an XDG autostart entry in
// $XDG_CONFIG_HOME/autostart/.
#include <QString>
#include <optional>

namespace Autostart {

// Where the entry lives.
QString path();

enum class Status { absent, enabled, disabledByDesktop };

// Whether the entry exists, and whether the desktop's own settings switched
// it off (Hidden=true or X-GNOME-Autostart-enabled=false). Anything there
// that is not a regular file, or cannot be read, is absent.
Status status();

// The entry exists and the session would start it.
bool enabled();

// Writes the entry (on; an entry that already reads so is left as it is) or
// removes it (off). Nothing on success, the system's error text on failure.
// What is there but not a regular file (a pipe, a folder) stays: on fails,
// off has nothing to remove.
std::optional<QString> setEnabled(bool on);

// The entry's text for the given program file.
QString entry(const QString& program);

}  // namespace Autostart
