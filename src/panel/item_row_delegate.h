#pragma once
// Paints a row of the favorites or portfolio list: the open, hover, focus or
// lifted fill and the divider, then the row's content through StockRow. The
// list supplies what the model does not hold (hover buttons, the drag).
#include <QStyledItemDelegate>

class ItemList;

class ItemRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ItemRowDelegate(ItemList& list);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The dragged row, lifted above its neighbours at option.rect; paint()
    // leaves its place empty.
    void paintLifted(QPainter& p, const QStyleOptionViewItem& option, const QModelIndex& index) const;

private:
    void paintRow(QPainter& p, const QStyleOptionViewItem& option, const QModelIndex& index, bool lifted) const;

    ItemList& list_;
};
