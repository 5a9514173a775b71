#pragma once
// Sets the clock to a fixed time that the test moves by hand; restores the
// system clock when it goes out of scope.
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
    };
    std::shared_ptr<State> state_;
};
