#pragma once
// The price-alert card's texts and its one rule for a new alert.
#include <QString>
#include <optional>

#include "records/price_alert.h"
#include "records/quote.h"

namespace AlertTexts {
// "Price above", "Price below", "Daily move ±%", translated.
QString kindLabel(PriceAlert::Kind kind);
// The kind's label and the threshold: a price in the listing's currency, or
// the move with two decimals (the label carries the percent sign).
QString description(const PriceAlert& alert, const QString& currency);
// The value field's hint: "5" for a move, else the quote's price with two
// decimals, empty without a quote.
QString placeholder(PriceAlert::Kind kind, const std::optional<Quote>& quote);
QString footer();
// An armed alert from the typed value; none when the text is not a number.
std::optional<PriceAlert> make(const QString& text, PriceAlert::Kind kind, const QString& symbol,
                               const QString& name);
}  // namespace AlertTexts
