/*
 * Pure functions for the tile bar: they take entries, a drag or a quote and return what to show,
 * without keeping state. During a drag, insertion() turns the distance into an insert-before
 * index, and the two marker functions decide from that index where the line goes.
 */
#include "panel/core/tiles.h"

#include <cmath>

#include "text/fmt.h"

QList<Item> Tiles::barItems(const QList<Item>& indices, std::optional<BarKind> filter) {
    if (!filter) return indices;
    QList<Item> shown;
    for (const Item& i : indices)
        if (BarKinds::of(i.symbol) == *filter) shown.append(i);
    return shown;
}

QList<BarKind> Tiles::presentKinds(const QList<Item>& indices) {
    QList<BarKind> kinds;
    for (BarKind k : BarKinds::allCases)
        if (std::any_of(indices.begin(), indices.end(), [k](const Item& i) { return BarKinds::of(i.symbol) == k; }))
            kinds.append(k);
    return kinds;
}

int Tiles::insertion(int index, double dx, int count) {
    // A neighbour is passed once the drag covers half a step, 52. From index 2, dx 40 gives 3 and
    // dx 60 gives 4; dx -40 gives 2 and dx -60 gives 1. Both 2 and 3 leave the tile where it is.
    const int candidate =
        dx >= 0 ? index + 1 + int(std::floor((dx + step / 2) / step)) : index - int(std::floor((step / 2 - dx) / step));
    return std::clamp(candidate, 0, count);
}

bool Tiles::leadingMarker(const std::optional<DragState>& drag, int index) {
    return drag && drag->insertion == index && index != drag->start && index != drag->start + 1;
}

bool Tiles::trailingMarker(const std::optional<DragState>& drag, int index, int count) {
    return drag && index == count - 1 && drag->insertion == count && drag->start != count - 1;
}

Tiles::Fill Tiles::fill(const QString& symbol, const std::optional<DragState>& drag,
                        const std::optional<QString>& openSymbol, const std::optional<QString>& hovered) {
    // The first match wins, so a dragged tile keeps its look even when it is also open or hovered.
    if (drag && drag->symbol == symbol) return Fill::dragged;
    if (openSymbol == symbol) return Fill::open;
    // Tile keys carry the prefix "i:", which keeps them apart from the bare symbols that list rows
    // use as hover keys.
    if (hovered == QStringLiteral("i:") + symbol) return Fill::hovered;
    return Fill::plain;
}

double Tiles::opacity(Fill fill) {
    switch (fill) {
    case Fill::dragged: return 0.18;
    case Fill::open: return 0.25;
    case Fill::hovered: return 0.1;
    case Fill::plain: return 0.06;
    }
    return 0.06;
}

QString Tiles::price(const Quote& quote) { return Fmt::number(quote.price, 2, true); }

QString Tiles::change(const Quote& quote) {
    // A previous close of 0 gives 0 % instead of a division by zero.
    const double pct = quote.previousClose == 0 ? 0 : (quote.price - quote.previousClose) / quote.previousClose * 100;
    return Fmt::percent(pct);
}

bool Tiles::rising(const Quote& quote) { return quote.price - quote.previousClose >= 0; }
