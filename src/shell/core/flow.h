#pragma once
// Placement of a wrapping row of chips: filled left to right, top to bottom,
// never centred; an item wider than the row gets a row of its own and is not
// shrunk.
#include <QList>
#include <QRectF>
#include <QSizeF>

namespace Flow {
// The row width used when the caller leaves the width open.
inline constexpr double openWidth = 400;

// The size the items need in rows of `width` (negative: open, 400).
QSizeF measure(const QList<QSizeF>& items, double width, double spacing);
// Each item's rectangle inside `bounds`, in order.
QList<QRectF> place(const QList<QSizeF>& items, const QRectF& bounds, double spacing);
}  // namespace Flow
