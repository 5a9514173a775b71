#include "market/ranges.h"
#include "market_fixture.h"
#include "support/await.h"
#include "support/as_task.h"

namespace {
using HistoryRouting = MarketTest;

// Builds one point per calendar day, oldest first and ending at last. The size before the append
// serves both as the id and as the offset of the close, so daily(last, 3) gives ids 0, 1, 2 and
// closes 1, 2, 3. With start left at 1 the newest close equals days, which makes the newest point
// easy to recognise.
QList<PricePoint> daily(const QDateTime& last, int days, double start = 1) {
    QList<PricePoint> points;
    for (int i = days - 1; i >= 0; --i)
        points.append(PricePoint{qint64(points.size()), last.addDays(-i), start + points.size()});
    return points;
}

QList<qint64> ids(const QList<PricePoint>& points) {
    QList<qint64> out;
    for (const auto& p : points) out.append(p.id);
    return out;
}
}  // namespace

TEST_F(HistoryRouting, TrimKeepsTheRangesDaysAndRenumbers) {
    const QList<PricePoint> year = daily(utc(2024, 3, 4), 400);
    // The data has a point for every calendar day, weekends too, so 366 points for 1y run from
    // 2023-03-05 to 2024-03-04. 3mo comes back whole like max, although three months are far fewer
    // than 400 days.
    const struct {
        const char* range;
        int kept;
    } cases[] = {{"1d", 5}, {"5d", 7}, {"1mo", 31}, {"1y", 366}, {"3mo", 400}, {"max", 400}, {"10y", 400}};
    for (const auto& c : cases) {
        const auto points = Market::trim(year, QString::fromLatin1(c.range));
        ASSERT_EQ(points.size(), c.kept) << c.range;
        EXPECT_EQ(points.first().id, 0);
        // Trimming drops the old end and renumbers from 0 but leaves the closes alone: 1d keeps
        // closes 396 to 400 under ids 0 to 4.
        EXPECT_EQ(points.last().id, c.kept - 1);
        EXPECT_EQ(points.last().close, 400);
    }
}

