/*
 * Checks how CoinGecko price series are fetched, cached, cut to length and replaced when the
 * service refuses. A requested range is served from a wider span, kept under coin, currency and
 * span, so several ranges can share one request. The fake service supplies charts that end at
 * kNow, and the fake clock, which starts there, decides both how old a series is and where a cut
 * falls. Tests load a series first, then move the clock or change the answer and ask again. The
 * caches are emptied before and after each test.
 */
#include <gtest/gtest.h>

#include "sources/ecb.h"
#include "sources/errors.h"
#include "sources/gecko.h"
#include "support/fake_clock.h"
#include "support/fake_service.h"
#include "support/temp_prefs.h"
#include "support/point_at.h"
#include "support/await.h"

namespace {
const QDateTime kNow(QDate(2024, 3, 2), QTime(12, 0), Qt::UTC);

// A market-chart answer with one close every `stepHours` over `hours` hours
// up to kNow; the close is the point's position, so cuts are easy to read.
std::string chart(int hours, int stepHours) {
    std::string prices;
    const qint64 end = kNow.toMSecsSinceEpoch();
    int n = 0;
    // Both ends are included, so 24 hours in steps of 1 give 25 points. The last point falls on
    // kNow only if stepHours divides hours.
    for (int h = hours; h >= 0; h -= stepHours, ++n) {
        if (!prices.empty()) prices += ",";
        // The cast keeps the product out of int: 30 days are 720 hours or 2,592,000,000 ms, more
        // than 32 signed bits hold.
        prices += "[" + std::to_string(end - qint64(h) * 3600 * 1000) + "," + std::to_string(n) + ".5]";
    }
    return R"({"prices":[)" + prices + R"(],"market_caps":[],"total_volumes":[]})";
}

class GeckoHistoryTest : public ::testing::Test {
protected:
    GeckoHistoryTest() { Gecko::clearCaches(); }
    ~GeckoHistoryTest() override { Gecko::clearCaches(); }

    RecordedRequest last() const { return svc.requests().back(); }
    // A path may also be a pattern, as the calls with a leading ^ show.
    void answer(const char* path, int status, std::string body) { svc.reply("GET", path, status, std::move(body)); }

    FakeService svc;
    PointAt at{"VENDANE_COINGECKO_URL", svc.url()};
    TempPrefs prefs;
    FakeClock clock{kNow};
};

void expectNumbered(const QList<PricePoint>& points) {
    for (qsizetype i = 0; i < points.size(); ++i) EXPECT_EQ(points[i].id, i);
}
}  // namespace

TEST_F(GeckoHistoryTest, AWeekIsCutFromTheMonthSpan) {
    answer("/api/v3/coins/bitcoin/market_chart", 200, chart(30 * 24, 6));
    const QList<PricePoint> week = awaitTask(Gecko::history("BTC-USD", 7));
    EXPECT_EQ(last().target, "/api/v3/coins/bitcoin/market_chart?vs_currency=usd&days=30");
    // The month has 121 points, four a day plus one, and the week keeps 29 because a point exactly
    // seven days old still counts. The first one kept was at position 92, so expectNumbered also
    // shows that a cut series is numbered afresh.
    ASSERT_EQ(week.size(), 7 * 4 + 1);
    EXPECT_EQ(week.first().date, kNow.addDays(-7));
    EXPECT_EQ(week.last().date, kNow);
    expectNumbered(week);
    EXPECT_TRUE(Gecko::histories().get().contains("bitcoin-usd-30"));

    clock.advance(599);
    const QList<PricePoint> month = awaitTask(Gecko::history("BTC-USD", 30));
    EXPECT_EQ(svc.count(), 1u);
    // The clock is 599 seconds past kNow, so the first point is already older than 30 days. It is
    // still there, which means a request for the whole span isn't cut.
    ASSERT_EQ(month.size(), 30 * 4 + 1);
    EXPECT_EQ(month.first().date, kNow.addDays(-30));
    EXPECT_DOUBLE_EQ(month.first().close, 0.5);
    expectNumbered(month);
}

TEST_F(GeckoHistoryTest, LongRangesShareTheYearSpan) {
    answer("/api/v3/coins/ethereum/market_chart", 200, chart(365 * 24, 24));
    EXPECT_EQ(awaitTask(Gecko::history("ETH-EUR", 90)).size(), 91);
    EXPECT_EQ(awaitTask(Gecko::history("ETH-EUR", 180)).size(), 181);
    EXPECT_EQ(awaitTask(Gecko::history("ETH-EUR", 365)).size(), 366);
    // A range beyond the longest span gets what the year holds, 366 daily points, and no further
    // request.
    EXPECT_EQ(awaitTask(Gecko::history("ETH-EUR", 3650)).size(), 366);
    ASSERT_EQ(svc.count(), 1u);
    EXPECT_EQ(last().param("vs_currency"), "eur");
    EXPECT_EQ(last().param("days"), "365");
}

