#pragma once
// The favorites or portfolio list: one painted scroll area over an
// ItemListModel, rows of 56 points. Hover buttons, the badge, the "Enter
// price" link, the row menu, drag reordering with its insertion line and
// the manual-price popover all work on the painted rows; only the rows the
// model names are repainted when quotes arrive.
#include <QAbstractScrollArea>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

#include "panel/core/item_list_model.h"
#include "panel/core/view_state.h"
#include "panel/stock_row.h"

class Store;
class ManualPriceEditor;

class ItemList : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Shows the tab, hover key, drag, side panel and row metric of `view`.
    ItemList(ViewState& view, Store& store, QWidget* parent = nullptr);
    ~ItemList() override;

    // Shown below the empty portfolio list's text (the import help card).
    void setEmptyExtra(QWidget* extra);

    ItemListModel& model() { return *model_; }
    // A row's rectangle in viewport coordinates, and where its parts lie.
    QRect rowRect(int row) const;
    StockRow::Geometry rowGeometry(int row) const;
    // The hover buttons a row shows now.
    QList<Row::Button> buttonsOf(int row) const;
    // Whether the insertion line shows above row `row` (row == count: below
    // the last row).
    bool lineAt(int row) const;
    ManualPriceEditor* editor() const;

    // The list takes whatever height the panel has left, down to one row.
    QSize minimumSizeHint() const override { return {0, Row::height}; }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int rowAt(const QPoint& pos) const;
    QRect frameOf(int row) const;
    void updateRow(int row);
    void hover(int row);
    void syncTab();
    void click(int row, const QPoint& pos);
    void act(const Item& item, Row::Action action);
    void removeItem(const Item& item);
    void choose(const Item& item, Row::MenuAction action);
    void paintRow(QPainter& p, int row, const QRect& frame, bool dragged);
    void paintEmpty(QPainter& p);
    void layoutContent();
    void showEditor();
    void lookUpKey();
    void tick();

    ViewState& view_;
    Store& store_;
    ItemListModel* model_;
    StockRow::Fonts fonts_;
    // The row the hover key named last, to repaint when it moves on.
    std::optional<QString> shownHover_;
    int hoveredButton_ = -1;
    std::optional<QPoint> pressAt_;
    int pressRow_ = -1;
    QPointer<QWidget> emptyExtra_;
    QPointer<ManualPriceEditor> editor_;
    QTimer spinner_;
    qreal turn_ = 0;
};
