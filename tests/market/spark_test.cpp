#include "market_fixture.h"

namespace {
using Spark = MarketTest;

Quote withCloses(double price, double previousClose, QList<double> closes) {
    Quote q = quoteOf(price, previousClose);
    q.closes = std::move(closes);
    return q;
}
}  // namespace

TEST_F(Spark, SeedsWithThePreviousCloseAndAppendsOnlyChanges) {
    const QString s = QStringLiteral("AAPL");
    EXPECT_EQ(Market::appendSpark(s, quoteOf(101, 100)), (QList<double>{100, 101}));
    EXPECT_EQ(Market::appendSpark(s, quoteOf(101, 100)), (QList<double>{100, 101}));
    EXPECT_EQ(Market::appendSpark(s, quoteOf(102, 100)), (QList<double>{100, 101, 102}));
    EXPECT_EQ(Market::appendSpark(QStringLiteral("MSFT"), quoteOf(5, 5)), (QList<double>{5}));
    EXPECT_EQ(Market::appendSpark(QStringLiteral("NAN"), quoteOf(std::nan(""), 5)).size(), 2);
}

TEST_F(Spark, LongerSourceClosesReplaceTheSamples) {
    const QString s = QStringLiteral("AAPL");
    for (int i = 0; i < 9; ++i) Market::appendSpark(s, quoteOf(100 + i, 99));  // 10 samples
    QList<double> fifty;
    for (int i = 0; i < 50; ++i) fifty.append(200 + i);
    QList<double> expected = fifty;
    expected.append(300);
    EXPECT_EQ(Market::appendSpark(s, withCloses(300, 199, fifty)), expected);
    EXPECT_EQ(Market::appendSpark(s, withCloses(249, 199, fifty)).size(), 52);  // not more: kept
    // The source's closes have no time: only the prices seen since are timed.
    const auto points = Market::localDay(s);
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points[0].close, 300);
    EXPECT_EQ(points[1].close, 249);
}

TEST_F(Spark, ANewLocalDayStartsANewList) {
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const QString s = QStringLiteral("SAP.DE");
    clock.set(utc(2024, 3, 4, 22, 30));  // 23:30 in Berlin
    Market::appendSpark(s, quoteOf(101, 100));
    EXPECT_EQ(Market::appendSpark(s, quoteOf(102, 100)), (QList<double>{100, 101, 102}));
    clock.set(utc(2024, 3, 4, 23, 30));  // 00:30 in Berlin, still the 4th in UTC
    EXPECT_EQ(Market::appendSpark(s, quoteOf(103, 102)), (QList<double>{102, 103}));
    qunsetenv("TZ");
    tzset();
}

TEST_F(Spark, KeepsTheLastThreeHundred) {
    const QString s = QStringLiteral("AAPL");
    QList<double> last;
    for (int i = 1; i <= 301; ++i) {
        clock.advance(1);
        last = Market::appendSpark(s, quoteOf(i, 0));
    }
    ASSERT_EQ(last.size(), 300);
    EXPECT_EQ(last.first(), 2);
    EXPECT_EQ(last.last(), 301);
    const auto points = Market::localDay(s);
    ASSERT_EQ(points.size(), 300);
    EXPECT_EQ(points.first().close, 2);
    EXPECT_EQ(points.last().id, 299);
    EXPECT_EQ(points.last().date, clock.now());
}

TEST_F(Spark, LocalDayPairsTimesWithTheLatestValues) {
    const QString s = QStringLiteral("AAPL");
    EXPECT_THROW(Market::localDay(s), MarketError);
    Market::appendSpark(s, quoteOf(10, 9));
    EXPECT_EQ(caseOf([&] { Market::localDay(s); }), MarketError::chartNeedsKey);  // the seed has no time
    const QDateTime first = clock.now();
    clock.advance(60);
    Market::appendSpark(s, quoteOf(11, 9));
    const auto points = Market::localDay(s);
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points[0].date, first);
    EXPECT_EQ(points[0].close, 10);
    EXPECT_EQ(points[1].close, 11);
    EXPECT_EQ(points[1].id, 1);
}
