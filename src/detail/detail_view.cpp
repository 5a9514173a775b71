#include "detail/detail_view.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "detail/core/position_form.h"
#include "detail/detail_header.h"
#include "detail/position_card.h"
#include "detail/price_block.h"
#include "detail/price_chart.h"
#include "detail/range_picker.h"
#include "store/store.h"

DetailView::DetailView(Store& store, DetailRef ref, bool startEditing, bool large, std::function<void()> onClose,
                       QWidget* parent)
    : QWidget(parent),
      loader_(store, ref),
      onClose_(std::move(onClose)),
      context_{store, ref, loader_, large, startEditing, {}},
      scroll_(new QScrollArea(this)) {
    setObjectName(QStringLiteral("detailView"));
    setFocusPolicy(Qt::ClickFocus);
    context_.reveal = [this](QWidget* w) {
        if (!w) return;
        // The widget's top to the top of the view, eased over 0.35 s.
        QScrollBar* bar = scroll_->verticalScrollBar();
        auto* glide = new QPropertyAnimation(bar, "value", this);
        glide->setDuration(350);
        glide->setEasingCurve(QEasingCurve::InOutQuad);
        glide->setEndValue(std::clamp(w->mapTo(scroll_->widget(), QPoint(0, 0)).y(), bar->minimum(), bar->maximum()));
        glide->start(QAbstractAnimation::DeleteWhenStopped);
    };

    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);

    // The page: the column, centred and at most 980 wide in the large layout.
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    centre_ = new QHBoxLayout(page);
    centre_->setSpacing(0);
    column_ = new QWidget(page);
    centre_->addStretch(0);
    centre_->addWidget(column_, 1);
    centre_->addStretch(0);
    setLarge(large);

    auto* stack = new QVBoxLayout(column_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(18);

    header_ = new DetailHeader(context_, [this] { requestClose(); }, column_);
    priceBlock_ = new PriceBlock(context_, column_);
    picker_ = new RangePicker(column_);
    chart_ = new PriceChart(context_, column_);
    position_ = makePositionSection(context_, column_);
    alerts_ = makeAlertsSection(context_, column_);
    performance_ = makePerformanceSection(context_, column_);
    statistics_ = makeStatisticsSection(context_, column_);
    about_ = makeAboutSection(context_, column_);
    for (QWidget* w : {static_cast<QWidget*>(header_), static_cast<QWidget*>(priceBlock_),
                       static_cast<QWidget*>(picker_), static_cast<QWidget*>(chart_), position_, alerts_, performance_,
                       statistics_, about_})
        stack->addWidget(w);
    stack->addStretch(1);
    scroll_->setWidget(page);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);

    connect(picker_, &RangePicker::picked, &loader_, &DetailLoader::setRange);
    connect(&store, &Store::quotesChanged, this, &DetailView::quotesChanged);
    quotesChanged();
    loader_.start();
}

void DetailView::setLarge(bool large) {
    context_.large = large;
    const int m = margin(large);
    centre_->setContentsMargins(m, m, m, m);
    column_->setMaximumWidth(large ? maxLargeWidth - 2 * m : QWIDGETSIZE_MAX);
    if (chart_) chart_->setLarge(large);
}

void DetailView::requestClose() {
    // Queued: the owner usually deletes the page, and the click that asked
    // for it is still on the stack. A page already gone drops the call.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (onClose_) onClose_();
        },
        Qt::QueuedConnection);
}

void DetailView::quotesChanged() { position_->setVisible(context_.isTradable()); }

bool DetailView::event(QEvent* event) {
    // Escape closes the page before any shortcut of the window sees it.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void DetailView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    loader_.shown();
}

void DetailView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // An open position editor closes first.
        if (auto* card = qobject_cast<PositionCard*>(position_); card && card->form().editing()) {
            card->form().cancel();
            return;
        }
        requestClose();
        return;
    }
    QWidget::keyPressEvent(event);
}
