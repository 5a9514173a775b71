#pragma once
// The favorites or the holdings of the active portfolio as a list model over
// the Store: one Row::Listing per item, in the Store's order (pinned first).
// Store changes are gathered and applied once per turn of the event loop; a
// change that keeps the list's entries tells the view only the rows whose
// content changed. While a row is dragged the order stays as it was when the
// drag began, so a refresh cannot move rows under the pointer. A drop moves
// the row with moveRows, which writes the new order to the Store.
#include <QAbstractListModel>
#include <QList>
#include <QTimer>

#include "panel/core/listing_row.h"
#include "records/item.h"

class StoreEdits;

class ItemListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Roles {
        SymbolRole = Qt::UserRole + 1,
        // The whole Row::Listing the delegate paints.
        ListingRole,
    };

    explicit ItemListModel(StoreEdits& store, QObject* parent = nullptr);

    // The holdings (true) or the favorites (false).
    bool portfolio() const { return portfolio_; }
    void setPortfolio(bool portfolio);
    // The shared "rowMetric" figure of the badges.
    int metric() const { return metric_; }
    void setMetric(int metric);
    // Whether a key for the current provider is stored.
    void setHasKey(bool hasKey);

    // Keeps the order (and the entries) as they are until thaw(); rows still
    // take new quotes.
    void freeze();
    void thaw();
    bool frozen() const { return frozen_; }
    // The drop of a drag: moves the row within the shown order (entries that
    // left the Store meanwhile do not count) and thaws.
    void drop(const QString& symbol, int insertion);
    // One row to the insert-before index `destinationChild`, stored at once;
    // a move that keeps the order is refused.
    bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count, const QModelIndex& destinationParent,
                  int destinationChild) override;

    // Applies pending Store changes now; the view calls it for a new
    // language too, as the rows' texts are made in it.
    void sync();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const Row::Listing& listing(int row) const { return rows_[row]; }
    const Item& item(int row) const { return items_[row]; }
    // The items as shown, for Store::moveItem.
    const QList<Item>& shown() const { return items_; }
    int indexOf(const QString& symbol) const;

    // What a screen reader says for a row: name, symbol, price and change.
    static QString accessibleText(const Row::Listing& row);

private:
    void schedule();
    QList<Item> current() const;

    StoreEdits& store_;
    bool portfolio_ = false;
    int metric_ = 0;
    bool hasKey_ = false;
    bool frozen_ = false;
    QList<Item> items_;
    QList<Row::Listing> rows_;
    QTimer pending_;
};

Q_DECLARE_METATYPE(Row::Listing)
