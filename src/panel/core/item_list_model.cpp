#include "panel/core/item_list_model.h"

#include <algorithm>

#include "store/store_edits.h"
#include "text/translation.h"

using namespace Qt::StringLiterals;

ItemListModel::ItemListModel(StoreEdits& store, QObject* parent) : QAbstractListModel(parent), store_(store) {
    pending_.setSingleShot(true);
    pending_.setInterval(0);
    connect(&pending_, &QTimer::timeout, this, &ItemListModel::sync);
    using C = StoreView::Change;
    const StoreView::Changes shown =
        C::items | C::quotes | C::noQuote | C::hidden | C::portfolios | C::alerts | C::displayCurrency | C::rates;
    connect(&store_, &StoreView::changed, this, [this, shown](StoreView::Changes what) {
        if (what & shown) schedule();
    });
    items_ = current();
    for (const Item& i : items_) rows_.append(Row::listing(store_, i, portfolio_, metric_, hasKey_));
}

void ItemListModel::setPortfolio(bool portfolio) {
    if (portfolio_ == portfolio) return;
    portfolio_ = portfolio;
    sync();
}

void ItemListModel::setMetric(int metric) {
    if (metric_ == metric) return;
    metric_ = metric;
    sync();
}

void ItemListModel::setHasKey(bool hasKey) {
    if (hasKey_ == hasKey) return;
    hasKey_ = hasKey;
    sync();
}

void ItemListModel::freeze() { frozen_ = true; }

void ItemListModel::thaw() {
    frozen_ = false;
    sync();
}

void ItemListModel::drop(const QString& symbol, int insertion) {
    if (!moveRows({}, indexOf(symbol), 1, {}, insertion)) thaw();
}

bool ItemListModel::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                             const QModelIndex& destinationParent, int destinationChild) {
    const int size = int(items_.size());
    if (sourceParent.isValid() || destinationParent.isValid() || count != 1 || sourceRow < 0 || sourceRow >= size ||
        destinationChild < 0 || destinationChild > size || !Row::moves(sourceRow, destinationChild))
        return false;
    // The Store hears of the entries it still holds: those that left it
    // while the order was frozen do not count towards the place.
    const QList<Item> live = current();
    QList<Item> shown;
    int at = destinationChild;
    for (qsizetype i = 0; i < items_.size(); ++i) {
        const bool present = std::any_of(live.begin(), live.end(), [&](const Item& l) { return l.symbol == items_[i].symbol; });
        if (present)
            shown.append(items_[i]);
        else if (i < destinationChild)
            --at;
    }
    const QString symbol = items_[sourceRow].symbol;
    if (!beginMoveRows({}, sourceRow, sourceRow, {}, destinationChild)) return false;
    const int to = destinationChild > sourceRow ? destinationChild - 1 : destinationChild;
    items_.move(sourceRow, to);
    rows_.move(sourceRow, to);
    endMoveRows();
    frozen_ = false;
    store_.moveItem(symbol, at, shown);
    sync();
    return true;
}

void ItemListModel::schedule() {
    if (!pending_.isActive()) pending_.start();
}

QList<Item> ItemListModel::current() const { return portfolio_ ? store_.holdings() : store_.favorites(); }

void ItemListModel::sync() {
    pending_.stop();
    QList<Item> next = current();
    if (frozen_) {
        // The shown entries stay; each takes its stored state where it still exists.
        for (Item& shown : items_)
            for (const Item& fresh : next)
                if (fresh.symbol == shown.symbol) {
                    shown = fresh;
                    break;
                }
        next = items_;
    }

    bool sameEntries = next.size() == items_.size();
    for (qsizetype i = 0; sameEntries && i < next.size(); ++i) sameEntries = next[i].symbol == items_[i].symbol;

    QList<Row::Listing> rows;
    rows.reserve(next.size());
    for (const Item& i : next) rows.append(Row::listing(store_, i, portfolio_, metric_, hasKey_));

    if (!sameEntries) {
        beginResetModel();
        items_ = std::move(next);
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    items_ = std::move(next);
    // One signal per run of changed rows.
    for (qsizetype i = 0; i < rows.size();) {
        if (rows[i] == rows_[i]) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < rows.size() && !(rows[end] == rows_[end])) {
            rows_[end] = rows[end];
            ++end;
        }
        Q_EMIT dataChanged(index(int(i)), index(int(end - 1)));
        i = end;
    }
}

int ItemListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row::Listing& row = rows_[index.row()];
    switch (role) {
    case Qt::DisplayRole: return row.name;
    case Qt::AccessibleTextRole: return accessibleText(row);
    case SymbolRole: return row.symbol;
    case ListingRole: return QVariant::fromValue(row);
    default: return {};
    }
}

int ItemListModel::indexOf(const QString& symbol) const {
    for (qsizetype i = 0; i < items_.size(); ++i)
        if (items_[i].symbol == symbol) return int(i);
    return -1;
}

QString ItemListModel::accessibleText(const Row::Listing& row) {
    QStringList parts{row.name};
    if (row.symbol != row.name) parts << row.symbol;
    switch (row.right) {
    case Row::Right::value: parts << row.value << row.badge.text; break;
    case Row::Right::noQuote: parts << t(u"No quote"_s); break;
    case Row::Right::loading: break;
    }
    return parts.join(u", "_s);
}
