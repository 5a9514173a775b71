#pragma once
// What the price chart draws, without drawing it: the value band, the line
// colour, the lines of armed alerts, the axis marks, the date row, and the
// mapping between points and the plot.
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

#include "detail/core/detail_state.h"
#include "records/price_alert.h"

namespace ChartModel {
inline constexpr int plotHeight = 220;
inline constexpr int largePlotHeight = 380;

struct Domain {
    double low = 0;
    double high = 1;
    bool operator==(const Domain&) const = default;
};
// The closes (and the day's previous close) with a margin of 8 % of the span,
// at least 0.1 % of the largest magnitude; never empty, never inverted.
Domain yDomain(const DetailState& state);
// Whether the line is drawn in the rise colour: the last close against the
// reference, both 0 when missing.
bool rising(const DetailState& state, std::optional<double> reference);
// Levels of the active above and below alerts that lie inside the domain.
QList<double> alertLines(const QList<PriceAlert>& alerts, const Domain& domain);
// About `count` round values inside the domain for the axis.
QList<double> ticks(const Domain& domain, int count = 4);
// The previous close line, on the day range only.
std::optional<double> previousCloseLine(const DetailState& state);

// First and last point's date in the range's template; none without points.
struct DateRow {
    QString first;
    QString last;
};
std::optional<DateRow> dateRow(const DetailState& state);

// What the chart area shows.
struct Area {
    bool chart = false;    // at least two points
    bool spinner = false;  // a load runs
    QString message;       // shown without a chart and without a load
    int messagePx = 13;
};
Area area(const DetailState& state);

// Positions and the plot rectangle: x of a position, y of a value, and the
// position nearest to a pointer x.
double xOf(int position, int count, const QRectF& plot);
double yOf(double value, const Domain& domain, const QRectF& plot);
std::optional<int> positionAt(double x, int count, const QRectF& plot);
}  // namespace ChartModel
