#pragma once
// The favorites or portfolio list: a QListView over an ItemListModel, rows of
// 56 points painted by ItemRowDelegate. Hover buttons, the badge, the "Enter
// price" link, the row menu, drag reordering with its insertion line and the
// manual-price popover work on the painted rows; the arrow keys move through
// the rows and Return opens one as a click does.
#include <QListView>
#include <QPointer>
#include <QTimer>
#include <optional>

#include "panel/core/item_list_model.h"
#include "panel/core/view_state.h"
#include "panel/stock_row.h"

class ManualPriceEditor;
class ItemRowDelegate;
class Store;

class ItemList : public QListView {
    Q_OBJECT

public:
    // Shows the tab, hover key, drag, side panel and row metric of `view`.
    ItemList(ViewState& view, Store& store, QWidget* parent = nullptr);
    ~ItemList() override;

    // Shown below the empty portfolio list's text (the import help card).
    void setEmptyExtra(QWidget* extra);

    ItemListModel& model() { return *model_; }
    const ViewState& state() const { return view_; }
    // A row's rectangle in viewport coordinates, and where its parts lie.
    QRect rowRect(int row) const;
    StockRow::Geometry rowGeometry(int row) const;
    // The hover buttons a row shows now.
    QList<Row::Button> buttonsOf(int row) const;
    // Whether the insertion line shows above row `row` (row == count: below
    // the last row).
    bool lineAt(int row) const;
    ManualPriceEditor* editor() const;

    // What the delegate paints with beyond the model.
    const StockRow::Fonts& fonts() const { return fonts_; }
    int hoveredButton() const { return hoveredButton_; }
    qreal spinnerTurn() const { return turn_; }
    // Whether the keyboard moved the current row last (it then shows a focus look).
    bool keyboardCurrent() const { return keyed_; }

    // The list takes whatever height the panel has left, down to one row.
    QSize minimumSizeHint() const override { return {0, Row::height}; }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    int rowAt(const QPoint& pos) const;
    void updateRow(int row);
    void hover(int row);
    void syncTab();
    void click(int row, const QPoint& pos);
    void act(const Item& item, Row::Action action);
    void removeItem(const Item& item);
    void choose(const Item& item, Row::MenuAction action);
    void paintDrag(QPainter& p);
    void paintEmpty(QPainter& p);
    void layoutContent();
    void showEditor();
    void lookUpKey();
    void tick();
    // The first and last row in view, or -1 for an empty list.
    std::pair<int, int> rowsInView() const;

    ViewState& view_;
    Store& store_;
    ItemListModel* model_;
    ItemRowDelegate* delegate_;
    StockRow::Fonts fonts_;
    // The row the hover key named last, to repaint when it moves on.
    std::optional<QString> shownHover_;
    int hoveredButton_ = -1;
    std::optional<QPoint> pressAt_;
    int pressRow_ = -1;
    bool keyed_ = false;
    QPointer<QWidget> emptyExtra_;
    QPointer<ManualPriceEditor> editor_;
    QTimer spinner_;
    qreal turn_ = 0;
};
