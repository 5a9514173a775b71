/*
 * Checks three small value types with plain calls and no fixture: the spellings of chart ranges,
 * the equality of search results and the ordering of price series. The range test walks one table
 * in both directions, from value to text and back. The language test changes shared state through
 * Languages::setLang and leaves it at "en".
 */
#include <QSet>
#include <gtest/gtest.h>

#include "market/chart_range.h"
#include "records/history.h"
#include "records/search_result.h"
#include "text/translation.h"

TEST(ChartRange, RawValuesLabelsAndCodes) {
    struct Case {
        ChartRange range;
        const char* raw;
        const char* label;
        const char* code;
    };
    const Case cases[] = {
        {ChartRange::day, "1T", "1D", "1d"},     {ChartRange::week, "1W", "1W", "5d"},
        {ChartRange::month, "1M", "1M", "1mo"},  {ChartRange::year, "1J", "1Y", "1y"},
        {ChartRange::max, "Max", "Max", "max"},
    };
    // The loop pairs the table with allCases by index, so both need the same order; a length
    // mismatch has to stop the test before it reads past the shorter one.
    ASSERT_EQ(std::size(ChartRanges::allCases), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(ChartRanges::allCases[i], c.range);
        EXPECT_EQ(ChartRanges::toString(c.range), c.raw);
        EXPECT_EQ(ChartRanges::fromString(c.raw), c.range);
        EXPECT_EQ(ChartRanges::code(c.range), c.code);
        EXPECT_EQ(ChartRanges::label(c.range, "de"), c.raw);
        // Just the exact code "de" selects the raw value as label; "DE" and "de_DE" get the other
        // label.
        for (const char* other : {"en", "fr", "", "DE", "de_DE"})
            EXPECT_EQ(ChartRanges::label(c.range, other), c.label) << other;
    }
    // Parsing is exact: case, a leading space or a label such as "1Y" in place of "1J" makes it
    // fail.
    for (const char* bad : {"1t", "1D", "max", "MAX", "", " 1T", "1Y"}) EXPECT_FALSE(ChartRanges::fromString(bad)) << bad;
}

TEST(ChartRange, LabelFollowsTheInterfaceLanguageAtEachCall) {
    Languages::setLang("de");
    EXPECT_EQ(ChartRanges::label(ChartRange::year), "1J");
    Languages::setLang("fr");
    EXPECT_EQ(ChartRanges::label(ChartRange::year), "1Y");
    Languages::setLang("en");
    EXPECT_EQ(ChartRanges::label(ChartRange::day), "1D");
}

TEST(SearchResult, SameSymbolOnAnotherExchangeIsAnotherValue) {
    const SearchResult xetra{"SAP.DE", "SAP SE", "EQUITY", "XETRA"};
    const SearchResult frankfurt{"SAP.DE", "SAP SE", "EQUITY", "Frankfurt"};
    EXPECT_EQ(xetra.id(), frankfurt.id());
    EXPECT_NE(xetra, frankfurt);
    EXPECT_EQ((QSet<SearchResult>{xetra, frankfurt, xetra}).size(), 2);
}

TEST(PricePoint, SeriesAreAscendingAndNumberedFromZero) {
    const QDateTime t0 = QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC);
    // The given id 7 is replaced by the position, and the two points of the same time both stay,
    // in input order: 2 before 2.5.
    const QList<PricePoint> series =
        orderedSeries({{7, t0.addDays(2), 3}, {7, t0, 1}, {7, t0.addDays(1), 2}, {7, t0.addDays(1), 2.5}});
    ASSERT_EQ(series.size(), 4);
    QList<double> closes;
    for (qsizetype i = 0; i < series.size(); ++i) {
        EXPECT_EQ(series[i].id, i);
        closes << series[i].close;
    }
    EXPECT_EQ(closes, QList<double>({1, 2, 2.5, 3}));
    EXPECT_TRUE(orderedSeries({}).isEmpty());
}
