#include "panel/item_row_delegate.h"

#include <QPainter>

#include "panel/core/item_list_model.h"
#include "panel/item_list.h"
#include "panel/stock_row.h"

namespace {
QColor alpha(QColor c, qreal a) {
    c.setAlphaF(float(a));
    return c;
}
}  // namespace

ItemRowDelegate::ItemRowDelegate(ItemList& list) : QStyledItemDelegate(&list), list_(list) {}

QSize ItemRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return {0, Row::height}; }

void ItemRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const std::optional<DragState> drag = list_.state().listDrag();
    if (drag && index.data(ItemListModel::SymbolRole).toString() == drag->symbol) return;
    paintRow(*painter, option, index, false);
}

void ItemRowDelegate::paintLifted(QPainter& p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    paintRow(p, option, index, true);
}

void ItemRowDelegate::paintRow(QPainter& p, const QStyleOptionViewItem& option, const QModelIndex& index,
                               bool lifted) const {
    const Row::Listing listing = index.data(ItemListModel::ListingRole).value<Row::Listing>();
    const ViewState& view = list_.state();
    const QPalette& pal = option.palette;
    const QColor text = pal.color(QPalette::WindowText);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QRectF box = option.rect;
    if (lifted) {
        // Lifted above its neighbours: a little larger, with a soft shadow.
        const QPointF c = box.center();
        p.translate(c);
        p.scale(1.02, 1.02);
        p.translate(-c);
        for (int i = 4; i >= 1; --i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 18));
            p.drawRoundedRect(box.translated(0, 3).adjusted(-i, -i + 2, i, i), 6 + i, 6 + i);
        }
        // Opaque, also for a hidden holding: the rows beneath never show through.
        p.setBrush(pal.color(QPalette::Window));
        p.drawRoundedRect(box, 6, 6);
    }
    if (listing.hidden) p.setOpacity(0.4);
    const bool open = view.openSymbol() == listing.symbol;
    // The pointer's row, and the current row while the keyboard moves through the list.
    // The hover key also puts the buttons on the row: the fill shows only
    // where the view and the key agree, so fill and buttons never part.
    const bool focused = option.state.testFlag(QStyle::State_HasFocus) && list_.keyboardCurrent();
    const bool keyed = !view.listDrag() && view.hovered() == listing.symbol;
    const bool hovered = keyed && option.state.testFlag(QStyle::State_MouseOver);
    std::optional<QColor> fill;
    if (lifted)
        fill = alpha(text, 0.14);
    else if (open)
        fill = alpha(pal.color(QPalette::Highlight), 0.25);
    else if (hovered || focused)
        fill = alpha(text, 0.06);
    if (fill) {
        p.setPen(Qt::NoPen);
        p.setBrush(*fill);
        p.drawRoundedRect(box, 6, 6);
    }
    if (focused) {
        // The keyboard's row keeps a ring, also when it is the open one.
        p.setPen(QPen(alpha(pal.color(QPalette::Highlight), 0.8), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 6, 6);
    }
    if (!lifted) p.fillRect(QRectF(box.left(), box.bottom(), box.width(), 1), alpha(text, 0.1));

    const int row = index.row();
    const StockRow::Look look{pal, keyed ? list_.hoveredButton() : -1, list_.spinnerTurn(), option.direction};
    StockRow::paint(p, box.adjusted(Row::padding, 0, -Row::padding, 0), listing, list_.buttonsOf(row), list_.fonts(),
                    look);
    p.restore();
}
