/*
 * Works out the texts of the position card from the store, the held position and the quote. Totals
 * pass through money, which converts them to the display currency when it can, while the buy price
 * per share stays in the quote's currency. The grid from stats and the line from gain are computed
 * independently of each other, and values that can't be given show as a dash or drop out. Nothing
 * is cached, so each call reflects the store as it is then.
 */
#include "detail/core/position_figures.h"

#include <cmath>

#include "detail/core/date_text.h"
#include "store/store_view.h"
#include "text/fmt.h"
#include "text/translation.h"

namespace {
const QString kDash = QStringLiteral("–");

QString percentText(double value) {
    // Infinity or NaN, say from a division by a tiny number, must not reach the card as text.
    if (!std::isfinite(value)) return kDash;
    // German puts a space before the per cent sign, English does not.
    return Fmt::number(value, 2) + (Languages::lang() == u"de" ? QStringLiteral(" %") : QStringLiteral("%"));
}
}  // namespace

std::optional<Position> PositionFigures::shown(const StoreView& store, const DetailRef& ref) {
    return store.position(store.item(ref));
}

QString PositionFigures::title(const StoreView& store) {
    const QString title = t(QStringLiteral("My position"));
    if (store.portfolios().size() < 2) return title;
    return title + QStringLiteral(" · ") + store.activePortfolioName();
}

QString PositionFigures::linkText(bool held) { return held ? t(QStringLiteral("Edit")) : t(QStringLiteral("Add")); }

QString PositionFigures::hint() {
    return t(QStringLiteral("You don't hold this yet. Use “Add” to enter shares or an amount."));
}

QString PositionFigures::money(const StoreView& store, double amount, const QString& currency, bool withSign) {
    // Without a converted value the amount keeps its own currency, so number and currency code
    // always belong together.
    if (const auto shown = store.toDisplay(amount, currency))
        return Fmt::price(*shown, store.displayCurrency(), withSign);
    return Fmt::price(amount, currency, withSign);
}

QString PositionFigures::shares(double shares) {
    // 10 shows no fraction digits, 10.5 shows three.
    return Fmt::number(shares, std::round(shares) == shares ? 0 : 3);
}

QList<Stat> PositionFigures::stats(const StoreView& store, const QString& symbol, const Position& position,
                                   const Quote& quote) {
    const QString& cur = quote.currency;
    const double n = position.shares;
    QList<Stat> rows;
    rows.append({t(QStringLiteral("Shares")), shares(n)});
    rows.append({t(QStringLiteral("Market value")), money(store, n * quote.price, cur, false)});
    rows.append({t(QStringLiteral("Avg. buy price")),
                 position.buyPrice ? Fmt::price(*position.buyPrice, cur, false) : kDash});
    rows.append({t(QStringLiteral("Cost basis")),
                 position.buyPrice ? money(store, n * *position.buyPrice, cur, false) : kDash});
    // The day's move of the whole holding: 10 shares at 50 after a previous close of 49 give +10.
    rows.append({t(QStringLiteral("Today")), money(store, (quote.price - quote.previousClose) * n, cur, true)});

    QString share = kDash;
    const double depot = store.depotValue();
    // A share needs the holding's value in the display currency and a portfolio value above zero
    // to divide by; otherwise the dash stays.
    if (const auto value = store.toDisplay(n * quote.price, cur); value && depot > 0) {
        // A hidden holding is left out of the portfolio's value: its share is
        // of the portfolio with it in, so that it never passes 100 %.
        const double whole = store.hidden().contains(symbol) ? depot + *value : depot;
        share = percentText(*value / whole * 100);
    }
    rows.append({t(QStringLiteral("Portfolio share")), share});

    const auto dividend = store.dividends().constFind(symbol);
    // Both dividend rows appear only with a rate above zero, so the grid has six or eight rows.
    if (dividend != store.dividends().cend() && dividend->rate && *dividend->rate > 0) {
        rows.append({t(QStringLiteral("Dividends p.a.")), money(store, n * *dividend->rate, cur, false)});
        rows.append({t(QStringLiteral("Ex-dividend")),
                     dividend->exDate
                         ? DateText::format(*dividend->exDate, QStringLiteral("yMMMd"), Languages::numberLocale())
                         : kDash});
    }
    return rows;
}

std::optional<PositionFigures::Gain> PositionFigures::gain(const StoreView& store, const Position& position,
                                                           const Quote& quote) {
    if (!position.buyPrice || !(*position.buyPrice > 0)) return std::nullopt;
    const double gain = position.shares * (quote.price - *position.buyPrice);
    // Taken from the two prices in the quote's currency, so no exchange rate enters it. Bought at
    // 40 and now at 50 gives 25, for any number of shares.
    const double percent = (quote.price / *position.buyPrice - 1) * 100;
    // percentText adds no plus sign of its own; a negative number brings its minus.
    const QString sign = percent >= 0 ? QStringLiteral("+") : QString();
    return Gain{money(store, gain, quote.currency, true) + QStringLiteral("  ") + sign + percentText(percent),
                gain >= 0};
}
