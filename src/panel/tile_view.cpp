#include "panel/tile_view.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <cmath>

#include "panel/core/tiles.h"
#include "panel/core/tile_list_model.h"
#include "panel/core/view_state.h"
#include "ui/painted_list.h"
#include "ui/tones.h"

using namespace Qt::StringLiterals;

namespace {
constexpr int kDragStart = 4;

QString symbolOf(const QModelIndex& index) { return index.data(TileListModel::SymbolRole).toString(); }
}  // namespace

// ---- delegate ---------------------------------------------------------------------

TileDelegate::TileDelegate(ViewState& state, QObject* parent) : QStyledItemDelegate(parent), state_(state) {}

QSize TileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {tileWidth + spacing, tileHeight};
}

QRect TileDelegate::tileRect(const QRect& cell, Qt::LayoutDirection direction) {
    return QStyle::visualRect(direction, cell, QRect(cell.left(), cell.top(), tileWidth, tileHeight));
}

void TileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The dragged tile is drawn by the view, above the others.
    const auto drag = state_.tileDrag();
    if (drag && drag->symbol == symbolOf(index)) return;
    paintTile(*painter, tileRect(option.rect, option.direction), index, option.palette,
              option.state.testFlag(QStyle::State_HasFocus));
}

void TileDelegate::paintTile(QPainter& p, const QRect& tile, const QModelIndex& index, const QPalette& palette,
                             bool focused) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QString symbol = symbolOf(index);
    const auto fill = Tiles::fill(symbol, state_.tileDrag(), state_.openSymbol(), state_.hovered());
    QPainterPath shape;
    shape.addRoundedRect(QRectF(tile), 7, 7);
    // Lifted over its neighbours: on the window colour, so theirs never shows through.
    if (fill == Tiles::Fill::dragged) p.fillPath(shape, palette.color(QPalette::Window));
    p.fillPath(shape, fill == Tiles::Fill::open ? Tone::accent(palette, Tiles::opacity(fill))
                                                : Tone::primary(palette, Tiles::opacity(fill)));
    if (focused) {
        p.setPen(QPen(Tone::accent(palette, 0.8), 1.5));
        p.drawRoundedRect(QRectF(tile).adjusted(0.75, 0.75, -0.75, -0.75), 6.5, 6.5);
    }

    const QRect content = tile.adjusted(8, 6, -8, -6);
    const QFont nameFont = Tone::font(11, QFont::DemiBold);
    p.setFont(nameFont);
    p.setPen(Tone::of(Tone::Kind::primary, palette));
    const QFontMetrics nm(nameFont);
    const Qt::Alignment leading = Qt::AlignLeft | Qt::AlignVCenter;
    p.drawText(QRect(content.left(), content.top(), content.width(), nm.height()), leading,
               nm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, content.width()));
    int y = content.top() + nm.height() + 2;

    const QString change = index.data(TileListModel::ChangeRole).toString();
    const QFont digits = Tone::font(11);
    const QFontMetrics dm(digits);
    p.setFont(digits);
    if (change.isEmpty()) p.setPen(Tone::of(Tone::Kind::secondary, palette));
    p.drawText(QRect(content.left(), y, content.width(), dm.height()), Qt::AlignLeft,
               dm.elidedText(index.data(TileListModel::PriceRole).toString(), Qt::ElideRight, content.width()));
    if (!change.isEmpty()) {
        y += dm.height();
        const QFont changeFont = Tone::font(10, QFont::DemiBold);
        p.setFont(changeFont);
        p.setPen(index.data(TileListModel::RisingRole).toBool() ? Tone::of(Tone::Kind::up, palette)
                                                                : Tone::of(Tone::Kind::down, palette));
        p.drawText(QRect(content.left(), y, content.width(), QFontMetrics(changeFont).height()), Qt::AlignLeft, change);
    }
    p.restore();
}

// ---- view -------------------------------------------------------------------------

