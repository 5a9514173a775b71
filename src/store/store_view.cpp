// The reads every store answers the same way from its tables.
#include "store/store_view.h"

#include "text/minor_units.h"
#include "text/translation.h"

using namespace Qt::StringLiterals;

namespace {
const QString kAll = u"all"_s;

// One holding as the figures see it: its position in the active portfolio,
// its quote, and its value factor into the display currency.
struct Counted {
    Position position;
    // Points into the store's quote table, so it is good only while the callback runs and the
    // table is unchanged.
    const Quote* quote;
    QString symbol;
};

// Every visible holding with a position and a quote; `f` for those whose
// amounts reach the display currency, `left` for the others.
template <class F, class L>
void forEachHolding(const StoreView& store, F f, L left) {
    for (const Item& item : store.visibleHoldings()) {
        const std::optional<Position> p = store.position(item);
        const auto q = store.quotes().constFind(item.symbol);
        // A holding without a quote reaches neither callback, so uncounted() does not report its
        // currency either.
        if (!p || q == store.quotes().cend()) continue;
        // Converts 1 only to learn whether a rate is there; the amount itself is not used.
        if (store.toDisplay(1, q->currency))
            f(Counted{*p, &*q, item.symbol});
        else
            left(*q);
    }
}

template <class F>
void forEachCounted(const StoreView& store, F f) {
    forEachHolding(store, f, [](const Quote&) {});
}

// An amount of a counted holding's quote currency, in the display currency.
double shown(const StoreView& store, const Counted& c, double amount) {
    return store.toDisplay(amount, c.quote->currency).value_or(0);
}
}  // namespace

std::optional<double> convertAt(double amount, std::optional<double> from, std::optional<double> to) {
    // Written as a negated comparison so that a NaN rate is refused along with zero and negative
    // ones, before the division.
    if (!from || !to || !(*from > 0)) return std::nullopt;
    // Goes through the euro: 110 at 1.1 units per euro is 100 euros, which at 0.85 units per euro
    // gives 85.
    return *to * (amount / *from);
}

std::optional<double> StoreView::rate(const QString& currency) const {
    // The euro needs its own answer because ensureRate() returns without storing a rate for it.
    if (currency == "EUR"_L1) return 1.0;
    const MinorUnits::Unit unit = MinorUnits::major(currency);
    const auto found = fx().constFind(unit.base);
    if (found == fx().cend()) return std::nullopt;
    // The table holds major currencies only. With 0.85 GBP per euro and a factor of 0.01, "GBp"
    // has 85 units per euro.
    return *found / unit.factor;
}

std::optional<double> StoreView::toDisplay(double amount, const QString& currency) const {
    if (const auto within = MinorUnits::withinBase(amount, currency, displayCurrency())) return within;
    return convertAt(amount, rate(currency), rate(displayCurrency()));
}

QList<Item> StoreView::ordered(const QList<Item>& list) {
    QList<Item> out;
    out.reserve(list.size());
    for (const Item& i : list)
        if (i.pinned) out.append(i);
    for (const Item& i : list)
        if (!i.pinned) out.append(i);
    return out;
}

QList<Item> StoreView::favorites() const {
    QList<Item> favs;
    for (const Item& i : items())
        if (i.favorite) favs.append(i);
    return ordered(favs);
}

Item StoreView::item(const DetailRef& ref) const {
    for (const Item& i : items())
        if (i.symbol == ref.symbol) return i;
    return Item{ref.symbol, ref.name, false, false, {}};
}

Item StoreView::withPosition(const DetailRef& ref, const QString& portfolio,
                             const std::optional<Position>& position) const {
    // Works on a copy; the store's own list changes only when the caller hands the result back, as
    // Store::setPosition() does.
    Item changed = item(ref);
    // Zero or negative shares remove the entry just as a missing position does.
    if (position && position->shares > 0)
        changed.positions.insert(portfolio, *position);
    else
        changed.positions.remove(portfolio);
    return changed;
}

