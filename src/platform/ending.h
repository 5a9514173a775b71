#pragma once
// How the application ends without losing what it was saving: the end of the
// event loop (the Quit entry, a termination signal) and an exit() called
// under it (Qt's own when the display connection breaks) both run the
// finishing step before the process is gone.
#include <functional>

namespace Ending {
// Runs `finish` as the event loop ends and again at exit(), before anything
// made before this call is destroyed; with nothing left to do it must return
// at once. Call once, on the GUI thread, after the application object.
void finishWith(std::function<void()> finish);
// SIGTERM, SIGHUP and SIGINT end the event loop as the Quit entry does. Call
// once, on the GUI thread, after the application object.
void quitOnSignals();
}  // namespace Ending
