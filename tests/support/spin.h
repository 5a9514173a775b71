#pragma once
// Waiting in tests: the event loop runs until a condition holds, or for a
// moment so that queued work (zero timers, finished pool tasks) gets done.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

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

inline void drain(int ms = 50) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
