#pragma once
// Where the shell hands files to the import: files given on the command line
// or by a second launch (whatever their extension), files dropped on the
// panel (csv, txt, json) and files picked with the item's "Import…" entry.
//
// Files travel as absolute local paths. The import installs its entry once
// with setReceiver(); it is called on the GUI thread with the list as it
// came, and must return at once (start its own task). Files handed over before a receiver exists are kept, in order,
// and delivered to the receiver as one list when it is installed.
#include <QStringList>
#include <functional>

namespace ImportHandoff {
using Receiver = std::function<void(const QStringList& paths)>;

void setReceiver(Receiver receiver);
// Hands one batch to the import; an empty list does nothing.
void hand(const QStringList& paths);
// Files waiting for a receiver.
QStringList pending();
}  // namespace ImportHandoff
