#include "panel/result_view.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolTip>

#include "panel/core/search_results_model.h"
#include "panel/core/view_state.h"
#include "ui/icons.h"
#include "ui/painted_list.h"
#include "ui/tones.h"

using namespace Qt::StringLiterals;

namespace {
constexpr int kPadX = 6;
constexpr int kPadY = 8;

QFont nameFont() { return Tone::font(13, QFont::Medium); }
QFont subtitleFont() { return Tone::font(11); }

Tone::Kind toneOf(SearchModel::Tint tint) {
    switch (tint) {
    case SearchModel::Tint::yellow: return Tone::Kind::yellow;
    case SearchModel::Tint::accent: return Tone::Kind::accent;
    case SearchModel::Tint::up: return Tone::Kind::up;
    case SearchModel::Tint::secondary: break;
    }
    return Tone::Kind::secondary;
}

// The button's box: the icon with the small buttons' padding.
QSize buttonSize(int px) { return {px + 14, px + 8}; }

QString hoverKey(const QModelIndex& index) { return u"s:"_s + index.data(SearchResultsModel::SymbolRole).toString(); }
}  // namespace

// ---- delegate ---------------------------------------------------------------------

ResultDelegate::ResultDelegate(ViewState& state, SearchResultsModel& results, QObject* parent)
    : QStyledItemDelegate(parent), state_(state), results_(results) {}

QSize ResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const int text = QFontMetrics(nameFont()).height() + 2 + QFontMetrics(subtitleFont()).height();
    // The bar's button is the largest; a hair line closes each row.
    const int height = 2 * kPadY + std::max(text, buttonSize(17).height()) + 1;
    return {option.rect.width(), height};
}

QRect ResultDelegate::buttonRect(const QRect& row, const QModelIndex& index, Qt::LayoutDirection direction) const {
    const QSize size = buttonSize(results_.button(index.row()).px);
    const QRect body = row.adjusted(kPadX, 0, -kPadX, -1);
    const QRect r(body.right() + 1 - size.width(), body.top() + (body.height() - size.height()) / 2, size.width(),
                  size.height());
    return QStyle::visualRect(direction, row, r);
}

void ResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = option.palette;
    const QRect row = option.rect.adjusted(0, 0, 0, -1);
    if (state_.hovered() == hoverKey(index)) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(row), 6, 6);
        p.fillPath(shape, Tone::primary(pal, 0.06));
    }
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        p.setPen(QPen(Tone::accent(pal, 0.8), 1.5));
        p.drawRoundedRect(QRectF(row).adjusted(0.75, 0.75, -0.75, -0.75), 5.5, 5.5);
    }

    const SearchModel::AddButton b = results_.button(index.row());
    const QRect button = buttonRect(option.rect, index, option.direction);
    if (index.row() == hotRow_ && hotLevel_ > 0) {
        QColor c = pal.color(QPalette::WindowText);
        c.setAlphaF(float(hotLevel_));
        QPainterPath shape;
        shape.addRoundedRect(QRectF(button), Hover::radius, Hover::radius);
        p.fillPath(shape, c);
    }
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QSize icon(b.px, b.px);
    p.drawPixmap(QStyle::alignedRect(option.direction, Qt::AlignCenter, icon, button),
                 Icons::pixmap(b.icon, icon, Tone::of(toneOf(b.tint), pal), dpr));

    // The texts between the leading padding and the button.
    const QRect body = row.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    const int width = body.width() - button.width() - 6;
    const QFont nf = nameFont();
    const QFont sf = subtitleFont();
    const QFontMetrics nm(nf);
    const QFontMetrics sm(sf);
    const int top = body.top() + (body.height() - (nm.height() + 2 + sm.height())) / 2;
    const QRect nameRect =
        QStyle::visualRect(option.direction, option.rect, QRect(body.left(), top, width, nm.height()));
    const QRect subtitleRect = QStyle::visualRect(option.direction, option.rect,
                                                  QRect(body.left(), top + nm.height() + 2, width, sm.height()));
    const Qt::Alignment leading = Qt::AlignLeading | Qt::AlignVCenter;
    p.setFont(nf);
    p.setPen(Tone::of(Tone::Kind::primary, pal));
    p.drawText(nameRect, leading, nm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
    p.setFont(sf);
    p.setPen(Tone::of(Tone::Kind::secondary, pal));
    p.drawText(subtitleRect, leading,
               sm.elidedText(index.data(SearchResultsModel::SubtitleRole).toString(), Qt::ElideRight, width));

    p.fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1), Tone::primary(pal, 0.1));
    p.restore();
}

