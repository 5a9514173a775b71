#pragma once
// Geometry of the panel window, which stays pinned by its top-right corner
// below the status item. Screen coordinates as Qt has them: y grows downwards,
// so a window's "top" is its smallest y. Pure functions: the window code feeds
// them its frame and its screen.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace Anchor {
inline constexpr double sideMargin = 6;   // from the screen's right edge, and inset when clamping
inline constexpr double topMargin = 4;    // below the top panel, and inset when clamping
inline constexpr double tolerance = 0.5;  // moves this small are not worth making

// The remembered right and top edges of the window.
struct Edges {
    double right = 0;
    double top = 0;
    friend bool operator==(const Edges&, const Edges&) = default;
};

// Keeps a window rectangle inside the visible area inset by 6 left and right
// and 4 top and bottom. Too wide or too tall a rectangle keeps its right and
// top edges inside and overflows to the left and bottom.
QRectF onScreen(const QRectF& rect, const QRectF& visible);

// The anchors taken when the window becomes active: its right edge, but no
// further right than the screen's edge - 6; its top edge, but no higher than
// 4 below the top panel (the band between screen and visible area).
Edges capture(const QRectF& window, const QRectF& screen, const QRectF& visible);

// Where the window has to go so that its top-right corner sits at the
// anchors, clamped on screen; nothing when that is within 0.5 on both axes.
std::optional<QPointF> fix(const QRectF& window, const Edges& anchors, const QRectF& visible);

// The frame for a new size that keeps the top-right corner at the anchors, or
// at the window's current edges when there are none; nothing when the size is
// already within 0.5 of the wanted one.
std::optional<QRectF> resized(const QRectF& window, const QSizeF& size, const std::optional<Edges>& anchors,
                              const QRectF& visible);

// Where the panel first appears for a status item at `item` on a screen: its
// top-right corner under the item's right edge, or its bottom-right corner
// above the item when the item sits in the lower half (a bottom panel). An
// unknown item (empty rectangle at the origin) puts it in the top-right corner.
QRectF initial(const QSizeF& size, const QRectF& item, const QRectF& visible);
}  // namespace Anchor
