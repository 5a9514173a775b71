#include "platform/dates.h"

#include <QTimeZone>
#include <cmath>

QDateTime Dates::referenceDate() {
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
}

double Dates::toReference(const QDateTime& t) {
    return double(t.toMSecsSinceEpoch() - referenceDate().toMSecsSinceEpoch()) / 1000.0;
}

QDateTime Dates::fromUnix(double seconds) {
    constexpr double kMaxSeconds = 8.64e12;
    if (!std::isfinite(seconds) || std::fabs(seconds) > kMaxSeconds) return {};
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
}

QDateTime Dates::fromReference(double seconds) {
    // Far beyond any calendar Qt keeps; also keeps the cast below defined.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 9e12) return {};
    const qint64 ms = qint64(std::llround(seconds * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(referenceDate().toMSecsSinceEpoch() + ms, Qt::UTC);
}
