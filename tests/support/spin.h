#pragma once
// Running the event loop while a test waits for the GUI thread's work.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

// Runs the event loop until pred holds or time runs out.
// Generous: it only runs out when something is really stuck, and a loaded
// machine may be slow.
inline bool spinUntil(const std::function<bool()>& pred, int timeoutMs = 30000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Lets queued work (zero timers, finished pool tasks) run for a moment.
inline void drain(int ms = 50) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
