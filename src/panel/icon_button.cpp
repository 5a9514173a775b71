/*
 * A fixed-size button that paints itself: a rounded square, darker while pressed, with the tinted
 * symbol on top. The click is passed to the function given at construction.
 */
#include "panel/icon_button.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/icons.h"

IconButton::IconButton(const QString& system, Tone::Kind tint, const QString& help, std::function<void()> action,
                       QWidget* parent)
    : QAbstractButton(parent), system_(system), tint_(tint) {
    setFixedSize(24, 24);
    setToolTip(help);
    setAccessibleName(help);
    setCursor(Qt::ArrowCursor);
    // An empty function is not connected, as calling it would throw.
    if (action) connect(this, &QAbstractButton::clicked, this, [action] { action(); });
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    square.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(square, Tone::primary(palette(), isDown() ? 0.16 : 0.08));
    const QSize icon(12, 12);
    // Centres the symbol: (24 - 12) / 2 leaves 6 px on each side. The pixel ratio is passed on for
    // dense screens.
    p.drawPixmap(QPoint((width() - 12) / 2, (height() - 12) / 2),
                 Icons::pixmap(system_, icon, Tone::of(tint_, palette()), devicePixelRatioF()));
}
