#pragma once
// Sets the clock to a fixed time that the test moves by hand; restores the
// system clock when it goes out of scope. advance() moves the monotonic clock
// too; set() moves only the wall clock, as a user setting the date would.
#include <QDateTime>
#include <memory>
#include <mutex>

#include "platform/clock.h"

class FakeClock {
public:
    explicit FakeClock(QDateTime start);
    ~FakeClock();
    void set(QDateTime t);
    void advance(qint64 seconds);
    QDateTime now() const;

private:
    struct State {
        std::mutex mutex;
        QDateTime now;
        qint64 monotonicMs = 1'000'000;
    };
    std::shared_ptr<State> state_;
};
