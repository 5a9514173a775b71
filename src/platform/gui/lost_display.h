#pragma once
// A lost display (a logout takes the X server away) ends the application as
// a termination signal does: its saves finished, status 0. Qt reports the
// broken connection and calls exit() on the spot, from under the event loop,
// while its network and D-Bus threads still run, so that the exit handlers
// and static destructors exit() runs race them. The report comes first: the
// saves finish there and the process ends at once, running none of them.
namespace LostDisplay {
// Watches the X display connection; nothing where Qt does not run on X11.
// Call once, on the GUI thread, after Ending::finishWith().
void watch();
}  // namespace LostDisplay
