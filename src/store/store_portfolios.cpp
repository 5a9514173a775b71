// Portfolios, positions and the portfolio figures.
#include <QTimer>

#include "store/store.h"
#include "text/translation.h"

namespace {
// The value of activePortfolio() that stands for all portfolios together; it must equal the
// constant that StoreView::position() compares with.
const QString kAll = QStringLiteral("all");
}  // namespace

void Store::setPosition(const DetailRef& ref, const QString& portfolio, const std::optional<Position>& position) {
    update(withPosition(ref, portfolio, position));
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
        // The loop runs over the list that is moved away here, so the return has to follow at
        // once.
        setPortfolios(std::move(list));
        return;
    }
}

void Store::deletePortfolio(const QString& id) {
    // With fewer than two portfolios the list stays as it is, but the positions under the id still
    // go, so deleting the last one only empties it.
    const bool last = portfolios_.size() < 2;
    if (!last) {
        QList<Portfolio> list = portfolios_;
        list.removeIf([&](const Portfolio& p) { return p.id == id; });
        setPortfolios(std::move(list));
    }
    QList<Item> kept;
    for (Item i : items_) {
        i.positions.remove(id);
        // Asked after the removal: an item that is neither a favorite nor held elsewhere leaves
        // the list.
        if (i.favorite || i.held()) kept.append(std::move(i));
    }
    setItems(std::move(kept));
    if (!last && activePortfolio_ == id) setActivePortfolio(kAll);
}
