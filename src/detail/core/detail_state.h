#pragma once
// What a detail page knows about its listing besides the store: the chosen
// range and what the two loads brought. The widgets only read it.
#include <QJsonObject>
#include <QList>
#include <optional>

#include "market/chart_range.h"
#include "records/history.h"
#include "sources/errors.h"

struct DetailState {
    ChartRange range = ChartRange::day;
    // The chart of the range.
    std::optional<History> history;
    // The ten-year series.
    QList<PricePoint> longHistory;
    // The statistics summary, sections of keyed values.
    QJsonObject summary;
    bool extrasDone = false;
    std::optional<MarketError> longError;
    // Position in history's points under the pointer.
    std::optional<int> selected;
    bool loadingChart = false;
    std::optional<MarketError> chartError;
    // The chart request failed (no connection, cut by its deadline, a
    // server error, an unreadable answer); the chart is asked for again when
    // the page shows next.
    bool chartUnanswered = false;
};
