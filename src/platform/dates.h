#pragma once
// Stored dates count seconds since 2001-01-01 00:00 UTC (the reference date of
// the stored JSON forms).
#include <QDateTime>

namespace Dates {
QDateTime referenceDate();
double toReference(const QDateTime& t);
// An invalid QDateTime for non-finite or absurdly distant values.
QDateTime fromReference(double seconds);
// Seconds since 1970 (a provider's time stamp) to the millisecond; an invalid
// QDateTime for non-finite values and beyond 10^8 days either side of 1970,
// the calendar ECMAScript dates span.
QDateTime fromUnix(double seconds);
}  // namespace Dates
