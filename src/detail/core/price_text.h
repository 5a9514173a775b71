#pragma once
// The price block's figures and texts: the shown price, the reference of the
// range, the change line, the converted line and the market badge.
#include <QDateTime>
#include <QString>
#include <optional>

#include "detail/core/detail_state.h"
#include "records/quote.h"

namespace PriceText {
// The point under the pointer, when it lies in the series.
std::optional<PricePoint> selectedPoint(const DetailState& state);
// The selected close, else the quote's price, else the last close.
std::optional<double> shownPrice(const DetailState& state, const std::optional<Quote>& quote);
// The day's previous close (day range), else the first close.
std::optional<double> reference(const DetailState& state);
// "+1.50 (+1.50%)" and whether it is a rise; none without a price, a
// reference, or a percent (zero reference).
struct Change {
    QString text;
    bool up = true;
};
std::optional<Change> change(std::optional<double> shown, std::optional<double> reference);
// "today", "1 week", … translated.
QString rangeLabel(ChartRange range);
// The price line's text: the price in the listing's currency, "–" without one.
QString priceLine(std::optional<double> shown, const QString& currency);
// The selected point's date, else the range label.
QString whenText(const DetailState& state);
// "· as of 3:05 PM" for a quote that carries its time, none while a point is
// selected.
std::optional<QString> asOf(const DetailState& state, const std::optional<Quote>& quote, const QDateTime& now);

// "≈ €93.10": the quote's price in the display currency, when both rates are
// known, the currencies differ and the listing is neither index nor currency.
std::optional<QString> converted(const std::optional<Quote>& quote, const QString& currency,
                                 const QString& displayCurrency, std::optional<double> fromRate,
                                 std::optional<double> toRate);

struct Badge {
    enum class Dot { up, secondary, orange };
    QString text;
    Dot dot = Dot::secondary;
    bool operator==(const Badge&) const = default;
};
// Without a quote the market counts as closed.
Badge badge(const std::optional<Quote>& quote);
}  // namespace PriceText