TileView::TileView(ViewState& state, TileListModel* model, QWidget* parent)
    : QListView(parent), state_(state), tiles_(model), delegate_(new TileDelegate(state, this)) {
    setObjectName(u"tiles"_s);
    setModel(model);
    setItemDelegate(delegate_);
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    PaintedList::setUp(this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(TileDelegate::tileHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    for (auto signal : {&ViewState::hoveredChanged, &ViewState::sideChanged, &ViewState::tileDragChanged})
        connect(&state_, signal, viewport(), qOverload<>(&QWidget::update));
    // The row is as wide as its tiles; the bar's strip scrolls it.
    const auto fit = [this] { setFixedWidth(sizeHint().width()); };
    connect(model, &QAbstractItemModel::modelReset, this, fit);
    connect(model, &QAbstractItemModel::rowsInserted, this, fit);
    connect(model, &QAbstractItemModel::rowsRemoved, this, fit);
    setFixedWidth(sizeHint().width());
}

QSize TileView::sizeHint() const {
    return {tiles_->rowCount() * (TileDelegate::tileWidth + TileDelegate::spacing), TileDelegate::tileHeight};
}

QRect TileView::tileRect(const QModelIndex& index) const {
    return TileDelegate::tileRect(visualRect(index), layoutDirection());
}

void TileView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    const auto drag = state_.tileDrag();
    if (!drag) return;
    const QModelIndex index = tiles_->index(tiles_->indexOf(drag->symbol));
    if (!index.isValid()) return;
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const QRect tile = tileRect(index).translated(int(std::lround(drag->offset)), 0);
    // A soft shadow beneath the lifted tile.
    p.setPen(Qt::NoPen);
    for (int i = 3; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 24));
        p.drawRoundedRect(QRectF(tile).translated(0, 2).adjusted(-i, -i, i, i), 7 + i, 7 + i);
    }
    delegate_->paintTile(p, tile, index, palette(), false);
}

void TileView::open(const QModelIndex& index) {
    if (index.isValid()) state_.open(symbolOf(index), index.data(Qt::DisplayRole).toString(), false);
}

void TileView::hover(const QModelIndex& index) {
    const QString key = index.isValid() ? u"i:"_s + symbolOf(index) : QString();
    if (key == hoverKey_) return;
    if (!hoverKey_.isEmpty()) state_.leave(hoverKey_);
    hoverKey_ = key;
    if (!key.isEmpty()) state_.setHovered(key);
}

void TileView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        open(currentIndex());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void TileView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = indexAt(event->position().toPoint());
    pressAt_ = event->position();
    dragging_ = false;
}

void TileView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_.isValid() || !(event->buttons() & Qt::LeftButton)) {
        hover(indexAt(event->position().toPoint()));
        return;
    }
    const QPointF d = event->position() - pressAt_;
    if (!dragging_ && std::hypot(d.x(), d.y()) < kDragStart) return;
    dragging_ = true;
    // Right to left the row runs leftwards: moving left goes forward.
    const double forward = isRightToLeft() ? -d.x() : d.x();
    const int start = pressed_.row();
    state_.setTileDrag(
        DragState{symbolOf(pressed_), start, d.x(), Tiles::insertion(start, forward, tiles_->rowCount())});
}

void TileView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_.isValid()) return;
    const QModelIndex pressed = pressed_;
    pressed_ = QPersistentModelIndex();
    if (dragging_) {
        dragging_ = false;
        const auto drag = state_.tileDrag();
        state_.setTileDrag(std::nullopt);
        // A drop where the tile already stands changes nothing.
        if (drag) tiles_->moveRows({}, drag->start, 1, {}, drag->insertion);
        return;
    }
    if (indexAt(event->position().toPoint()) == pressed) open(pressed);
}

void TileView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second click of a double click counts as a click of its own.
    mousePressEvent(event);
}

void TileView::leaveEvent(QEvent* event) {
    QListView::leaveEvent(event);
    hover({});
}

void TileView::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid() && !state_.tileDrag()) Q_EMIT menuRequested(index, event->globalPos());
}

void TileView::wheelEvent(QWheelEvent* event) {
    // The bar's strip scrolls sideways.
    event->ignore();
}
