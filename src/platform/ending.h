#pragma once
// How the application ends without losing what it was saving: the end of the
// event loop (the Quit entry, a termination signal), an exit() called under
// it and an end at once (a lost display) all run the finishing step before
// the process is gone.
#include <functional>

namespace Ending {
// Runs `finish` as the event loop ends and again at exit(), before anything
// made before this call is destroyed; with nothing left to do it must return
// at once. Call once, on the GUI thread, after the application object.
void finishWith(std::function<void()> finish);
// SIGTERM, SIGHUP and SIGINT end the event loop as the Quit entry does. Call
// once, on the GUI thread, after the application object.
void quitOnSignals();
// Runs the finishing step and ends the process at once with `status`,
// running no exit handler and no static destructor: for an end that comes
// from under the event loop while other threads still run.
[[noreturn]] void endNow(int status);
}  // namespace Ending
