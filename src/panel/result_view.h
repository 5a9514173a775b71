#pragma once
// The search results as a list view, each row painted by the result
// delegate: name, "symbol · type · exchange" and the target's button. A
// click or Return opens the result's detail, a click on the button or Space
// runs the button; the arrow keys move between rows.
#include <QListView>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include "ui/hover.h"

class SearchResultsModel;
class ViewState;

class ResultDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    ResultDelegate(ViewState& state, SearchResultsModel& results, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The button within a row's rectangle.
    QRect buttonRect(const QRect& row, const QModelIndex& index, Qt::LayoutDirection direction) const;
    // The button under the pointer and its highlight, set by the view.
    void setHot(int row, double level) {
        hotRow_ = row;
        hotLevel_ = level;
    }

private:
    ViewState& state_;
    SearchResultsModel& results_;
    int hotRow_ = -1;
    double hotLevel_ = 0;
};

class ResultView : public QListView {
    Q_OBJECT

public:
    ResultView(ViewState& state, SearchResultsModel* results, QWidget* parent = nullptr);
    SearchResultsModel* results() const { return results_; }
    // The row's button in the viewport.
    QRect buttonRect(const QModelIndex& index) const;

Q_SIGNALS:
    void opened(int row);
    void buttonClicked(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void hover(const QPoint& pos);
    void showHot();

    ViewState& state_;
    SearchResultsModel* results_;
    ResultDelegate* delegate_;
    QPersistentModelIndex pressed_;
    bool pressedButton_ = false;
    int hotRow_ = -1;
    Hover::Fade fade_;
};
