/*
 * Works out the numbers and texts behind the price chart from a DetailState and keeps nothing
 * between calls. yDomain sets the value band; yOf, ticks and alertLines must be given that same
 * band for their results to line up. xOf and positionAt map in opposite directions and need the
 * same count and plot.
 */
#include "detail/core/chart_model.h"

#include <algorithm>
#include <cmath>

#include "detail/core/date_text.h"
#include "text/translation.h"

using namespace ChartModel;

Domain ChartModel::yDomain(const DetailState& state) {
    bool any = false;
    double low = 0, high = 1;
    // The first finite value replaces both ends, so the starting 0 and 1 remain only when there is
    // no data and never stretch a band of prices near 200.
    auto take = [&](double v) {
        if (!std::isfinite(v)) return;
        low = any ? std::min(low, v) : v;
        high = any ? std::max(high, v) : v;
        any = true;
    };
    if (state.history) {
        for (const PricePoint& p : state.history->points) take(p.close);
        if (state.range == ChartRange::day && state.history->previousClose) take(*state.history->previousClose);
    }
    // The floor follows the largest magnitude, so zero and negative series
    // still get a band; an all-zero series gets one unit.
    const double floor = std::max(std::abs(high), std::abs(low)) * 0.001;
    double margin = (high - low) * 0.08;
    // Closes from 100 to 110 give a margin of 0.8 and a band of 99.2 to 110.8. A flat series at
    // 100 has no span, so the floor of 0.1 makes it 99.9 to 100.1.
    if (margin <= floor) margin = floor;
    if (!(margin > 0)) margin = 1;
    return {low - margin, high + margin};
}

bool ChartModel::rising(const DetailState& state, std::optional<double> reference) {
    const double last = state.history && !state.history->points.isEmpty() ? state.history->points.last().close : 0;
    return last >= reference.value_or(0);
}

QList<double> ChartModel::alertLines(const QList<PriceAlert>& alerts, const Domain& domain) {
    QList<double> lines;
    for (const PriceAlert& a : alerts)
        if (a.active && a.kind != PriceAlert::Kind::move && a.value >= domain.low && a.value <= domain.high)
            lines.append(a.value);
    return lines;
}

QList<double> ChartModel::ticks(const Domain& domain, int count) {
    const double span = domain.high - domain.low;
    // Written as a negated comparison so that a NaN span is refused too.
    if (!(span > 0) || count < 1 || !std::isfinite(span)) return {};
    // For 99.2 to 110.8 and count 4, rough is 2.9 and magnitude 1; 1, 2 and 2.5 are too small, so
    // the step is 5 and the ticks are 100, 105 and 110.
    const double rough = span / count;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    double step = magnitude;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        step = m * magnitude;
        if (step >= rough) break;
    }
    QList<double> out;
    // The billionth of a step keeps a last tick that rounding pushed past the edge, and turns a
    // tiny remainder around zero into an exact 0.
    for (double v = std::ceil(domain.low / step) * step; v <= domain.high + step * 1e-9; v += step)
        out.append(std::abs(v) < step * 1e-9 ? 0.0 : v);
    return out;
}

std::optional<double> ChartModel::previousCloseLine(const DetailState& state) {
    if (state.range != ChartRange::day || !state.history) return std::nullopt;
    return state.history->previousClose;
}

std::optional<DateRow> ChartModel::dateRow(const DetailState& state) {
    if (!state.history || state.history->points.isEmpty()) return std::nullopt;
    return DateRow{DateText::point(state.history->points.first().date, state.range),
                   DateText::point(state.history->points.last().date, state.range)};
}

Area ChartModel::area(const DetailState& state) {
    Area a;
    a.chart = state.history && state.history->points.size() >= 2;
    a.spinner = state.loadingChart;
    if (!a.chart && !state.loadingChart) {
        if (state.chartError) {
            a.message = t(state.chartError->message());
            a.messagePx = 11;
        } else if (state.chartUnanswered) {
            a.message = t(QStringLiteral("The price service did not answer."));
            a.messagePx = 11;
        } else {
            a.message = t(QStringLiteral("No price data"));
        }
    }
    return a;
}

double ChartModel::xOf(int position, int count, const QRectF& plot) {
    // At least 1, so a single point does not divide by zero and sits at the left edge.
    const int last = std::max(count - 1, 1);
    return plot.left() + plot.width() * position / last;
}

double ChartModel::yOf(double value, const Domain& domain, const QRectF& plot) {
    // Screen y grows downwards, hence the subtraction from the bottom. The ends of the domain must
    // differ, which yDomain's margin sees to.
    return plot.bottom() - plot.height() * (value - domain.low) / (domain.high - domain.low);
}

std::optional<int> ChartModel::positionAt(double x, int count, const QRectF& plot) {
    if (count < 1 || x < plot.left() || x > plot.right() || plot.width() <= 0) return std::nullopt;
    const int last = std::max(count - 1, 1);
    const int position = int(std::lround((x - plot.left()) / plot.width() * last));
    // With one point, last is 1 and the right half of the plot rounds to position 1, which does
    // not exist.
    if (position < 0 || position >= count) return std::nullopt;
    return position;
}
