#pragma once
// A chart series with its descriptive data.
#include <QDateTime>
#include <QList>
#include <QVariantMap>
#include <optional>

// One dated price; id is its position in the series (the chart's x value).
struct PricePoint {
    qint64 id = 0;
    QDateTime date;
    double close = 0;
};

struct History {
    // Ascending by date, ids 0 to n-1.
    QList<PricePoint> points;
    // Only for the one-day range, when the series reaches into an earlier day.
    std::optional<double> previousClose;
    // "currency", "instrumentType", "fullExchangeName" as text.
    QVariantMap meta;
};

// Puts points in ascending date order (equal dates keep their order) and
// numbers them 0 to n-1, the form in which every series is handed out.
QList<PricePoint> orderedSeries(QList<PricePoint> points);
