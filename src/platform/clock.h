#pragma once
// The one "now" that every time-dependent function reads. Tests replace it.
#include <QDateTime>
#include <functional>

namespace Clock {
// Current time in UTC.
QDateTime now();
// Replaces the time source; an empty function restores the system clock.
void setSource(std::function<QDateTime()> source);
}  // namespace Clock
