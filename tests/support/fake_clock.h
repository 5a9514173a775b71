#pragma once
// Sets the clock to a fixed time that the test moves by hand; restores the
// system clock when it goes out of scope. advance() and advanceTo() move the
// monotonic clock too, as time passing would; set() moves only the wall clock,
// as a user setting the date would.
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
    // Both clocks by as much as the wall clock must move to read `t`.
    void advanceTo(const QDateTime& t);
    QDateTime now() const;

private:
    struct State {
        std::mutex mutex;
        QDateTime now;
        qint64 monotonicMs = 1'000'000;
    };
    std::shared_ptr<State> state_;
};
