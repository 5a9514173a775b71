#include "panel/core/sparkline_path.h"

#include <algorithm>

QList<QPointF> Sparkline::path(const QRectF& rect) const {
    QList<QPointF> points;
    const qsizetype n = values.size();
    if (n == 0) return points;

    const auto [least, greatest] = std::minmax_element(values.begin(), values.end());
    const double lo = std::min(*least, baseline);
    const double hi = std::max(*greatest, baseline);
    const double range = std::max(hi - lo, 0.0001);
    const double w = rect.width();
    const double h = rect.height();

    points.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        // A single value sits on the left edge rather than at 0/0.
        const double x = n > 1 ? double(i) * w / double(n - 1) : 0.0;
        const double y = (1 - (values[i] - lo) / range) * h;
        points.append(QPointF(x, y));
    }
    return points;
}