// ---- view -------------------------------------------------------------------------

ResultView::ResultView(ViewState& state, SearchResultsModel* results, QWidget* parent)
    : QListView(parent),
      state_(state),
      results_(results),
      delegate_(new ResultDelegate(state, *results, this)),
      fade_(viewport()) {
    setObjectName(u"results"_s);
    setModel(results);
    setItemDelegate(delegate_);
    // A click on a row or a star leaves the keyboard in the search field.
    PaintedList::setUp(this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(&state_, &ViewState::hoveredChanged, viewport(), qOverload<>(&QWidget::update));
    connect(results, &QAbstractItemModel::modelReset, this, [this] {
        hotRow_ = -1;
        fade_.set(false);
    });
}

QRect ResultView::buttonRect(const QModelIndex& index) const {
    return delegate_->buttonRect(visualRect(index), index, layoutDirection());
}

void ResultView::showHot() {
    delegate_->setHot(hotRow_, Hover::level(fade_.value(), pressedButton_ && pressed_.row() == hotRow_));
}

void ResultView::hover(const QPoint& pos) {
    const QModelIndex index = indexAt(pos);
    if (index.isValid()) {
        state_.setHovered(hoverKey(index));
    } else if (state_.hovered() && state_.hovered()->startsWith(u"s:"_s)) {
        state_.setHovered(std::nullopt);
    }
    const int hot = index.isValid() && buttonRect(index).contains(pos) ? index.row() : -1;
    if (hot != hotRow_) {
        if (hot >= 0) hotRow_ = hot;  // the old one fades out where it was
        fade_.set(hot >= 0);
        viewport()->update();
    }
}

void ResultView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    if (current.isValid()) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: Q_EMIT opened(current.row()); return;
        case Qt::Key_Space: Q_EMIT buttonClicked(current.row()); return;
        default: break;
        }
    }
    QListView::keyPressEvent(event);
}

void ResultView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    pressed_ = indexAt(pos);
    pressedButton_ = pressed_.isValid() && buttonRect(pressed_).contains(pos);
    viewport()->update();
}

void ResultView::mouseMoveEvent(QMouseEvent* event) { hover(event->position().toPoint()); }

void ResultView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_.isValid()) return;
    const QPoint pos = event->position().toPoint();
    const QModelIndex pressed = pressed_;
    const bool onButton = pressedButton_;
    pressed_ = QPersistentModelIndex();
    pressedButton_ = false;
    viewport()->update();
    if (indexAt(pos) != pressed) return;
    if (onButton) {
        if (buttonRect(pressed).contains(pos)) Q_EMIT buttonClicked(pressed.row());
    } else {
        Q_EMIT opened(pressed.row());
    }
}

void ResultView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second click of a double click counts as a click of its own.
    mousePressEvent(event);
}

void ResultView::leaveEvent(QEvent* event) {
    QListView::leaveEvent(event);
    hover(QPoint(-1, -1));
}

bool ResultView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Paint) showHot();
    if (event->type() != QEvent::ToolTip) return QListView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (index.isValid() && buttonRect(index).contains(help->pos()))
        QToolTip::showText(help->globalPos(), results_->button(index.row()).tip, viewport());
    else
        QToolTip::hideText();
    return true;
}
