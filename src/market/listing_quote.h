#pragma once
// The quote both keyed providers build from a price: currency, name and type
// from the symbol information when known, guessed from the symbol otherwise.
#include <QDateTime>
#include <QString>
#include <optional>

#include "records/quote.h"

namespace Market {
Quote listingQuote(const QString& symbol, double price, std::optional<double> previousClose,
                   std::optional<QDateTime> quoteTime);
// Seconds since 1970 as a UTC time (fractions kept to the millisecond);
// nothing for a time stamp outside the calendar.
std::optional<QDateTime> epoch(double seconds);
}  // namespace Market
