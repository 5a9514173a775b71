#include "ui/painted_list.h"

#include <QListView>

void PaintedList::setUp(QListView* view) {
    view->setUniformItemSizes(true);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setFrameShape(QFrame::NoFrame);
    view->setFocusPolicy(Qt::TabFocus);
    view->setMouseTracking(true);
    view->setAutoFillBackground(false);
    view->viewport()->setAutoFillBackground(false);
}
