#include "support/fake_clock.h"

FakeClock::FakeClock(QDateTime start) : state_(std::make_shared<State>()) {
    state_->now = start.toUTC();
    Clock::setSource([s = state_] {
        std::lock_guard guard(s->mutex);
        return s->now;
    });
    Clock::setMonotonicSource([s = state_] {
        std::lock_guard guard(s->mutex);
        return s->monotonicMs;
    });
}

FakeClock::~FakeClock() {
    Clock::setSource({});
    Clock::setMonotonicSource({});
}

void FakeClock::set(QDateTime t) {
    std::lock_guard guard(state_->mutex);
    state_->now = t.toUTC();
}

void FakeClock::advance(qint64 seconds) {
    std::lock_guard guard(state_->mutex);
    state_->now = state_->now.addSecs(seconds);
    state_->monotonicMs += seconds * 1000;
}

void FakeClock::advanceTo(const QDateTime& t) {
    std::lock_guard guard(state_->mutex);
    state_->monotonicMs += state_->now.msecsTo(t);
    state_->now = t.toUTC();
}

QDateTime FakeClock::now() const {
    std::lock_guard guard(state_->mutex);
    return state_->now;
}
