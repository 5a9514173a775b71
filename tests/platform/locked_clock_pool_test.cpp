#include <QException>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <cmath>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/dates.h"
#include "platform/locked.h"
#include "platform/pool.h"
#include "support/await.h"
#include "support/fake_clock.h"

TEST(Locked, ConcurrentIncrementsAreNotLost) {
    Locked<int> box(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) box.with([](int& v) { ++v; });
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(box.get(), 80000);
}

TEST(Clock, FakeClockIsTheOneNow) {
    const QDateTime start(QDate(2026, 3, 27), QTime(12, 0), Qt::UTC);
    {
        FakeClock clock(start);
        EXPECT_EQ(Clock::now(), start);
        clock.advance(90);
        EXPECT_EQ(Clock::now(), start.addSecs(90));
    }
    EXPECT_GT(Clock::now(), QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC));
}

TEST(Dates, ReferenceSeconds) {
    const QDateTime t(QDate(2001, 1, 2), QTime(0, 0, 1), Qt::UTC);
    EXPECT_DOUBLE_EQ(Dates::toReference(t), 86401.0);
    EXPECT_EQ(Dates::fromReference(86401.0), t);
    EXPECT_FALSE(Dates::fromReference(1e300).isValid());
    EXPECT_FALSE(Dates::fromReference(std::nan("")).isValid());
    EXPECT_EQ(Dates::fromReference(-1.5).toMSecsSinceEpoch(), Dates::referenceDate().toMSecsSinceEpoch() - 1500);
}

namespace {
class ProbeError : public QException {
public:
    explicit ProbeError(int code) : code(code) {}
    void raise() const override { throw *this; }
    ProbeError* clone() const override { return new ProbeError(*this); }
    int code;
};

QCoro::Task<int> failing() {
    co_return co_await Pool::run([]() -> int { throw ProbeError(7); });
}
QCoro::Task<int> doubled(int x) {
    co_return co_await Pool::run([x] { return x * 2; });
}
}  // namespace

TEST(Pool, ResultsAndTypedErrorsReachTheCoroutine) {
    EXPECT_EQ(awaitTask(doubled(21)), 42);
    try {
        awaitTask(failing());
        FAIL() << "no error";
    } catch (const ProbeError& e) {
        EXPECT_EQ(e.code, 7);
    }
}
