#include "shell/core/anchor.h"

#include <algorithm>
#include <cmath>

namespace Anchor {

QRectF onScreen(const QRectF& rect, const QRectF& visible) {
    const QRectF v = visible.adjusted(sideMargin, topMargin, -sideMargin, -topMargin);
    // The right and top edges win over the left and bottom ones.
    const double x = std::min(v.right() - rect.width(), std::max(v.left(), rect.x()));
    const double y = std::max(v.top(), std::min(v.bottom() - rect.height(), rect.y()));
    return {x, y, rect.width(), rect.height()};
}

Edges capture(const QRectF& window, const QRectF& screen, const QRectF& visible) {
    const double panel = std::max(0.0, visible.top() - screen.top());
    return {std::min(screen.right() - sideMargin, window.right()),
            std::max(screen.top() + panel + topMargin, window.top())};
}

std::optional<QPointF> fix(const QRectF& window, const Edges& anchors, const QRectF& visible) {
    const QRectF wanted(anchors.right - window.width(), anchors.top, window.width(), window.height());
    const QPointF to = onScreen(wanted, visible).topLeft();
    if (std::abs(to.x() - window.x()) <= tolerance && std::abs(to.y() - window.y()) <= tolerance)
        return std::nullopt;
    return to;
}

std::optional<QRectF> resized(const QRectF& window, const QSizeF& size, const std::optional<Edges>& anchors,
                              const QRectF& visible) {
    if (std::abs(window.width() - size.width()) <= tolerance &&
        std::abs(window.height() - size.height()) <= tolerance)
        return std::nullopt;
    const double right = anchors ? anchors->right : window.right();
    const double top = anchors ? anchors->top : window.top();
    return onScreen(QRectF(right - size.width(), top, size.width(), size.height()), visible);
}

QRectF initial(const QSizeF& size, const QRectF& item, const QRectF& visible) {
    if (item.isEmpty() && item.topLeft().isNull())
        return onScreen(QRectF(visible.right() - size.width(), visible.top(), size.width(), size.height()),
                        visible);
    const double right = item.right();
    const bool below = item.center().y() < visible.center().y();
    const double top = below ? item.bottom() + topMargin : item.top() - topMargin - size.height();
    return onScreen(QRectF(right - size.width(), top, size.width(), size.height()), visible);
}

}  // namespace Anchor
