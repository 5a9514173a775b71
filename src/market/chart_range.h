#pragma once
// The chart range picked in the detail panel.
#include <QString>
#include <optional>

enum class ChartRange { day, week, month, year, max };

namespace ChartRanges {
// In the order the range picker shows them.
inline constexpr ChartRange allCases[] = {ChartRange::day, ChartRange::week, ChartRange::month, ChartRange::year,
                                          ChartRange::max};
// "1T", "1W", "1M", "1J", "Max": the id and the key of the chart cache.
QString toString(ChartRange range);
// Exact, case-sensitive match of the raw value.
std::optional<ChartRange> fromString(const QString& text);
// The raw value in German; "1D" and "1Y" for day and year elsewhere.
QString label(ChartRange range, const QString& language);
// The label in the current interface language, read at each call.
QString label(ChartRange range);
// The history request code: "1d", "5d", "1mo", "1y", "max".
QString code(ChartRange range);
}  // namespace ChartRanges
