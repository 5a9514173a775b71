#pragma once
// The tiles of the bar as a list model: the Store's bar entries under the
// kind filter, each with its name, price and day change as the tile shows
// them. A move of one row reorders the Store's bar.
#include <QAbstractListModel>
#include <QList>
#include <optional>

#include "records/bar_kind.h"
#include "records/item.h"

class StoreEdits;

class TileListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Roles {
        SymbolRole = Qt::UserRole + 1,
        PriceRole,   // the price as shown, "–" without a quote
        ChangeRole,  // the day change as shown, empty without a quote
        RisingRole,  // whether the change shows in the rise colour
    };

    explicit TileListModel(StoreEdits& store, QObject* parent = nullptr);

    std::optional<BarKind> filter() const { return filter_; }
    void setFilter(std::optional<BarKind> filter);
    // The tiles as drawn.
    const QList<Item>& items() const { return items_; }
    int indexOf(const QString& symbol) const;
    // Texts follow a new interface language.
    void retranslate();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // One row at a time; the Store keeps the entries of other kinds in place.
    bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count, const QModelIndex& destinationParent,
                  int destinationChild) override;

private:
    void sync();
    void allChanged();

    StoreEdits& store_;
    std::optional<BarKind> filter_;
    QList<Item> items_;
};