TEST_F(GeckoHistoryTest, DaySpanOfAMetalLivesTwoMinutes) {
    answer("/api/v3/coins/pax-gold/market_chart", 200, chart(24, 1));
    EXPECT_EQ(awaitTask(Gecko::history("GC=F", 1)).size(), 25);
    EXPECT_EQ(last().target, "/api/v3/coins/pax-gold/market_chart?vs_currency=usd&days=1");
    clock.advance(119);
    awaitTask(Gecko::history("GC=F", 1));
    EXPECT_EQ(svc.count(), 1u);
    clock.advance(1);
    awaitTask(Gecko::history("GC=F", 1));
    EXPECT_EQ(svc.count(), 2u);
    // A wall clock set back keeps it no longer.
    clock.set(clock.now().addSecs(-3600));
    // The 120 seconds reach the limit again although the wall clock now shows an earlier time than
    // at the last request. Age therefore has to be measured on the monotonic clock.
    clock.advance(120);
    awaitTask(Gecko::history("GC=F", 1));
    EXPECT_EQ(svc.count(), 3u);
}

TEST_F(GeckoHistoryTest, OnlyPairsBecomePoints) {
    answer("/api/v3/coins/bitcoin/market_chart", 200,
           R"({"prices":[[1709294400000,61000.5],[1709298000000,1,2],[1709301600000,61100],[1709305200000]]})");
    // Entries with three values or one are skipped, and the ids run on without a gap. The times
    // arrive in milliseconds.
    const QList<PricePoint> points = awaitTask(Gecko::history("BTC-USD", 30));
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points[0].id, 0);
    EXPECT_EQ(points[0].date, QDateTime::fromSecsSinceEpoch(1709294400, Qt::UTC));
    EXPECT_DOUBLE_EQ(points[0].close, 61000.5);
    EXPECT_EQ(points[1].id, 1);
    EXPECT_DOUBLE_EQ(points[1].close, 61100);
}

TEST_F(GeckoHistoryTest, UnusableAnswersGiveAnEmptySeriesThatIsNotKept) {
    // Unlike a list of the wrong length, an entry of the wrong kind discards the whole series,
    // including the good point before it. The same goes for a close given as text and for a time
    // too large to be a date.
    const char* const bodies[] = {
        R"({"market_caps":[]})",
        R"({"prices":[]})",
        R"({"prices":{"0":[1,2]}})",
        R"({"prices":[[1709294400000,61000.5],"junk"]})",
        R"({"prices":[[1709294400000,"61000.5"]]})",
        R"({"prices":[[1e300,5]]})",
        R"([[1709294400000,61000.5]])",
    };
    for (const char* body : bodies) {
        answer("/api/v3/coins/bitcoin/market_chart", 200, body);
        EXPECT_TRUE(awaitTask(Gecko::history("BTC-USD", 30)).isEmpty()) << body;
    }
    EXPECT_EQ(svc.count(), std::size(bodies));  // each call asked again
    EXPECT_TRUE(Gecko::histories().get().isEmpty());
}

TEST_F(GeckoHistoryTest, RateLimitReusesAnExpiredSeries) {
    answer("/api/v3/coins/bitcoin/market_chart", 200, chart(30 * 24, 24));
    awaitTask(Gecko::history("BTC-USD", 30));
    clock.advance(3600);
    answer("/api/v3/coins/bitcoin/market_chart", 429, R"({"status":{"error_code":429}})");
    // A week is served from the 30-day span, so the expired month can stand in for it. The cut
    // falls at kNow minus seven days plus one hour, which leaves out the oldest daily point and
    // keeps seven instead of eight.
    const QList<PricePoint> week = awaitTask(Gecko::history("BTC-USD", 7));
    EXPECT_EQ(svc.count(), 2u);
    // Cut against the present: the series ended an hour ago.
    ASSERT_EQ(week.size(), 7);
    EXPECT_EQ(week.first().date, kNow.addDays(-6));
    expectNumbered(week);
}

