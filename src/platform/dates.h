#pragma once
// Stored dates count seconds since 2001-01-01 00:00 UTC (the reference date of
// the stored JSON forms).
#include <QDateTime>

namespace Dates {
QDateTime referenceDate();
double toReference(const QDateTime& t);
// An invalid QDateTime for non-finite or absurdly distant values.
QDateTime fromReference(double seconds);
}  // namespace Dates