TEST_F(HistoryRouting, CurrencyPairsWithoutKeyComeFromTheEcb) {
    fakes.ecbHistory = asTask([this](const QString& s) {
        asked("ecbHistory", s);
        return daily(utc(2024, 3, 4), 60);
    });
    install();
    const History week = awaitTask(Market::history(QStringLiteral("EURUSD=X"), QStringLiteral("5d")));
    // Sixty days come in, and 5d keeps seven of them, 27 February to 4 March, numbered afresh.
    EXPECT_EQ(ids(week.points), (QList<qint64>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(week.points.first().date, utc(2024, 2, 27));
    EXPECT_FALSE(week.previousClose);

    // Daily rates have no intraday points, so one day shrinks to the newest rate, 60, and the rate
    // before it, 59, becomes previousClose. The 5d request above leaves previousClose empty.
    const History day = awaitTask(Market::history(QStringLiteral("EURUSD=X"), QStringLiteral("1d")));
    ASSERT_EQ(day.points.size(), 1);
    EXPECT_EQ(day.points[0].id, 0);
    EXPECT_EQ(day.points[0].close, 60);
    EXPECT_EQ(day.previousClose, 59);

    // Choosing Finnhub and storing its key does not move pairs away from the ECB. Only the newest
    // entry is compared, because the two requests above are recorded as well.
    provider("finnhub");
    key("finnhub", "k");
    awaitTask(Market::history(QStringLiteral("GBPUSD=X"), QStringLiteral("1y")));
    EXPECT_EQ(calls().last(), "ecbHistory:GBPUSD=X");
}

TEST_F(HistoryRouting, OneDayKeepsTheLastSessionInTheVenuesZone) {
    // ASX trades 10:00-16:00 Sydney time: 23:00-05:00 UTC, across the
    // user's midnight here.
    qputenv("TZ", "UTC");
    // The C library keeps the zone it has read, so a changed TZ is sure to count only after
    // tzset().
    tzset();
    // No provider is set here, and the request is still expected at EODHD: fresh preferences
    // select it.
    key("eodhd", "k");
    // In Sydney these are Friday 10:00 and 14:00, then Monday 10:00, 12:00 and 14:00. Split by UTC
    // days, 42 would fall on Sunday, leaving two points and a previousClose of 42 instead of 41.
    eod.reply("GET", "/api/intraday/BHP.AU", 200, R"([
        {"timestamp":1709247600,"close":40},{"timestamp":1709262000,"close":41},
        {"timestamp":1709506800,"close":42},{"timestamp":1709514000,"close":43},{"timestamp":1709521200,"close":44}])");
    const History h = awaitTask(Market::history(QStringLiteral("BHP.AX"), QStringLiteral("1d")));
    EXPECT_EQ(h.previousClose, 41);  // Friday's last close
    ASSERT_EQ(h.points.size(), 3);   // 23:00 Sunday to 03:00 Monday UTC: one Monday session
    EXPECT_EQ(h.points[0].close, 42);
    EXPECT_EQ(ids(h.points), (QList<qint64>{0, 1, 2}));
    // The environment belongs to the whole process, so the zone is put back for the tests that
    // follow.
    qunsetenv("TZ");
    tzset();
}

TEST_F(HistoryRouting, FiveIntradayDaysGiveTheLastDayAndItsPreviousClose) {
    key("finnhub", "k");
    provider("finnhub");
    QString t, c;
    for (int day = 0; day < 5; ++day)
        for (int hour = 15; hour <= 20; ++hour) {
            t += QString::number(utc(2024, 2, 27, hour).addDays(day).toSecsSinceEpoch()) + ',';
            // The value tells day and hour apart: day 3 runs from 45 to 50 and day 4 from 55 to
            // 60, so a wrong cut between days shows in the closes.
            c += QString::number(day * 10 + hour) + ',';
        }
    // JSON allows no comma after the last element.
    t.chop(1);
    c.chop(1);
    finn.reply("GET", "/api/v1/stock/candle", 200,
               QStringLiteral(R"({"c":[%1],"t":[%2],"s":"ok"})").arg(c, t).toStdString());
    const History h = awaitTask(Market::history(QStringLiteral("AAPL"), QStringLiteral("1d")));
    ASSERT_EQ(h.points.size(), 6);
    // Of the thirty candles only the six of 2 March stay, renumbered from 0; the last one of 1
    // March, 50, becomes previousClose.
    EXPECT_EQ(h.points.first().close, 55);
    EXPECT_EQ(h.points.first().date, utc(2024, 3, 2, 15));
    EXPECT_EQ(h.points.last().id, 5);
    EXPECT_EQ(h.previousClose, 50);
    // The candle answer holds only closes, times and a status, so the meta values have to come
    // from elsewhere. With no remembered exchange for the symbol the name is empty.
    EXPECT_EQ(h.meta.value("currency"), "USD");
    EXPECT_EQ(h.meta.value("instrumentType"), "EQUITY");
    EXPECT_EQ(h.meta.value("fullExchangeName"), "");
}

TEST_F(HistoryRouting, WithoutKeyTheOneDayChartComesFromTheDaysSamples) {
    google();
    SymbolInfo::remember(QStringLiteral("SAP.DE"), {"", "SAP", "EQUITY", "XETRA"});
    fakes.googleQuote = asTask([](const QString&) { return quoteOf(120, 118, "EUR"); });
    install();
    const QString s = QStringLiteral("SAP.DE");
    awaitTask(Market::quote(s));
    // One quote leaves a single timed sample, which is not enough for a chart, so the key hint is
    // thrown instead.
    EXPECT_EQ(caseOf([&] { awaitTask(Market::history(s, QStringLiteral("1d"))); }), MarketError::chartNeedsKey);
    clock.advance(30);
    fakes.googleQuote = asTask([](const QString&) { return quoteOf(121, 118, "EUR"); });
    install();
    awaitTask(Market::quote(s));
    clock.advance(30);
    fakes.googleQuote = asTask([](const QString&) { return quoteOf(119, 118, "EUR"); });
    install();
    awaitTask(Market::quote(s));

    const History h = awaitTask(Market::history(s, QStringLiteral("1d")));
    ASSERT_EQ(h.points.size(), 3);  // the seed 118 has no time
    EXPECT_EQ(h.points[0].close, 120);
    EXPECT_EQ(h.points[2].close, 119);
    // Every quote carried 118 as its previous close, yet a chart made from samples does not report
    // it.
    EXPECT_FALSE(h.previousClose);
    EXPECT_EQ(h.meta.value("currency"), "EUR");  // empty remembered currency: guessed
    EXPECT_EQ(h.meta.value("fullExchangeName"), "XETRA");

    // Samples stand in for one day only; a longer range still asks for a key.
    EXPECT_EQ(caseOf([&] { awaitTask(Market::history(s, QStringLiteral("1y"))); }), MarketError::chartNeedsKey);
    // Without the Google connection the three samples no longer help: the request ends with
    // noSource, not with the chart it gave before.
    google(false);
    EXPECT_EQ(caseOf([&] { awaitTask(Market::history(s, QStringLiteral("1d"))); }), MarketError::noSource);
    EXPECT_EQ(Market::issue.get(), std::nullopt);  // histories never write the banner
}

TEST_F(HistoryRouting, AProviderFailureForOneDayFallsBackToTheSamples) {
    key("eodhd", "k");
    eod.reply("GET", "/api/real-time/AAPL.US", 200, R"({"close":10,"previousClose":9})");
    const QString s = QStringLiteral("AAPL");
    const struct {
        int status;
        const char* range;
        bool withSamples;
        // Empty means the samples are served. For one day a 403 or 429 gives way to them, while a
        // 401 is reported even when they exist; for 1y the provider's own error stands.
        std::optional<MarketError::Case> error;
    } cases[] = {
        {403, "1d", false, MarketError::chartNeedsKey},
        {403, "1d", true, std::nullopt},
        {429, "1d", true, std::nullopt},
        {429, "1d", false, MarketError::limit},
        {401, "1d", true, MarketError::invalidKey},
        {403, "1y", true, MarketError::notInPlan},
        {429, "1y", true, MarketError::limit},
    };
    for (const auto& c : cases) {
        // Samples from the round before would otherwise turn a row without samples into a chart.
        Market::clearSpark();
        if (c.withSamples) {
            awaitTask(Market::quote(s));
            clock.advance(60);
            eod.reply("GET", "/api/real-time/AAPL.US", 200, R"({"close":11,"previousClose":9})");
            awaitTask(Market::quote(s));
            // The next round's first quote must find 10 again, so that its samples are 10 and then
            // 11.
            eod.reply("GET", "/api/real-time/AAPL.US", 200, R"({"close":10,"previousClose":9})");
        }
        // One day is asked at the intraday path and 1y at the eod path; both get the status so
        // that a row needs to name only its range.
        eod.reply("GET", "/api/intraday/AAPL.US", c.status, "{}");
        eod.reply("GET", "/api/eod/AAPL.US", c.status, "{}");
        if (c.error) {
            EXPECT_EQ(caseOf([&] { awaitTask(Market::history(s, QString::fromLatin1(c.range))); }), *c.error)
                << c.status << c.range;
        } else {
            const History h = awaitTask(Market::history(s, QString::fromLatin1(c.range)));
            ASSERT_EQ(h.points.size(), 2) << c.status;
            EXPECT_EQ(h.points[1].close, 11);
        }
    }
    // The address is read at the time of the request, so changing it now takes effect. Nothing is
    // expected to answer there, and the failed connection comes through as itself.
    qputenv("VENDANE_EODHD_URL", "http://127.0.0.1:9");
    EXPECT_THROW(awaitTask(Market::history(s, QStringLiteral("1y"))), TransportError);
}

// A day's request that failed says nothing about the plan: with either
// provider it stays a failure, neither the key hint nor today's samples;
// only the plan's refusal gives the hint.
TEST_F(HistoryRouting, AFailedOneDayRequestStaysAFailureWithEitherProvider) {
    const QString s = QStringLiteral("AAPL");
    const struct {
        const char* provider;
        FakeService& service;
        std::string path;
    } providers[] = {{"eodhd", eod, "/api/intraday/AAPL.US"}, {"finnhub", finn, "/api/v1/stock/candle"}};
    // An answer with status 500 is a server error whatever its body, while a page with status 200
    // gets as far as the parser and fails there.
    const struct {
        int status;
        std::string body;
    } failures[] = {
        {500, "<html><body><h1>500 Internal Server Error</h1></body></html>"},
        {500, R"({"error":"Internal Server Error"})"},
        {200, "<!DOCTYPE html><html><body>Sign in to this network</body></html>"},
    };
    for (const auto& p : providers) {
        SCOPED_TRACE(p.provider);
        provider(p.provider);
        // The EODHD key stays stored during the Finnhub round; the preference decides who is
        // asked.
        key(p.provider, "k");
        for (const auto& f : failures) {
            p.service.reply("GET", p.path, f.status, f.body);
            const auto asking = [&] { awaitTask(Market::history(s, QStringLiteral("1d"))); };
            if (f.status >= 500)
                EXPECT_TRUE(serverError(asking)) << f.body;
            else
                EXPECT_THROW(asking(), ParseError) << f.body;
        }
        // The connection breaks before an answer arrives, so there is neither a status to judge
        // nor a body to parse.
        p.service.on("GET", p.path, [](const httplib::Request&, httplib::Response& res) { hangUp(res); });
        EXPECT_THROW(awaitTask(Market::history(s, QStringLiteral("1d"))), TransportError);
        // No quote was asked in this test, so there are no samples to serve and the refusal ends
        // in the hint.
        p.service.reply("GET", p.path, 403, R"({"error":"You don't have access to this resource."})");
        EXPECT_EQ(caseOf([&] { awaitTask(Market::history(s, QStringLiteral("1d"))); }), MarketError::chartNeedsKey);
    }
}

TEST_F(HistoryRouting, CryptoAndMetalsComeFromCoinGeckoUnlessEodhdHasAKey) {
    // Records the day count beside the symbol, since the translation from range to days is what
    // this test checks.
    fakes.geckoHistory = asTask([this](const QString& s, int days) {
        asked("geckoHistory", s + '/' + QString::number(days));
        return daily(utc(2024, 3, 4), 3);
    });
    install();
    provider("finnhub");
    key("finnhub", "k");
    const struct {
        const char* range;
        int days;
    } cases[] = {{"1d", 1}, {"5d", 7}, {"1mo", 30}, {"1y", 365}, {"10y", 365}, {"max", 365}};
    for (const auto& c : cases) awaitTask(Market::history(QStringLiteral("BTC-USD"), QString::fromLatin1(c.range)));
    awaitTask(Market::history(QStringLiteral("GC=F"), QStringLiteral("1y")));
    // 5d asks for 7 days, and 10y and max ask for no more than 1y does, 365.
    EXPECT_EQ(calls(), (QStringList{"geckoHistory:BTC-USD/1", "geckoHistory:BTC-USD/7", "geckoHistory:BTC-USD/30",
                                    "geckoHistory:BTC-USD/365", "geckoHistory:BTC-USD/365", "geckoHistory:BTC-USD/365",
                                    "geckoHistory:GC=F/365"}));

    provider("eodhd");
    key("eodhd", "k");
    eod.reply("GET", "/api/eod/BTC-USD.CC", 200, R"([{"date":"2024-03-01","close":60000}])");
    EXPECT_EQ(awaitTask(Market::history(QStringLiteral("BTC-USD"), QStringLiteral("1y"))).points.size(), 1);
    // Still the six Bitcoin requests and the one for gold: with its key EODHD answered alone.
    EXPECT_EQ(calls().size(), 7);
}