TEST_F(GeckoHistoryTest, RateLimitConvertsAnotherCurrencysSeries) {
    // The ECB file the conversion reads: 1.1 dollars per euro.
    FakeService ecb;
    PointAt ecbAt("VENDANE_ECB_URL", ecb.url());
    // Rates from an earlier test would otherwise answer in place of the file scripted below.
    ECB::clearCache();
    ecb.reply("GET", "/stats/eurofxref/eurofxref-hist-90d.xml", 200,
              R"(<?xml version="1.0" encoding="UTF-8"?>
<gesmes:Envelope xmlns:gesmes="http://www.gesmes.org/xml/2002-08-01" xmlns="http://www.ecb.int/vocabulary/2002-08-01/eurofxref">
  <gesmes:subject>Reference rates</gesmes:subject>
  <gesmes:Sender><gesmes:name>European Central Bank</gesmes:name></gesmes:Sender>
  <Cube>
    <Cube time="2024-03-01"><Cube currency="USD" rate="1.1"/><Cube currency="JPY" rate="162.5"/></Cube>
  </Cube>
</gesmes:Envelope>)",
              "text/xml");

    answer("/api/v3/coins/bitcoin/market_chart", 200, chart(30 * 24, 24));
    const QList<PricePoint> euros = awaitTask(Gecko::history("BTC-EUR", 30));
    answer("^/api/v3/coins/.*", 429, "{}");
    const QList<PricePoint> dollars = awaitTask(Gecko::history("BTC-USD", 30));
    ASSERT_EQ(dollars.size(), euros.size());
    for (qsizetype i = 0; i < euros.size(); ++i) {
        EXPECT_EQ(dollars[i].id, euros[i].id);
        EXPECT_EQ(dollars[i].date, euros[i].date);
        // The file has a single day, yet points up to 30 days back are converted with its rate
        // too: a close of 0.5 euros becomes 0.55 dollars.
        EXPECT_NEAR(dollars[i].close, euros[i].close * 1.1, 1e-9);
    }
    EXPECT_FALSE(Gecko::histories().get().contains("bitcoin-usd-30"));  // derived, not kept

    // Another span, or a currency the ECB does not publish, has no stand-in.
    auto busy = [](const char* symbol, int days) {
        try {
            awaitTask(Gecko::history(symbol, days));
        } catch (const MarketError& e) {
            return e.kind() == MarketError::sourceBusy;
        }
        return false;
    };
    // The cache holds bitcoin in euros over 30 days and nothing else. These calls differ from it
    // in span, in a currency without a rate, and in the coin, so the limit reaches the caller.
    EXPECT_TRUE(busy("BTC-USD", 365));
    EXPECT_TRUE(busy("BTC-USDT", 30));
    EXPECT_TRUE(busy("ETH-USD", 30));
    ECB::clearCache();
}

TEST_F(GeckoHistoryTest, OtherFailuresPassUnchangedEvenWithAnExpiredSeries) {
    answer("/api/v3/coins/bitcoin/market_chart", 200, chart(24, 1));
    awaitTask(Gecko::history("BTC-USD", 1));
    // Past the two minutes of a day span, so the calls below have to ask again while an old series
    // is still at hand.
    clock.advance(121);
    const struct {
        int status;
        std::string body;
        std::optional<MarketError::Case> expected;  // absent: a parse error
    } cases[] = {
        {404, R"({"error":"coin not found"})", MarketError::unsupported},
        {401, R"({"error":"unauthorised"})", MarketError::invalidKey},
        {403, "<html>Forbidden</html>", MarketError::notInPlan},
        {200, "<html><body>Bad gateway</body></html>", std::nullopt},
        {200, R"({"status":{"error_code":503,"error_message":"Service unavailable"}})", std::nullopt},
        {200, "", std::nullopt},
        {200, R"({"prices":[[1709294400000,610)", std::nullopt},
    };
    for (const auto& c : cases) {
        answer("/api/v3/coins/bitcoin/market_chart", c.status, c.body);
        try {
            awaitTask(Gecko::history("BTC-USD", 1));
            ADD_FAILURE() << "no error for " << c.body;
        } catch (const MarketError& e) {
            EXPECT_EQ(std::optional(e.kind()), c.expected) << c.body;
        } catch (const ParseError&) {
            // A MarketError where a parse error is expected fails in the branch above, and the
            // reverse fails here, so the two kinds can't be mistaken for one another.
            EXPECT_EQ(c.expected, std::nullopt) << c.body;
        }
    }
    // A server error is no answer whatever its body, and passes as one.
    answer("/api/v3/coins/bitcoin/market_chart", 500, R"({"error":"Internal Server Error"})");
    EXPECT_THROW(awaitTask(Gecko::history("BTC-USD", 1)), TransportError);
}

TEST_F(GeckoHistoryTest, CoinIdsFromAnswersStayOnePathSegment) {
    svc.reply("GET", "/api/v3/search", 200, R"({"coins":[{"id":"../simple/price?ids=x#","symbol":"ODD","name":"Odd"}]})");
    answer("^/api/v3/coins/.*", 200, chart(24, 1));
    awaitTask(Gecko::search("odd"));
    awaitTask(Gecko::history("ODD-USD", 1));
    // Slash, question mark, equals sign and hash are escaped, so the id can't add path segments or
    // start a query of its own.
    EXPECT_EQ(last().target, "/api/v3/coins/..%2Fsimple%2Fprice%3Fids%3Dx%23/market_chart?vs_currency=usd&days=1");
}

TEST_F(GeckoHistoryTest, UnresolvableCoinFailsAsTheLookupDid) {
    svc.reply("GET", "/api/v3/search", 200, R"({"coins":[]})");
    EXPECT_THROW(awaitTask(Gecko::history("NOPE-USD", 7)), MarketError);
    svc.reply("GET", "/api/v3/search", 429, "{}");
    try {
        awaitTask(Gecko::history("NOPE-USD", 7));
        ADD_FAILURE();
    } catch (const MarketError& e) {
        // The limit comes from the coin lookup and keeps its kind; a 429 on the chart itself is
        // reported as sourceBusy.
        EXPECT_EQ(e.kind(), MarketError::limit);
    }
}
