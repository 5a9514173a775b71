#pragma once
// The day's price samples of every quoted symbol, kept in memory for the row
// sparklines and for a one-day chart without a provider key.
#include <QList>
#include <QString>

#include "records/history.h"
#include "records/quote.h"

namespace Market {
// At most this many values (and times) per symbol.
inline constexpr int sparkLimit = 300;

// Records one quote and returns the day's samples. A new local calendar day
// starts a new list seeded with the previous close; a source's own closes
// replace the list when they are more; an unchanged price adds nothing.
QList<double> appendSpark(const QString& symbol, const Quote& quote);

// The symbol's timed samples as a series, ids from 0. Samples without a time
// (a source's closes, the previous-close seed) never appear; fewer than two
// timed samples throw chartNeedsKey.
QList<PricePoint> localDay(const QString& symbol);

// Forgets every sample (tests).
void clearSpark();
}  // namespace Market
