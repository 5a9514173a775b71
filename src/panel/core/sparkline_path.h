#pragma once
// The small line of today's prices in a listing row, as a polyline the row
// strokes in the rise or fall colour. Widget-free so it can be tested alone.
#include <QList>
#include <QPointF>
#include <QRectF>

struct Sparkline {
    QList<double> values;  // left to right
    double baseline = 0;   // a level the vertical range always includes (not drawn)

    // The path in rect's size: a move to the first point, then a straight
    // line to each following one. The highest level of the range lies on
    // y = 0, the lowest on y = height; the first value on x = 0, the last on
    // x = width. The rect's origin is not added. Empty for no values.
    QList<QPointF> path(const QRectF& rect) const;

    bool operator==(const Sparkline&) const = default;
};
