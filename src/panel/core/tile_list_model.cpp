/*
 * Feeds a view from items_, a filtered copy of the Store's bar entries, while prices are read from
 * the Store at the moment data() is asked. Changes come in through sync(), which resets the view
 * when the filtered list differs, or through allChanged(), which keeps the rows and has their
 * texts read again. A move runs the other way: moveRows() reorders the copy first and then tells
 * the Store.
 */
#include "panel/core/tile_list_model.h"

#include "panel/core/tiles.h"
#include "store/store_edits.h"

using namespace Qt::StringLiterals;

TileListModel::TileListModel(StoreEdits& store, QObject* parent) : QAbstractListModel(parent), store_(store) {
    items_ = Tiles::barItems(store_.indices(), filter_);
    connect(&store_, &StoreView::changed, this, [this](StoreView::Changes what) {
        if (what & StoreView::Change::indices) sync();
        if (what & StoreView::Change::quotes) allChanged();
    });
}

void TileListModel::setFilter(std::optional<BarKind> filter) {
    if (filter == filter_) return;
    filter_ = filter;
    sync();
}

void TileListModel::sync() {
    QList<Item> now = Tiles::barItems(store_.indices(), filter_);
    // A move made here already shows the Store's new order.
    if (now == items_) return;
    beginResetModel();
    items_ = std::move(now);
    endResetModel();
}

void TileListModel::allChanged() {
    // An empty list has no last row to name, so nothing is sent.
    if (!items_.isEmpty()) Q_EMIT dataChanged(index(0), index(int(items_.size()) - 1));
}

void TileListModel::retranslate() { allChanged(); }

int TileListModel::indexOf(const QString& symbol) const {
    for (qsizetype i = 0; i < items_.size(); ++i)
        if (items_[i].symbol == symbol) return int(i);
    return -1;
}

int TileListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(items_.size()); }

QVariant TileListModel::data(const QModelIndex& index, int role) const {
    // Keeps the row within items_ for the access below.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Item& item = items_[index.row()];
    const auto quote = store_.quotes().constFind(item.symbol);
    const bool quoted = quote != store_.quotes().cend();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: return item.name;
    case Qt::AccessibleTextRole:
        // What the tile shows, read as one line.
        return quoted ? item.name + u", "_s + Tiles::price(*quote) + u", "_s + Tiles::change(*quote) : item.name;
    case SymbolRole: return item.symbol;
    case PriceRole: return quoted ? Tiles::price(*quote) : u"–"_s;
    case ChangeRole: return quoted ? Tiles::change(*quote) : QString();
    case RisingRole: return quoted && Tiles::rising(*quote);
    default: return {};
    }
}

Qt::ItemFlags TileListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

bool TileListModel::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                             const QModelIndex& destinationParent, int destinationChild) {
    if (sourceParent.isValid() || destinationParent.isValid() || count != 1 || sourceRow < 0 ||
        sourceRow >= items_.size() || destinationChild < 0 || destinationChild > items_.size())
        return false;
    // Qt refuses a destination of sourceRow or sourceRow + 1, which would change nothing, so such
    // a move returns false with the list untouched.
    if (!beginMoveRows(sourceParent, sourceRow, sourceRow, destinationParent, destinationChild)) return false;
    // The Store is given the order from before the move, because destinationChild counts in that
    // order.
    const QList<Item> before = items_;
    // The destination still counts the row being moved: in A B C D, row 0 to destination 3 becomes
    // move(0, 2) and gives B C A D.
    items_.move(sourceRow, destinationChild > sourceRow ? destinationChild - 1 : destinationChild);
    endMoveRows();
    // Called after endMoveRows(), so a sync() set off by the Store cannot start a reset inside the
    // open move.
    store_.moveIndex(before[sourceRow].symbol, destinationChild, before);
    return true;
}
