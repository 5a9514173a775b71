#include "panel/core/search_model.h"

#include <algorithm>

#include "text/translation.h"
#include "store/store_edits.h"

namespace {
const QString kSeparator = QStringLiteral(" · ");
}

QString SearchModel::placeholder(SearchTarget target) {
    switch (target) {
    case SearchTarget::favorites: return t(QStringLiteral("Search stock, ETF, symbol or ISIN"));
    case SearchTarget::portfolio: return t(QStringLiteral("Search a value for your portfolio"));
    case SearchTarget::indexBar: return t(QStringLiteral("Search an index or value for the bar"));
    }
    return {};
}

QString SearchModel::modeTitle(const StoreView& store, SearchTarget target, std::optional<BarKind> filter) {
    switch (target) {
    case SearchTarget::favorites: return {};
    case SearchTarget::portfolio: {
        QString title = t(QStringLiteral("Add to portfolio"));
        if (store.portfolios().size() >= 2 && store.activePortfolio() != QLatin1String("all"))
            title += kSeparator + store.activePortfolioName();
        return title;
    }
    case SearchTarget::indexBar: {
        QString title = t(QStringLiteral("Add to bar"));
        if (filter) title += kSeparator + BarKinds::title(*filter);
        return title;
    }
    }
    return {};
}

QString SearchModel::modeIcon(SearchTarget target) {
    return target == SearchTarget::portfolio ? QStringLiteral("briefcase") : QStringLiteral("bar-tiles");
}

bool SearchModel::keeps(std::optional<BarKind> filter, const QString& type) {
    if (!filter) return true;
    switch (*filter) {
    case BarKind::index:
        return type == u"INDEX" || type == u"ETF" || type == u"EQUITY" || type == u"MUTUALFUND";
    case BarKind::fx: return type == u"CURRENCY";
    case BarKind::crypto: return type == u"CRYPTOCURRENCY";
    case BarKind::commodity: return type == u"FUTURE";
    }
    return true;
}

QList<SearchResult> SearchModel::filtered(const QList<SearchResult>& results, SearchTarget target,
                                          std::optional<BarKind> filter) {
    if (target != SearchTarget::indexBar || !filter) return results;
    QList<SearchResult> kept;
    for (const SearchResult& r : results)
        if (keeps(filter, r.type)) kept.append(r);
    return kept;
}

QString SearchModel::subtitle(const SearchResult& result) {
    return result.symbol + kSeparator + result.type + kSeparator + result.exchange;
}

QString SearchModel::failedText() {
    return t(QStringLiteral("The search could not be made: the data source did not answer."));
}

bool SearchModel::failedFor(bool searchFailed, const QSet<QString>& unsearchedTypes, SearchTarget target,
                            std::optional<BarKind> filter) {
    if (searchFailed) return true;
    const std::optional<BarKind> kind = target == SearchTarget::indexBar ? filter : std::nullopt;
    return std::any_of(unsearchedTypes.begin(), unsearchedTypes.end(),
                       [&](const QString& type) { return keeps(kind, type); });
}

QString SearchModel::emptyText(bool typed, qsizetype shown, bool searching, bool failed) {
    if (!typed || shown > 0 || searching) return {};
    return failed ? failedText() : t(QStringLiteral("No results"));
}

QSet<QString> SearchModel::onSymbols(const StoreView& store, SearchTarget target) {
    QSet<QString> on;
    const QList<Item> list = target == SearchTarget::favorites ? store.favorites()
                             : target == SearchTarget::portfolio ? store.holdings()
                                                                 : store.indices();
    for (const Item& i : list) on.insert(i.symbol);
    return on;
}

bool SearchModel::isOn(const StoreView& store, SearchTarget target, const QString& symbol) {
    return onSymbols(store, target).contains(symbol);
}

SearchModel::AddButton SearchModel::addButton(SearchTarget target, bool on) {
    switch (target) {
    case SearchTarget::favorites:
        return on ? AddButton{QStringLiteral("star-fill"), 16, Tint::yellow, t(QStringLiteral("Remove from favorites"))}
                  : AddButton{QStringLiteral("star-outline"), 16, Tint::secondary, t(QStringLiteral("Add to favorites"))};
    case SearchTarget::portfolio:
        return on ? AddButton{QStringLiteral("briefcase-fill"), 16, Tint::accent, t(QStringLiteral("Edit position"))}
                  : AddButton{QStringLiteral("plus-circle"), 16, Tint::secondary, t(QStringLiteral("Add a position"))};
    case SearchTarget::indexBar:
        return on ? AddButton{QStringLiteral("check-circle-fill"), 17, Tint::up, t(QStringLiteral("Remove from bar"))}
                  : AddButton{QStringLiteral("plus-circle"), 17, Tint::secondary, t(QStringLiteral("Add to bar"))};
    }
    return {};
}

void SearchModel::act(ViewState& view, SearchTarget target, const SearchResult& result, bool shownOn) {
    StoreEdits& store = view.store();
    switch (target) {
    case SearchTarget::favorites: {
        Item item = store.item(DetailRef{result.symbol, result.name});
        item.favorite = !item.favorite;
        store.update(item);
        return;
    }
    case SearchTarget::portfolio: view.open(result.symbol, result.name, true); return;
    case SearchTarget::indexBar:
        if (shownOn)
            store.removeIndex(result.symbol);
        else
            store.addToBar(result.symbol, result.name);
        return;
    }
}

QList<CatalogEntry> SearchModel::popular(std::optional<BarKind> filter) {
    QList<CatalogEntry> rows;
    for (const CatalogEntry& e : StoreView::catalog())
        if (!filter || BarKinds::of(e.symbol) == *filter) rows.append(e);
    return rows;
}

QList<Item> SearchModel::suggestions(const StoreView& store) {
    QList<Item> rows;
    for (const Item& item : store.favorites())
        if (!store.position(item)) rows.append(item);
    return rows;
}
