#include "panel/core/listing_row.h"

#include <cmath>

#include "text/fmt.h"
#include "text/translation.h"
#include "store/store_view.h"

namespace Row {
namespace {
const QString kDash = QStringLiteral("\u2013");
const QString kDot = QStringLiteral(" \u00B7 ");

int wrapped(int metric) { return metric >= 0 && metric < metricCount ? metric : todayPercent; }
}  // namespace

int effectiveMetric(int metric, bool showHolding) {
    const int m = wrapped(metric);
    return showHolding ? m : m % 2;
}

int nextMetric(int metric, bool showHolding) {
    return (wrapped(metric) + 1) % (showHolding ? metricCount : 2);
}

QString sharesText(double shares) {
    const bool whole = shares == std::round(shares);
    return Fmt::number(shares, whole ? 0 : 3);
}

QString money(const StoreView& store, double amount, const QString& currency, bool withSign) {
    if (const auto shown = store.toDisplay(amount, currency))
        return Fmt::price(*shown, store.displayCurrency(), withSign);
    return Fmt::price(amount, currency, withSign);
}

Badge badge(const StoreView& store, const Quote& quote, int metric, bool showHolding,
            const std::optional<Position>& position) {
    const double p = quote.price;
    const double c = quote.previousClose;
    const double shares = position ? position->shares : 0;
    switch (effectiveMetric(metric, showHolding)) {
    case todayAmount: {
        const double amount = (p - c) * (showHolding ? shares : 1);
        return {money(store, amount, quote.currency, true), amount, QStringLiteral("Today")};
    }
    case sincePercent:
    case sinceAmount: {
        const QString label = QStringLiteral("Since purchase");
        if (!position || !position->buyPrice || !(*position->buyPrice > 0)) return {kDash, std::nullopt, label};
        const double b = *position->buyPrice;
        const double gain = shares * (p - b);
        if (effectiveMetric(metric, showHolding) == sincePercent) return {Fmt::percent((p / b - 1) * 100), gain, label};
        return {money(store, gain, quote.currency, true), gain, label};
    }
    default: {
        const double percent = c == 0 ? 0 : (p - c) / c * 100;
        return {Fmt::percent(percent), p - c, QStringLiteral("Today")};
    }
    }
}

Listing listing(const StoreView& store, const Item& item, bool showHolding, int metric, bool hasKey) {
    Listing row;
    row.symbol = item.symbol;
    row.name = item.name;
    row.pinned = item.pinned;
    row.held = item.held();
    row.hidden = showHolding && store.hidden().contains(item.symbol);
    for (const PriceAlert& a : store.alerts())
        if (a.active && a.symbol == item.symbol) {
            row.alert = true;
            break;
        }

    const std::optional<Position> position = showHolding ? store.position(item) : std::nullopt;
    const auto found = store.quotes().constFind(item.symbol);
    const Quote* quote = found != store.quotes().cend() ? &*found : nullptr;

    row.subtitle = showHolding ? sharesText(position ? position->shares : 0) + u' ' + t(QStringLiteral("sh.")) + kDot + item.symbol
                               : item.symbol;
    if (quote && quote->estimated) {
        row.estimated = true;
        row.subtitle += kDot + QStringLiteral("\u2248 ") + t(QStringLiteral("estimated"));
        row.subtitleTip = t(QStringLiteral("Price entered by you, no live quote."));
    }

    if (!quote) {
        if (store.noQuote().contains(item.symbol)) {
            row.right = Right::noQuote;
            row.noQuoteTip = hasKey ? t(QStringLiteral("Your data source has no quote for this listing."))
                                    : t(QStringLiteral("No free quote for this listing. Add your own EODHD key in Settings → Data source."));
        }
        return row;
    }

    row.up = quote->price - quote->previousClose >= 0;
    if (quote->closes.size() >= 3) row.spark = Sparkline{quote->closes, quote->previousClose};
    row.right = Right::value;
    const double amount = quote->price * (showHolding ? (position ? position->shares : 0) : 1);
    row.value = money(store, amount, quote->currency, false);
    row.badge = badge(store, *quote, metric, showHolding, position);
    row.badgeTip = t(row.badge.label) + QStringLiteral(" \u2013 ") + t(QStringLiteral("Click to switch the value"));
    return row;
}

Button eyeButton(const StoreView& store, const Item& item) {
    if (store.hidden().contains(item.symbol))
        return {Action::hide, QStringLiteral("eye-slash"), Tint::secondary, t(QStringLiteral("Show in portfolio"))};
    return {Action::hide, QStringLiteral("eye"), Tint::secondary, t(QStringLiteral("Hide from portfolio"))};
}

QList<Button> actions(const StoreView& store, const Item& item, bool portfolioTab) {
    QList<Button> buttons;
    const auto q = store.quotes().constFind(item.symbol);
    if (q != store.quotes().cend() && q->estimated)
        buttons.append({Action::editPrice, QStringLiteral("pencil"), Tint::secondary, t(QStringLiteral("Edit price"))});
    if (item.pinned)
        buttons.append({Action::pin, QStringLiteral("pin-fill"), Tint::orange, t(QStringLiteral("Unpin"))});
    else
        buttons.append({Action::pin, QStringLiteral("pin"), Tint::secondary, t(QStringLiteral("Pin"))});
    if (portfolioTab)
        buttons.append(eyeButton(store, item));
    else if (item.held())
        buttons.append({Action::position, QStringLiteral("briefcase-fill"), Tint::accent, t(QStringLiteral("Edit position"))});
    else
        buttons.append({Action::position, QStringLiteral("plus-circle"), Tint::secondary, t(QStringLiteral("Add to portfolio"))});
    return buttons;
}

QList<MenuEntry> menu(const Item& item) {
    return {
        {MenuAction::details, t(QStringLiteral("Details"))},
        {MenuAction::position, t(item.held() ? QStringLiteral("Edit position") : QStringLiteral("Add to portfolio"))},
        {MenuAction::pin, t(item.pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"))},
        {MenuAction::openInStocks, t(QStringLiteral("Open in Stocks"))},
        {MenuAction::remove, t(QStringLiteral("Remove")), true, true},
    };
}

int insertion(int index, double dy, int count) {
    const double step = height;
    const double half = step / 2;
    const int raw = dy >= 0 ? index + 1 + int(std::floor((dy + half) / step))
                            : index - int(std::floor((half - dy) / step));
    return std::clamp(raw, 0, count);
}

bool moves(int start, int insertion) { return insertion != start && insertion != start + 1; }
}  // namespace Row
