#include "shell/core/flow.h"

#include <algorithm>

QSizeF Flow::measure(const QList<QSizeF>& items, double width, double spacing) {
    const double w = width < 0 ? openWidth : width;
    double x = 0, y = 0, h = 0;
    for (const QSizeF& s : items) {
        if (x > 0 && x + s.width() > w) {
            y += h + spacing;
            x = 0;
            h = 0;
        }
        x += s.width() + spacing;
        h = std::max(h, s.height());
    }
    return {w, y + h};
}

QList<QRectF> Flow::place(const QList<QSizeF>& items, const QRectF& bounds, double spacing) {
    QList<QRectF> out;
    out.reserve(items.size());
    double x = bounds.left(), y = bounds.top(), h = 0;
    for (const QSizeF& s : items) {
        if (x + s.width() > bounds.right() && x > bounds.left()) {
            x = bounds.left();
            y += h + spacing;
            h = 0;
        }
        out.append(QRectF(QPointF(x, y), s));
        x += s.width() + spacing;
        h = std::max(h, s.height());
    }
    return out;
}
