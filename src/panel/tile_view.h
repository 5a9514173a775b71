#pragma once
// The bar's tiles as a list view in one row, each painted by the tile
// delegate: a click or Return opens the tile's detail, a drag reorders it
// through the model's moveRows, the arrow keys move between tiles.
#include <QListView>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

class TileListModel;
class ViewState;

// One tile: the name, then the price and the day change, on a rounded fill
// that tells open, hovered and dragged apart. Each cell holds the tile and
// the gap after it.
class TileDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int tileWidth = 96;  // 80 content + 2 × 8 padding
    static constexpr int tileHeight = 52;
    static constexpr int spacing = 8;

    explicit TileDelegate(ViewState& state, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The tile within its cell: the leading part, the gap trails.
    static QRect tileRect(const QRect& cell, Qt::LayoutDirection direction);
    void paintTile(QPainter& p, const QRect& tile, const QModelIndex& index, const QPalette& palette,
                   bool focused) const;

private:
    ViewState& state_;
};

class TileView : public QListView {
    Q_OBJECT

public:
    TileView(ViewState& state, TileListModel* model, QWidget* parent = nullptr);
    TileListModel* tiles() const { return tiles_; }
    // The tile's own rectangle in the viewport.
    QRect tileRect(const QModelIndex& index) const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void menuRequested(const QModelIndex& index, const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void open(const QModelIndex& index);
    void hover(const QModelIndex& index);

    ViewState& state_;
    TileListModel* tiles_;
    TileDelegate* delegate_;
    QPersistentModelIndex pressed_;
    QPointF pressAt_;
    bool dragging_ = false;
    QString hoverKey_;
};
