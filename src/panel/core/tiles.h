#pragma once
// The tile bar's logic: which tiles show under the kind filter, which filter
// chips exist, where a dragged tile would land and where its marker goes,
// and the texts and colours of a tile.
#include <QList>
#include <QString>
#include <optional>

#include "records/quote.h"
#include "panel/core/view_state.h"
#include "records/bar_kind.h"
#include "records/item.h"

namespace Tiles {
// One tile's pitch: 80 content + 2 × 8 padding + 8 spacing.
inline constexpr double step = 104;

// The bar's entries in order, only those of the filter's kind when set.
QList<Item> barItems(const QList<Item>& indices, std::optional<BarKind> filter);
// The kinds with at least one entry, in declared order.
QList<BarKind> presentKinds(const QList<Item>& indices);
// The filter chips show from two kinds on.
inline bool showChips(const QList<BarKind>& kinds) { return kinds.size() >= 2; }

// The insert-before index for a tile at `index` dragged by dx, clamped to
// 0 ... count.
int insertion(int index, double dx, int count);
// Marker on the tile's leading edge: the drag would insert before it and
// that changes the order.
bool leadingMarker(const std::optional<DragState>& drag, int index);
// Marker after the last tile.
bool trailingMarker(const std::optional<DragState>& drag, int index, int count);

enum class Fill { dragged, open, hovered, plain };
Fill fill(const QString& symbol, const std::optional<DragState>& drag, const std::optional<QString>& openSymbol,
          const std::optional<QString>& hovered);
// The fill's opacity: primary 0.18, accent 0.25, primary 0.1, primary 0.06.
double opacity(Fill fill);

// The price with two fraction digits in the interface language's locale.
QString price(const Quote& quote);
// The day change in per cent, "+" from 0 on ("+1,25 %" in German).
QString change(const Quote& quote);
// Whether the change shows in the rise colour.
bool rising(const Quote& quote);
}  // namespace Tiles
