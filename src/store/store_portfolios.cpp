// Portfolios, positions and the portfolio figures.
#include <QTimer>

#include "store/store.h"
#include "text/translation.h"

namespace {
const QString kAll = QStringLiteral("all");

// One holding as the figures see it: its position in the active portfolio,
// its quote, and the factor that turns quote-currency amounts into the
// display currency.
struct Counted {
    Position position;
    const Quote* quote;
    double factor;
    QString symbol;
};
}  // namespace

std::optional<Position> Store::position(const Item& item, const std::optional<QString>& portfolio) const {
    const QString id = portfolio.value_or(activePortfolio_);
    if (id != kAll) {
        const auto found = item.positions.constFind(id);
        if (found == item.positions.cend() || !(found->shares > 0)) return std::nullopt;
        return *found;
    }
    return Position::sum(item.positions.values());
}

QList<Item> Store::holdings() const {
    QList<Item> held;
    for (const Item& i : items_)
        if (position(i)) held.append(i);
    return ordered(held);
}

QList<Item> Store::visibleHoldings() const {
    QList<Item> visible = holdings();
    visible.removeIf([&](const Item& i) { return hidden_.contains(i.symbol); });
    return visible;
}

QString Store::activePortfolioName() const {
    if (activePortfolio_ != kAll)
        for (const Portfolio& p : portfolios_)
            if (p.id == activePortfolio_) return p.name;
    return t(QStringLiteral("All portfolios"));
}

namespace {
template <class F>
void forEachCounted(const Store& store, F f) {
    const std::optional<double> target = store.rate(store.displayCurrency());
    if (!target) return;
    for (const Item& item : store.visibleHoldings()) {
        const std::optional<Position> p = store.position(item);
        const auto q = store.quotes().constFind(item.symbol);
        if (!p || q == store.quotes().cend()) continue;
        const std::optional<double> source = store.rate(q->currency);
        if (!source) continue;
        f(Counted{*p, &*q, *target / *source, item.symbol});
    }
}
}  // namespace

double Store::depotValue() const {
    double sum = 0;
    forEachCounted(*this, [&](const Counted& c) { sum += c.position.shares * c.quote->price * c.factor; });
    return sum;
}

double Store::depotDayChange() const {
    double sum = 0;
    forEachCounted(*this, [&](const Counted& c) {
        sum += (c.quote->price - c.quote->previousClose) * c.position.shares * c.factor;
    });
    return sum;
}

double Store::depotCost() const {
    double sum = 0;
    forEachCounted(*this, [&](const Counted& c) {
        if (c.position.buyPrice) sum += *c.position.buyPrice * c.position.shares * c.factor;
    });
    return sum;
}

std::optional<double> Store::depotTotalGain() const {
    bool anyPrice = false;
    for (const Item& item : visibleHoldings())
        if (const auto p = position(item); p && p->buyPrice) anyPrice = true;
    if (!anyPrice) return std::nullopt;
    double sum = 0;
    forEachCounted(*this, [&](const Counted& c) {
        if (c.position.buyPrice) sum += (c.quote->price - *c.position.buyPrice) * c.position.shares * c.factor;
    });
    return sum;
}

std::optional<double> Store::depotDividends() const {
    double sum = 0;
    forEachCounted(*this, [&](const Counted& c) {
        const auto d = dividends_.constFind(c.symbol);
        if (d != dividends_.cend() && d->rate) sum += *d->rate * c.position.shares * c.factor;
    });
    if (!(sum > 0)) return std::nullopt;
    return sum;
}

void Store::setPosition(const DetailRef& ref, const QString& portfolio, const std::optional<Position>& position) {
    Item changed = item(ref);
    if (position && position->shares > 0)
        changed.positions.insert(portfolio, *position);
    else
        changed.positions.remove(portfolio);
    update(changed);
    loadDividendsLater();
}

void Store::addPortfolio(const QString& name) {
    const QString id = uuidText(QUuid::createUuid());
    QList<Portfolio> list = portfolios_;
    list.append(Portfolio{id, name});
    setPortfolios(std::move(list));
    setActivePortfolio(id);
}

void Store::renamePortfolio(const QString& id, const QString& name) {
    QList<Portfolio> list = portfolios_;
    for (Portfolio& p : list) {
        if (p.id != id) continue;
        p.name = name;
        setPortfolios(std::move(list));
        return;
    }
}

void Store::deletePortfolio(const QString& id) {
    const bool last = portfolios_.size() < 2;
    if (!last) {
        QList<Portfolio> list = portfolios_;
        list.removeIf([&](const Portfolio& p) { return p.id == id; });
        setPortfolios(std::move(list));
    }
    QList<Item> kept;
    for (Item i : items_) {
        i.positions.remove(id);
        if (i.favorite || i.held()) kept.append(std::move(i));
    }
    setItems(std::move(kept));
    if (!last && activePortfolio_ == id) setActivePortfolio(kAll);
}
