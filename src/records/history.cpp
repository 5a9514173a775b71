#include "records/history.h"

#include <algorithm>

QList<PricePoint> orderedSeries(QList<PricePoint> points) {
    std::stable_sort(points.begin(), points.end(),
                     [](const PricePoint& a, const PricePoint& b) { return a.date < b.date; });
    for (qsizetype i = 0; i < points.size(); ++i) points[i].id = i;
    return points;
}
