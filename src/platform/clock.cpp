#include "platform/clock.h"

#include <time.h>

#include <chrono>
#include <memory>
#include <mutex>

namespace {
std::mutex mutex;
std::shared_ptr<const std::function<QDateTime()>> source;
std::shared_ptr<const std::function<qint64()>> monotonicSource;
}  // namespace

QDateTime Clock::now() {
    std::shared_ptr<const std::function<QDateTime()>> current;
    {
        std::lock_guard guard(mutex);
        current = source;
    }
    if (current) return (*current)().toUTC();
    return QDateTime::currentDateTimeUtc();
}

void Clock::setSource(std::function<QDateTime()> s) {
    std::lock_guard guard(mutex);
    source = s ? std::make_shared<const std::function<QDateTime()>>(std::move(s)) : nullptr;
}

qint64 Clock::monotonicMs() {
    std::shared_ptr<const std::function<qint64()>> current;
    {
        std::lock_guard guard(mutex);
        current = monotonicSource;
    }
    if (current) return (*current)();
    // The steady clock stands still while the machine sleeps; this one counts
    // that time too.
    timespec boot{};
    if (clock_gettime(CLOCK_BOOTTIME, &boot) == 0) return qint64(boot.tv_sec) * 1000 + boot.tv_nsec / 1'000'000;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Clock::setMonotonicSource(std::function<qint64()> s) {
    std::lock_guard guard(mutex);
    monotonicSource = s ? std::make_shared<const std::function<qint64()>>(std::move(s)) : nullptr;
}
