#include "panel/core/summary_model.h"

#include <cmath>

#include "text/fmt.h"
#include "text/translation.h"
#include "text/trim.h"
#include "store/store_edits.h"

namespace Summary {
namespace {
const QString kAll = QStringLiteral("all");
const QString kDash = QStringLiteral("\u2013");

// Holdings there are, but none of them can be put in the display currency.
bool nothingCounted(const StoreView& store) {
    const StoreView::Uncounted left = store.uncounted();
    return !left.currencies.isEmpty() && !left.anyCounted;
}
}  // namespace

std::optional<Portfolio> deleteTarget(const StoreView& store) {
    const QList<Portfolio>& all = store.portfolios();
    if (store.activePortfolio() == kAll) {
        if (all.size() == 1) return all.first();
        return std::nullopt;
    }
    for (const Portfolio& p : all)
        if (p.id == store.activePortfolio()) return p;
    return std::nullopt;
}

QString metricName(int metric, const QString& currency) {
    const QString name = t(metric > 1 ? QStringLiteral("Since purchase") : QStringLiteral("Today"));
    return name + (metric % 2 == 1 ? u' ' + currency : QStringLiteral(" %"));
}

Figure depotMetric(const StoreView& store, int metric) {
    const QString currency = store.displayCurrency();
    if (nothingCounted(store)) return {kDash, std::nullopt};
    switch (metric) {
    case 1: {
        const double change = store.depotDayChange();
        if (!std::isfinite(change)) return {kDash, std::nullopt};
        return {Fmt::price(change, currency, true), change};
    }
    case 2: {
        const std::optional<double> gain = store.depotTotalGain();
        const double cost = store.depotCost();
        if (!gain || !(cost > 0) || !std::isfinite(*gain) || !std::isfinite(cost)) return {kDash, std::nullopt};
        return {Fmt::percent(*gain / cost * 100), gain};
    }
    case 3: {
        const std::optional<double> gain = store.depotTotalGain();
        if (!gain || !std::isfinite(*gain)) return {kDash, std::nullopt};
        return {Fmt::price(*gain, currency, true), gain};
    }
    default: {
        const double change = store.depotDayChange();
        const double base = store.depotValue() - change;
        // An infinite base would make any change read as 0 %.
        if (!(base > 0) || !std::isfinite(base)) return {kDash, std::nullopt};
        return {Fmt::percent(change / base * 100), change};
    }
    }
}

QString menuLabel(const StoreView& store) {
    if (store.portfolios().size() < 2) return store.portfolios().isEmpty() ? QString() : store.portfolios().first().name;
    return store.activePortfolioName();
}

QList<Choice> choices(const StoreView& store) {
    QList<Choice> list{{kAll, t(QStringLiteral("All portfolios"))}};
    for (const Portfolio& p : store.portfolios()) list.append({p.id, p.name});
    return list;
}

QString valueText(const StoreView& store) {
    if (nothingCounted(store)) return kDash;
    return Fmt::price(store.depotValue(), store.displayCurrency(), false);
}

std::optional<QString> incompleteText(const StoreView& store) {
    QStringList lines;
    if (const QStringList currencies = store.uncounted().currencies; !currencies.isEmpty())
        lines.append(
            t(QStringLiteral("Incomplete: no exchange rate for %1")).arg(currencies.join(QStringLiteral(", "))));
    if (store.dividendsPending())
        lines.append(t(QStringLiteral("Incomplete: some holdings' dividends are not loaded yet")));
    if (lines.isEmpty()) return std::nullopt;
    return lines.join(u'\n');
}

std::optional<QString> dividendsText(const StoreView& store) {
    const std::optional<double> dividends = store.depotDividends();
    if (!dividends || !std::isfinite(*dividends)) return std::nullopt;
    return t(QStringLiteral("Dividends p.a.")) + QStringLiteral(" \u2248 ") +
           Fmt::price(*dividends, store.displayCurrency(), false);
}

QString renamePlaceholder(const StoreView& store) {
    const std::optional<Portfolio> target = deleteTarget(store);
    return target ? target->name : QStringLiteral("Trade Republic");
}

bool finishRename(StoreEdits& store, const QString& newName) {
    const std::optional<Portfolio> target = deleteTarget(store);
    const QString name = trimBlanks(newName);
    if (!target || name.isEmpty()) return false;
    store.renamePortfolio(target->id, name);
    return true;
}

void deleteTargetPortfolio(StoreEdits& store) {
    if (const std::optional<Portfolio> target = deleteTarget(store)) store.deletePortfolio(target->id);
}
}  // namespace Summary
