#pragma once
// Range codes of the history requests ("1d", "5d", "1mo", "3mo", "6mo", "1y",
// "10y", "max") and what they mean for the start of a provider request and
// for cutting a fixed-length series.
#include <QDateTime>
#include <QList>
#include <QString>

#include "records/history.h"

namespace Market {
// Start of a provider request for the range, from Clock::now(); the epoch for
// "max" and every code not listed.
QDateTime from(const QString& range);
// The points of the last 5 ("1d"), 7 ("5d"), 31 ("1mo") or 366 ("1y") days,
// renumbered from 0; every other range keeps all points (renumbered too).
QList<PricePoint> trim(const QList<PricePoint>& points, const QString& range);
// Numbers the points 0..n-1 in their order.
QList<PricePoint> renumber(const QList<PricePoint>& points);
}  // namespace Market
