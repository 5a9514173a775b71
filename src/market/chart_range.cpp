#include "market/chart_range.h"

#include "text/translation.h"

QString ChartRanges::toString(ChartRange range) {
    switch (range) {
    case ChartRange::day: return QStringLiteral("1T");
    case ChartRange::week: return QStringLiteral("1W");
    case ChartRange::month: return QStringLiteral("1M");
    case ChartRange::year: return QStringLiteral("1J");
    case ChartRange::max: return QStringLiteral("Max");
    }
    return {};
}

std::optional<ChartRange> ChartRanges::fromString(const QString& text) {
    for (ChartRange r : allCases)
        if (toString(r) == text) return r;
    return std::nullopt;
}

QString ChartRanges::label(ChartRange range, const QString& language) {
    if (language == QLatin1String("de")) return toString(range);
    switch (range) {
    case ChartRange::day: return QStringLiteral("1D");
    case ChartRange::year: return QStringLiteral("1Y");
    default: return toString(range);
    }
}

QString ChartRanges::label(ChartRange range) { return label(range, Languages::lang()); }

QString ChartRanges::code(ChartRange range) {
    switch (range) {
    case ChartRange::day: return QStringLiteral("1d");
    case ChartRange::week: return QStringLiteral("5d");
    case ChartRange::month: return QStringLiteral("1mo");
    case ChartRange::year: return QStringLiteral("1y");
    case ChartRange::max: return QStringLiteral("max");
    }
    return {};
}
