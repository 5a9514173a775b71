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
#include "panel/stock_row.h"

class Store;
class ManualPriceEditor;

class ItemList : public QAbstractScrollArea {
    Q_OBJECT

public:
    // A row being dragged: its symbol, its index when the drag began, the
    // pointer's vertical travel and the insert-before index it would land at.
    struct Drag {
        QString symbol;
        int start = 0;
        double offset = 0;
        int insertion = 0;
        friend bool operator==(const Drag&, const Drag&) = default;
    };

    // What the list asks of the panel around it.
    struct Hooks {
        // The symbol whose detail the side panel shows, if any.
        std::function<std::optional<QString>()> openSymbol;
        // Shows a listing's detail (edit: with its position editor open).
        std::function<void(const QString& symbol, const QString& name, bool edit)> open;
        // Closes the side panel.
        std::function<void()> closeSide;
    };

    explicit ItemList(Store& store, QWidget* parent = nullptr);
    ~ItemList() override;

    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    // The holdings (true) or the favorites (false).
    void setPortfolio(bool portfolio);
    bool portfolio() const { return model_->portfolio(); }
    // The shared "rowMetric" figure.
    int metric() const { return model_->metric(); }
    void setMetric(int metric);
    // Shown below the empty portfolio list's text (the import help card).
    void setEmptyExtra(QWidget* extra);

    ItemListModel& model() { return *model_; }
    std::optional<QString> hovered() const { return hovered_; }
    std::optional<Drag> drag() const { return drag_; }
    // A row's rectangle in viewport coordinates, and where its parts lie.
    QRect rowRect(int row) const;
    StockRow::Geometry rowGeometry(int row) const;
    // The hover buttons a row shows now.
    QList<Row::Button> buttonsOf(int row) const;
    // Whether the insertion line shows above row `row` (row == count: below
    // the last row).
    bool lineAt(int row) const;
    ManualPriceEditor* editor() const { return editor_; }

Q_SIGNALS:
    // A click on a badge chose another figure.
    void metricChosen(int metric);

protected:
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
    void setHovered(const std::optional<QString>& symbol);
    void click(int row, const QPoint& pos);
    void act(const Item& item, Row::Action action);
    void removeItem(const Item& item);
    void paintRow(QPainter& p, int row, const QRect& frame, bool dragged);
    void paintEmpty(QPainter& p);
    void layoutContent();
    void showEditor();
    void lookUpKey();
    void tick();

    Store& store_;
    ItemListModel* model_;
    Hooks hooks_;
    StockRow::Fonts fonts_;
    std::optional<QString> hovered_;
    int hoveredButton_ = -1;
    std::optional<Drag> drag_;
    std::optional<QPoint> pressAt_;
    int pressRow_ = -1;
    QPointer<QWidget> emptyExtra_;
    QPointer<ManualPriceEditor> editor_;
    QTimer spinner_;
    qreal turn_ = 0;
};
