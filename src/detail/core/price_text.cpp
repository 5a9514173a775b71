/*
 * Builds the texts around the price: the price itself, its change, the time it belongs to, the
 * converted value and the market badge. A point selected in the chart takes precedence over the
 * quote, and selectedPoint decides that for the price, the time text and the "as of" note alike,
 * so the three agree. The price from shownPrice and the base from reference are meant to be fed
 * into change. Everything is computed from the arguments, and missing input gives an empty
 * optional, a dash or a default text.
 */
#include "detail/core/price_text.h"

#include "detail/core/date_text.h"
#include "store/store_view.h"
#include "text/fmt.h"
#include "text/translation.h"

std::optional<PricePoint> PriceText::selectedPoint(const DetailState& state) {
    if (!state.selected || !state.history) return std::nullopt;
    const int i = *state.selected;
    // The index is kept apart from the points, so one that doesn't fit the current history counts
    // as no selection instead of reading out of bounds.
    if (i < 0 || i >= state.history->points.size()) return std::nullopt;
    return state.history->points.at(i);
}

std::optional<double> PriceText::shownPrice(const DetailState& state, const std::optional<Quote>& quote) {
    // The order matters: selected point, then quote, then the last close, which stands in until a
    // quote is there.
    if (const auto point = selectedPoint(state)) return point->close;
    if (quote) return quote->price;
    if (state.history && !state.history->points.isEmpty()) return state.history->points.last().close;
    return std::nullopt;
}

std::optional<double> PriceText::reference(const DetailState& state) {
    if (!state.history) return std::nullopt;
    // A day is measured from the previous close, so an overnight jump counts. With a previous
    // close of 98 and a first point of 99 the base is 98; other ranges start from their first
    // point.
    if (state.range == ChartRange::day && state.history->previousClose) return state.history->previousClose;
    if (state.history->points.isEmpty()) return std::nullopt;
    return state.history->points.first().close;
}

std::optional<PriceText::Change> PriceText::change(std::optional<double> shown, std::optional<double> reference) {
    // A reference of zero would mean a division by zero in the percentage.
    if (!shown || !reference || *reference == 0) return std::nullopt;
    double delta = *shown - *reference;
    if (delta == 0) delta = 0;  // no "-0.00"
    const double percent = delta / *reference * 100;
    // Only the plus has to be added, as a negative number brings its own minus. From 100 to 110
    // the change is +10.00 and 10 per cent; no change at all counts as up.
    const QString sign = delta >= 0 ? QStringLiteral("+") : QString();
    return Change{sign + Fmt::number(delta, 2) + QStringLiteral(" (") + Fmt::percent(percent) + QLatin1Char(')'),
                  delta >= 0};
}

QString PriceText::rangeLabel(ChartRange range) {
    switch (range) {
    case ChartRange::day: return t(QStringLiteral("today"));
    case ChartRange::week: return t(QStringLiteral("1 week"));
    case ChartRange::month: return t(QStringLiteral("1 month"));
    case ChartRange::year: return t(QStringLiteral("1 year"));
    case ChartRange::max: return t(QStringLiteral("all time"));
    }
    // Reached only for a value outside the enum; having no default case lets the compiler warn
    // when a new range is left out.
    return {};
}

QString PriceText::priceLine(std::optional<double> shown, const QString& currency) {
    return shown ? Fmt::price(*shown, currency, false) : QStringLiteral("\u2013");
}

QString PriceText::whenText(const DetailState& state) {
    if (const auto point = selectedPoint(state)) return DateText::point(point->date, state.range);
    return rangeLabel(state.range);
}

std::optional<QString> PriceText::asOf(const DetailState& state, const std::optional<Quote>& quote,
                                       const QDateTime& now) {
    // With a point selected, whenText already shows that point's date, and the quote's time would
    // contradict it.
    if (selectedPoint(state) || !quote || !quote->time) return std::nullopt;
    return QStringLiteral("\u00B7 ") + t(QStringLiteral("as of")) + QLatin1Char(' ') +
           DateText::quoteTime(*quote->time, now);
}

std::optional<QString> PriceText::converted(const std::optional<Quote>& quote, const QString& currency,
                                            const QString& displayCurrency, std::optional<double> fromRate,
                                            std::optional<double> toRate) {
    // The level of an index or the rate of a currency pair is not an amount of money to convert,
    // and equal currencies would only repeat the price.
    if (!quote || currency == displayCurrency || quote->type == u"INDEX" || quote->type == u"CURRENCY")
        return std::nullopt;
    const std::optional<double> value = convertAt(quote->price, fromRate, toRate);
    if (!value) return std::nullopt;
    return QStringLiteral("\u2248 ") + Fmt::price(*value, displayCurrency, false);
}

PriceText::Badge PriceText::badge(const std::optional<Quote>& quote) {
    // Without a quote the market counts as closed, so the badge always has a text and a colour.
    switch (quote ? quote->state : MarketState::closed) {
    case MarketState::open: return {t(QStringLiteral("Market open")), Badge::Dot::up};
    case MarketState::pre: return {t(QStringLiteral("Pre-market")), Badge::Dot::orange};
    case MarketState::post: return {t(QStringLiteral("After hours")), Badge::Dot::orange};
    case MarketState::closed: break;
    }
    return {t(QStringLiteral("Market closed")), Badge::Dot::secondary};
}
