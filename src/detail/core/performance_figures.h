#pragma once
// The performance card: its periods, the change of the latest price since
// each period's start taken from the ten-year history, and the tiles' texts.
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "detail/core/detail_state.h"
#include "records/history.h"
#include "records/quote.h"

namespace PerformanceFigures {
struct Period {
    QString label;
    std::optional<QDateTime> start;
};
// Four periods, or eight when expanded, counted back from now in local time.
QList<Period> periods(const QDateTime& now, bool expanded);

// The quote's price, else the last close of the history.
std::optional<double> latest(const std::optional<Quote>& quote, const QList<PricePoint>& history);

// Change in per cent from the last close on or before start; none when the
// history starts more than five days after it or the base close is not
// above zero.
std::optional<double> change(const QList<PricePoint>& history, const std::optional<QDateTime>& start,
                             std::optional<double> last);

enum class Trend { none, up, down };
struct Figure {
    QString text;
    Trend trend = Trend::none;
    bool operator==(const Figure&) const = default;
};
// "+1.23%", "-4.00%" or "–".
Figure figure(std::optional<double> change);

// "More" while folded, "Less" while expanded.
QString moreText(bool expanded);

// What the card shows: the tiles, a message, or a spinner while loading.
enum class Content { tiles, message, loading };
Content content(const DetailState& state);
// The failed load's message, else "No data available.", translated.
QString message(const DetailState& state);
}  // namespace PerformanceFigures
