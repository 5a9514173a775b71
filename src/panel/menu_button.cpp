#include "panel/menu_button.h"

#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <cmath>

#include "panel/stock_row.h"
#include "ui/hover.h"
#include "ui/literal_text.h"

MenuButton::MenuButton(QMenu* menu, bool chevron, QWidget* parent)
    : QAbstractButton(parent), menu_(menu), chevron_(chevron) {
    setAttribute(Qt::WA_Hover);
    // Narrower than its label when the row has less room: the label is cut.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Under the button, from its leading edge.
        const QPoint corner = layoutDirection() == Qt::RightToLeft ? rect().bottomRight() + QPoint(1, 1)
                                                                   : rect().bottomLeft() + QPoint(0, 1);
        menu_->popup(mapToGlobal(corner));
    });
}

void MenuButton::setLabel(const QString& label) {
    label_ = label;
    setText(literalText(label));
    updateGeometry();
    update();
}

QString MenuButton::shown() const {
    return fontMetrics().elidedText(label_, Qt::ElideRight, std::max(0, width() - chrome()));
}

QSize MenuButton::sizeHint() const {
    // The label's exact advance, rounded up: a width rounded to the nearest
    // pixel can fall short of it, and the label would be cut at its own
    // natural width.
    const int label = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(label_)));
    return {label + chrome(), fontMetrics().height() + 6};
}

QSize MenuButton::minimumSizeHint() const {
    // Room for a first letter and the ellipsis.
    const QFontMetrics fm = fontMetrics();
    return {std::min(sizeHint().width(), fm.horizontalAdvance(QStringLiteral("W\u2026")) + chrome()), fm.height() + 6};
}

void MenuButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());  // also when drawn into an image
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(foregroundRole());
    if (underMouse() || isDown()) {
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(float(isDown() ? Hover::pressed : Hover::hovered));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), Hover::radius, Hover::radius);
    }
    const QRect inner = rect().adjusted(6, 0, -6, 0);
    const int chevron = chevron_ ? 3 + 8 : 0;
    p.setPen(ink);
    p.drawText(QStyle::visualRect(layoutDirection(), rect(), inner.adjusted(0, 0, -chevron, 0)),
               Qt::AlignLeft | Qt::AlignVCenter, shown());
    if (chevron_) {
        const QRect mark = QStyle::visualRect(layoutDirection(), rect(),
                                              QRect(inner.right() - 8 + 1, inner.center().y() - 4, 8, 8));
        p.drawPixmap(mark.topLeft(), StockRow::icon(QStringLiteral("chevron-updown"), 8, ink, devicePixelRatioF()));
    }
}

void MenuButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    update();
}

void MenuButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    update();
}
