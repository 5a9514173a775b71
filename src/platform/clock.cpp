#include "platform/clock.h"

#include <memory>
#include <mutex>

namespace {
std::mutex mutex;
std::shared_ptr<const std::function<QDateTime()>> source;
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
