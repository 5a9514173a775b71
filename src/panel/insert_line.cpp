/*
 * Draws a ring and a bar along one axis, chosen at construction, and centres both across the other
 * axis whatever size the widget gets.
 */
#include "panel/insert_line.h"

#include <QPainter>

#include "ui/tones.h"

InsertLine::InsertLine(bool horizontal, QWidget* parent) : QWidget(parent), horizontal_(horizontal) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

QSize InsertLine::sizeHint() const { return horizontal_ ? QSize(100, 7) : QSize(7, 52); }

void InsertLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Tone::accent(palette());
    const QRectF ring(1, 1, 5, 5);  // 7 × 7 with the 2 px stroke centred on it
    p.setPen(QPen(accent, 2));
    p.setBrush(Qt::NoBrush);
    if (horizontal_) {
        // At a height of 7 the ring stays at 1 to 6 and the bar covers 2.5 to 4.5, both centred on
        // 3.5. The bar starts at 7, where the ring's stroke ends.
        const QRectF r = ring.translated(0, (height() - 7) / 2.0);
        p.drawEllipse(r);
        p.fillRect(QRectF(7, height() / 2.0 - 1, width() - 7, 2), accent);
    } else {
        const QRectF r = ring.translated((width() - 7) / 2.0, 0);
        p.drawEllipse(r);
        p.fillRect(QRectF(width() / 2.0 - 1, 7, 2, height() - 7), accent);
    }
}
