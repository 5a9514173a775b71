#pragma once
// The one "now" that every time-dependent function reads. Tests replace it.
#include <QDateTime>
#include <functional>

namespace Clock {
// Current time in UTC.
QDateTime now();
// Replaces the time source; an empty function restores the system clock.
void setSource(std::function<QDateTime()> source);

// Milliseconds on a clock that never goes back, for ages and waits within one
// run: a wall clock set back must not make old data look new, nor one set
// forward make new data look old. It runs on while the machine sleeps, so
// that what aged over a suspend is due when it wakes.
qint64 monotonicMs();
// Replaces the monotonic source; an empty function restores the system one.
void setMonotonicSource(std::function<qint64()> source);
}  // namespace Clock