std::optional<Position> StoreView::position(const Item& item, const std::optional<QString>& portfolio) const {
    // A portfolio passed in wins over the active one. Callers that pass none, such as holdings()
    // and the depot figures, therefore change with the active portfolio.
    const QString id = portfolio.value_or(activePortfolio());
    if (id != kAll) {
        const auto found = item.positions.constFind(id);
        // An entry without positive shares counts as no position, so the item drops out of
        // holdings() for this portfolio.
        if (found == item.positions.cend() || !(found->shares > 0)) return std::nullopt;
        return *found;
    }
    return Position::sum(item.positions.values());
}

QList<Item> StoreView::holdings() const {
    QList<Item> held;
    for (const Item& i : items())
        if (position(i)) held.append(i);
    return ordered(held);
}

QList<Item> StoreView::visibleHoldings() const {
    QList<Item> visible = holdings();
    visible.removeIf([&](const Item& i) { return hidden().contains(i.symbol); });
    return visible;
}

QString StoreView::activePortfolioName() const {
    if (activePortfolio() != kAll)
        for (const Portfolio& p : portfolios())
            if (p.id == activePortfolio()) return p.name;
    // Also the answer when the active id is not found in the list.
    return t(u"All portfolios"_s);
}

double StoreView::depotValue() const {
    double sum = 0;
    forEachCounted(*this, [&](const Counted& c) { sum += shown(*this, c, c.position.shares * c.quote->price); });
    return sum;
}

double StoreView::depotDayChange() const {
    double sum = 0;
    forEachCounted(*this, [&](const Counted& c) {
        // 10 shares at 52 after a previous close of 50 add 20 in the quote's currency, which is
        // then converted at the rate held now.
        sum += shown(*this, c, (c.quote->price - c.quote->previousClose) * c.position.shares);
    });
    return sum;
}

double StoreView::depotCost() const {
    double sum = 0;
    forEachCounted(*this, [&](const Counted& c) {
        // A holding without a buy price adds nothing here but still counts in depotValue(), so
        // value minus cost is not the total gain; depotTotalGain() sums its own.
        if (c.position.buyPrice) sum += shown(*this, c, *c.position.buyPrice * c.position.shares);
    });
    return sum;
}

std::optional<double> StoreView::depotTotalGain() const {
    bool anyPrice = false;
    // This looks at holdings without a quote or a rate too, so the gain can be 0, rather than
    // nothing, when no priced holding is counted.
    for (const Item& item : visibleHoldings())
        if (const auto p = position(item); p && p->buyPrice) anyPrice = true;
    if (!anyPrice) return std::nullopt;
    double sum = 0;
    forEachCounted(*this, [&](const Counted& c) {
        if (c.position.buyPrice) sum += shown(*this, c, (c.quote->price - *c.position.buyPrice) * c.position.shares);
    });
    return sum;
}

std::optional<double> StoreView::depotDividends() const {
    double sum = 0;
    forEachCounted(*this, [&](const Counted& c) {
        const auto d = dividends().constFind(c.symbol);
        if (d != dividends().cend() && d->rate) sum += shown(*this, c, *d->rate * c.position.shares);
    });
    // Without any expected payment there is no figure, instead of a zero.
    if (!(sum > 0)) return std::nullopt;
    return sum;
}

bool StoreView::dividendsPending() const {
    bool pending = false;
    // An entry without a rate counts as answered; only a symbol absent from the table is pending.
    forEachCounted(*this, [&](const Counted& c) { pending = pending || !dividends().contains(c.symbol); });
    return pending;
}

StoreView::Uncounted StoreView::uncounted() const {
    Uncounted out;
    const auto missing = [&](const QString& currency) {
        const QString base = MinorUnits::major(currency).base;
        // Looks up the currency as given but lists its base, so holdings in "GBp" and "GBP" name
        // one currency once.
        if (!rate(currency) && !out.currencies.contains(base)) out.currencies.append(base);
    };
    forEachHolding(
        *this, [&](const Counted&) { out.anyCounted = true; },
        [&](const Quote& quote) {
            // Either side of the conversion may lack its rate, so both are checked and only those
            // without one are listed.
            missing(quote.currency);
            missing(displayCurrency());
        });
    // Sorted so that the order of the holdings does not make two equal results compare as
    // different.
    out.currencies.sort();
    return out;
}
