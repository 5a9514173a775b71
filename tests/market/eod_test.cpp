/*
 * Drives EOD's quote, search and history calls against a scripted local service and checks both
 * the request that goes out and the value or error that comes back. A test registers an answer
 * with eod.reply, runs the asynchronous call to its end with awaitTask, then inspects the result
 * or the recorded requests; a later reply for the same path replaces the earlier one, which the
 * loops over bodies and statuses rely on. The expected dates rest on a clock standing at
 * 2024-03-04 15:00 UTC, or 1709564400 in epoch seconds. Failures are told apart as a MarketError
 * case, a ParseError or a server error, and much of the code guards the borders between them.
 */
#include <QJsonArray>
#include <QJsonDocument>

#include "market/eod.h"
#include "market/ranges.h"
#include "market_fixture.h"
#include "sources/sym.h"
#include "support/await.h"

namespace {
using EodTest = MarketTest;
const QString kKey = QStringLiteral("k3y");

// Gives the target as it was sent, still percent-encoded and with its query, so that encoding can
// be compared byte for byte. The recorded path and param() are decoded instead.
std::string target(const FakeService& svc, size_t i = 0) { return svc.requests().at(i).target; }
}  // namespace

// The requests are read back by index, so the order of the five calls must match the order of the
// expectations below.
TEST_F(EodTest, EachOperationAsksItsAddressWithTheKeyEncoded) {
    eodRealtime("AAPL.US", "187.5");
    // The registered path is the decoded one: the request carries sap%20se and still matches this
    // entry.
    eod.reply("GET", "/api/search/sap se", 200, "[]");
    // The leading ^ makes the path a pattern. The answer needs one usable row, because an empty
    // intraday list for "1d" is an error and would end the test at that call.
    eod.reply("GET", "^/api/intraday/.*", 200, R"([{"timestamp":1709560800,"close":1}])");
    eod.reply("GET", "^/api/eod/.*", 200, "[]");

    // A key containing &, = and a space would break into extra parameters if it were pasted into
    // the query unencoded.
    awaitTask(EOD::quote(QStringLiteral("AAPL"), QStringLiteral("a&b=c d")));
    awaitTask(EOD::search(QStringLiteral("sap se"), kKey));
    awaitTask(EOD::history(QStringLiteral("^GDAXI"), QStringLiteral("1d"), kKey));
    awaitTask(EOD::history(QStringLiteral("EURUSD=X"), QStringLiteral("max"), kKey));
    awaitTask(EOD::history(QStringLiteral("SAP.DE"), QStringLiteral("10y"), kKey));

    EXPECT_EQ(target(eod, 0), "/api/real-time/AAPL.US?api_token=a%26b%3Dc%20d&fmt=json");
    EXPECT_EQ(target(eod, 1), "/api/search/sap%20se?api_token=k3y&fmt=json&limit=15");
    // A "1d" chart asks from five days back: 1709564400 - 432000 = 1709132400. Intraday requests
    // carry the start in epoch seconds, daily ones as a calendar date.
    EXPECT_EQ(target(eod, 2), "/api/intraday/GDAXI.INDX?api_token=k3y&fmt=json&interval=5m&from=1709132400");
    // "max" starts at the epoch and asks for monthly rows; the pair is renamed to the service's
    // FOREX form.
    EXPECT_EQ(target(eod, 3), "/api/eod/EURUSD.FOREX?api_token=k3y&fmt=json&from=1970-01-01&period=m");
    // Ten years are 3653 days back, which from 2024-03-04 lands on 2014-03-04.
    EXPECT_EQ(target(eod, 4), "/api/eod/SAP.XETRA?api_token=k3y&fmt=json&from=2014-03-04&period=d");
}

TEST_F(EodTest, APathVariableStaysOneSegment) {
    eod.reply("GET", "^/api/search/.*", 200, "[]");
    // Unencoded, the slashes would change the path, the ? would start the query early, and the #
    // would cut off everything after it, including the key.
    awaitTask(EOD::search(QStringLiteral("a/../../x?fmt=xml#"), kKey));
    EXPECT_EQ(target(eod), "/api/search/a%2F..%2F..%2Fx%3Ffmt%3Dxml%23?api_token=k3y&fmt=json&limit=15");
    // The receiving side decodes the segment back to the text the user typed, so nothing is lost
    // by the encoding.
    EXPECT_EQ(eod.requests().at(0).path, "/api/search/a/../../x?fmt=xml#");
}

TEST_F(EodTest, QuoteReadsTheRealTimeRecord) {
    // The service writes "NA" for a missing value and may send numbers as strings, so "187.5" has
    // to read as a number and "NA" as absent.
    eod.reply("GET", "/api/real-time/AAPL.US", 200,
              R"({"code":"AAPL.US","timestamp":"NA","close":"187.5","previousClose":185,"open":"NA"})");
    const Quote q = awaitTask(EOD::quote(QStringLiteral("AAPL"), kKey));
    EXPECT_EQ(q.price, 187.5);
    EXPECT_EQ(q.previousClose, 185);
    // The answer names neither currency nor type, and nothing is remembered for AAPL, so both come
    // from defaults for the symbol.
    EXPECT_EQ(q.currency, "USD");
    EXPECT_EQ(q.type, "EQUITY");
    EXPECT_FALSE(q.name);
    EXPECT_FALSE(q.time);
    EXPECT_TRUE(q.closes.isEmpty());
    EXPECT_FALSE(q.estimated);
    EXPECT_EQ(q.state, MarketState::open);  // no quote time: venue hours alone
}

TEST_F(EodTest, QuoteWithoutPreviousCloseHasNoDayChangeAndOldTimesCloseTheMarket) {
    // 1709532000 is 06:00 UTC. The clock alone would give an open market, as the test above shows
    // for a missing time; a quote this old overrides that.
    eod.reply("GET", "/api/real-time/AAPL.US", 200, R"({"close":100,"timestamp":1709532000})");  // 9 h old
    const Quote q = awaitTask(EOD::quote(QStringLiteral("AAPL"), kKey));
    // The previous close falls back to the price itself, so a day change computed from the two is
    // 100 - 100 = 0.
    EXPECT_EQ(q.previousClose, 100);
    EXPECT_EQ(q.state, MarketState::closed);
    // The timestamp decides the market state but is not handed on as the quote's time.
    EXPECT_FALSE(q.time);
    // A previous close of 0 is none too, not a day change of the whole price.
    eod.reply("GET", "/api/real-time/AAPL.US", 200, R"({"close":100,"previousClose":0,"timestamp":1709532000})");
    EXPECT_EQ(awaitTask(EOD::quote(QStringLiteral("AAPL"), kKey)).previousClose, 100);
}

TEST_F(EodTest, QuoteTakesNameAndTypeFromTheSymbolInformation) {
    // An entry holds currency, name, type and exchange, in that order. It is stored under the
    // app's own symbol VOD.L, while the request below goes out as VOD.LSE.
    SymbolInfo::remember(QStringLiteral("VOD.L"), {QString(), QStringLiteral("Vodafone"), QStringLiteral("ETF"), "LSE"});
    eodRealtime("VOD.LSE", "70");
    const Quote q = awaitTask(EOD::quote(QStringLiteral("VOD.L"), kKey));
    EXPECT_EQ(q.currency, "GBp");  // empty remembered currency: guessed
    EXPECT_EQ(q.name, "Vodafone");
    EXPECT_EQ(q.type, "ETF");
}

TEST_F(EodTest, AnswersWithoutANumericCloseAreUnsupported) {
    // Covers a placeholder text, a null, an answer that is no object and a decimal comma. "1,5"
    // must not be cut down to 1 or read as 15.
    for (const char* body : {R"({"code":"X.US","close":"NA"})", R"({"close":null})", "[]", R"({"close":"1,5"})"}) {
        eod.reply("GET", "/api/real-time/X.US", 200, body);
        EXPECT_EQ(caseOf([] { awaitTask(EOD::quote(QStringLiteral("X"), kKey)); }), MarketError::unsupported) << body;
    }
}

// Each entry of kStatuses pairs an HTTP status with the error it has to become, for a quote and
// for a search alike.
TEST_F(EodTest, StatusesAndErrorPages) {
    for (const auto& c : kStatuses) {
        eod.reply("GET", "/api/real-time/AAPL.US", c.status, R"({"message":"no"})");
        EXPECT_EQ(caseOf([] { awaitTask(EOD::quote(QStringLiteral("AAPL"), kKey)); }), c.expected) << c.status;
        // The body is HTML here, so the status must be judged before anything is parsed; parsing
        // first would turn each of these into a ParseError.
        eod.reply("GET", "/api/search/x", c.status, "<html><body>Error</body></html>", "text/html");
        EXPECT_EQ(caseOf([] { awaitTask(EOD::search(QStringLiteral("x"), kKey)); }), c.expected) << c.status;
    }
    // With status 200 the body is all there is to go by, so a page instead of JSON counts as
    // unreadable.
    eod.reply("GET", "/api/real-time/AAPL.US", 200, "<html><body>Maintenance</body></html>", "text/html");
    EXPECT_THROW(awaitTask(EOD::quote(QStringLiteral("AAPL"), kKey)), ParseError);
    // A server error is a failure whatever its body: no unknown listing, no
    // empty search.
    for (const char* body : {"<html>Bad gateway</html>", R"({"message":"Server Error"})", "[]"}) {
        // With status 200 the body "[]" would mean an unsupported listing for the quote and no
        // hits for the search. The 500 has to win over both readings.
        eod.reply("GET", "/api/real-time/AAPL.US", 500, body);
        EXPECT_TRUE(serverError([] { awaitTask(EOD::quote(QStringLiteral("AAPL"), kKey)); })) << body;
        eod.reply("GET", "/api/search/x", 500, body);
        EXPECT_TRUE(serverError([] { awaitTask(EOD::search(QStringLiteral("x"), kKey)); })) << body;
    }
}

// EODHD answers 402 with its own text once the day's requests are spent: a
// limit until midnight UTC on every request, not a listing outside the plan.
TEST_F(EodTest, ASpentDailyQuotaIsALimitUntilMidnight) {
    const std::string spent =
        "You exceeded your daily API requests limit. Please contact support@eodhistoricaldata.com";
    eod.reply("GET", "^/api/.*", 402, spent, "text/html");
    // One request of each kind: quote, search, intraday history and daily history. Intraday
    // matters most, since a refusal there can also mean that the chart is outside the plan.
    const std::function<void()> requests[] = {
        [] { awaitTask(EOD::quote(QStringLiteral("AAPL"), kKey)); },
        [] { awaitTask(EOD::search(QStringLiteral("apple"), kKey)); },
        [] { awaitTask(EOD::history(QStringLiteral("AAPL"), QStringLiteral("1d"), kKey)); },
        [] { awaitTask(EOD::history(QStringLiteral("AAPL"), QStringLiteral("1y"), kKey)); },
    };
    for (const auto& request : requests) {
        try {
            request();
            // Without this line a call that returns normally would skip every check in the handler
            // and the test would pass.
            ADD_FAILURE() << "no error";
        } catch (const MarketError& e) {
            EXPECT_EQ(e.kind(), MarketError::limit);
            // 15:00 UTC: nine hours to go.
            EXPECT_EQ(e.retryAfter(), std::chrono::seconds(9 * 3600));
            // The message is the general text for a limit; the service's own wording is not passed
            // on.
            EXPECT_EQ(e.message(), MarketError::message(MarketError::limit));
        }
    }
}

TEST_F(EodTest, FuturesOtherThanMetalsFailBeforeAnyRequest) {
    EXPECT_EQ(caseOf([] { awaitTask(EOD::quote(QStringLiteral("CL=F"), kKey)); }), MarketError::unsupported);
    EXPECT_EQ(caseOf([] { awaitTask(EOD::history(QStringLiteral("CL=F"), QStringLiteral("1y"), kKey)); }),
              MarketError::unsupported);
    // The symbol is refused while it is being mapped, so an unsupported future costs no request.
    EXPECT_EQ(eod.count(), 0u);
}

TEST_F(EodTest, IntradayRowsBecomePointsInAnswerOrder) {
    // The second row has no readable time and the fourth no close, so both are dropped. Ids count
    // the kept rows: the third row becomes point 1, not 2, with 1709561100 read as 14:05 UTC and
    // "12.5" as a number.
    eod.reply("GET", "/api/intraday/AAPL.US", 200,
              R"([{"timestamp":1709560800,"close":10},{"timestamp":"NA","close":11},
                  {"timestamp":1709561100,"close":"12.5"},{"timestamp":1709561400}])");
    const auto points = awaitTask(EOD::history(QStringLiteral("AAPL"), QStringLiteral("1d"), kKey));
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points[0].id, 0);
    EXPECT_EQ(points[1].id, 1);
    EXPECT_EQ(points[1].date, utc(2024, 3, 4, 14, 5));
    EXPECT_EQ(points[1].close, 12.5);
}

TEST_F(EodTest, TimeStampsOutsideTheCalendarAreMissing) {
    // 1e13 seconds lie more than 300,000 years ahead. Such a time must be treated as absent, not
    // as a very recent quote.
    eod.reply("GET", "/api/real-time/AAPL.US", 200, R"({"close":100,"timestamp":1e13})");
    const Quote q = awaitTask(EOD::quote(QStringLiteral("AAPL"), kKey));
    EXPECT_EQ(q.state, MarketState::open);  // as without a quote time

    // 1e300 does not fit a 64-bit integer, and converting it in C++ is undefined behaviour, so the
    // range has to be checked while the value is still a double. The fourth row alone survives and
    // takes id 0.
    eod.reply("GET", "/api/intraday/AAPL.US", 200,
              R"([{"timestamp":1e13,"close":1},{"timestamp":-1e13,"close":2},{"timestamp":1e300,"close":3},
                  {"timestamp":1709561100,"close":4}])");
    const auto points = awaitTask(EOD::history(QStringLiteral("AAPL"), QStringLiteral("1d"), kKey));
    ASSERT_EQ(points.size(), 1);
    EXPECT_EQ(points[0].id, 0);
    EXPECT_EQ(points[0].date, utc(2024, 3, 4, 14, 5));
}

// Only the plan's refusal (or an empty answer) makes the day's chart "not in
// the plan"; a failed request stays a failure and a spent limit a limit.
TEST_F(EodTest, OneDayWithoutIntradayDataIsNotInPlan) {
    // The quota text in the 402 case is shorter than the one used in the quota test, so
    // recognising it must not depend on the sentence that follows. An error object with status 200
    // is unreadable, whereas an empty list is a valid answer saying there is no intraday data.
    const struct {
        int status;
        const char* body;
        std::optional<MarketError::Case> expected;  // absent: a parse error
    } cases[] = {
        {200, "[]", MarketError::notInPlan},
        {403, R"({"message":"Only EOD data allowed"})", MarketError::notInPlan},
        {429, "{}", MarketError::limit},
        {401, R"({"message":"Unauthenticated"})", MarketError::invalidKey},
        {402, "You exceeded your daily API requests limit.", MarketError::limit},
        {200, R"({"error":"x"})", std::nullopt},
        {200, "<html>oops</html>", std::nullopt},
    };
    for (const auto& c : cases) {
        eod.reply("GET", "/api/intraday/AAPL.US", c.status, c.body);
        // One call serves both branches, since caseOf suits a MarketError while ParseError is
        // checked by its type.
        const auto asking = [] { awaitTask(EOD::history(QStringLiteral("AAPL"), QStringLiteral("1d"), kKey)); };
        if (c.expected)
            EXPECT_EQ(caseOf(asking), c.expected) << c.status << " " << c.body;
        else
            EXPECT_THROW(asking(), ParseError) << c.status << " " << c.body;
    }
    // A 500 must not be mistaken for the plan's refusal, or a passing outage would be shown as a
    // limit of the subscription.
    eod.reply("GET", "/api/intraday/AAPL.US", 500, "<html><body>Internal Server Error</body></html>");
    EXPECT_TRUE(serverError([] { awaitTask(EOD::history(QStringLiteral("AAPL"), QStringLiteral("1d"), kKey)); }));
}

TEST_F(EodTest, FiveDaysFallBackToDailyRowsFromEightDaysBack) {
    eod.reply("GET", "/api/eod/AAPL.US", 200, R"([{"date":"2024-02-26","close":1},{"date":"2024-02-27","close":2}])");
    // Both ways of having no intraday data lead to the second request: an empty list with 200 and
    // the plan's refusal with 403. For "1d" the same two answers are an error, because daily rows
    // cannot draw a single day.
    for (int status : {200, 403}) {
        // Drops the recorded requests but keeps the registered answers, so the indices below start
        // at 0 in both rounds and the daily rows are still served.
        eod.clear();
        eod.reply("GET", "/api/intraday/AAPL.US", status, "[]");
        const auto points = awaitTask(EOD::history(QStringLiteral("AAPL"), QStringLiteral("5d"), kKey));
        ASSERT_EQ(points.size(), 2) << status;
        const auto requests = eod.requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].param("interval"), "1h");
        EXPECT_EQ(requests[1].path, "/api/eod/AAPL.US");
        // 691200 seconds are eight days, and eight days before 2024-03-04 is 2024-02-25.
        EXPECT_EQ(requests[1].param("from"), "2024-02-25");
        EXPECT_EQ(requests[1].param("period"), "d");
    }
    // A rejected key would fail for daily rows as well, so it is reported at once and not covered
    // by the fallback.
    eod.reply("GET", "/api/intraday/AAPL.US", 401, "{}");
    EXPECT_EQ(caseOf([] { awaitTask(EOD::history(QStringLiteral("AAPL"), QStringLiteral("5d"), kKey)); }),
              MarketError::invalidKey);
}

TEST_F(EodTest, DailyRowsPreferAdjustedClosesAndSkipUnusableRows) {
    // Row by row: the adjusted 9 wins over 10; a null adjusted close falls back to 11; "NA" in
    // both drops the row; a date not in ISO form drops the row; without the adjusted field 13 is
    // taken. Three points remain, with ids 0 to 2.
    eod.reply("GET", "/api/eod/AAPL.US", 200,
              R"([{"date":"2024-01-02","adjusted_close":9,"close":10},
                  {"date":"2024-01-03","adjusted_close":null,"close":11},
                  {"date":"2024-01-04","adjusted_close":"NA","close":"NA"},
                  {"date":"04.01.2024","close":12},
                  {"date":"2024-01-05","close":13}])");
    const auto points = awaitTask(EOD::history(QStringLiteral("AAPL"), QStringLiteral("1y"), kKey));
    ASSERT_EQ(points.size(), 3);
    EXPECT_EQ(points[0].close, 9);
    EXPECT_EQ(points[1].close, 11);
    EXPECT_EQ(points[2].close, 13);
    EXPECT_EQ(points[2].id, 2);
    EXPECT_EQ(points[2].date, utc(2024, 1, 5));
    // An empty daily list is a valid answer with no points, unlike the empty intraday list for
    // "1d".
    eod.reply("GET", "/api/eod/AAPL.US", 200, "[]");
    EXPECT_TRUE(awaitTask(EOD::history(QStringLiteral("AAPL"), QStringLiteral("1y"), kKey)).isEmpty());
}

// The store's caches keep every opened listing's ten-year history: a date
// that carries a zone object of its own costs a heap block per row, several
// times the size of the point itself.
TEST_F(EodTest, HistoryDatesAreHeldInUtcWithoutAZoneObject) {
    // Daily rows carry date texts and intraday rows epoch seconds. The two are converted
    // separately, so both are registered and both ranges run below.
    eod.reply("GET", "/api/eod/AAPL.US", 200, R"([{"date":"2024-01-04","close":12},{"date":"2024-01-05","close":13}])");
    eod.reply("GET", "/api/intraday/AAPL.US", 200, R"([{"timestamp":1709560800,"close":10}])");
    for (const char* range : {"10y", "1d"}) {
        const auto points = awaitTask(EOD::history(QStringLiteral("AAPL"), QString::fromLatin1(range), kKey));
        ASSERT_FALSE(points.isEmpty()) << range;
        // Comparing two QDateTime values compares instants, so the equality checks in the other
        // tests would pass with a zone object too. The time spec has to be checked by itself.
        for (const PricePoint& p : points) EXPECT_EQ(p.date.timeSpec(), Qt::UTC) << range;
    }
}

TEST_F(EodTest, AnErrorBodyIsAFailureNotData) {
    const struct {
        int status;
        const char* body;
    } cases[] = {
        {500, R"({"error":"Internal Server Error"})"}, {500, R"({"message":"Server Error"})"},
        {200, R"({"errors":{"from":["invalid"]}})"},   {503, "{}"},
        {200, R"({"close":"NA"})"},                    {200, "[1,2]"},
    };
    // Unreadable, or a server error whatever its body.
    const auto failed = [](int status, const std::function<void()>& f) {
        if (status >= 500) return serverError(f);
        try {
            f();
        } catch (const ParseError&) {
            return true;
        } catch (...) {}
        return false;
    };
    for (const auto& c : cases) {
        eod.reply("GET", "/api/eod/AAPL.US", c.status, c.body);
        EXPECT_TRUE(failed(c.status, [] {
            awaitTask(EOD::history(QStringLiteral("AAPL"), QStringLiteral("1y"), kKey));
        })) << c.body;
    }
    // A service's error object is no answer about the listing: not unsupported.
    for (const auto& c : cases) {
        // Keeps the bodies that report an error; the search for "error" also finds "errors". The
        // others are left out because a body such as {"close":"NA"} is an unsupported listing for
        // a quote, not a failure.
        const std::string body = c.body;
        if (body.find("error") == std::string::npos && body.find("message") == std::string::npos) continue;
        eod.reply("GET", "/api/real-time/AAPL.US", c.status, c.body);
        EXPECT_TRUE(failed(c.status, [] { awaitTask(EOD::quote(QStringLiteral("AAPL"), kKey)); })) << c.body;
    }
}

TEST_F(EodTest, SearchMapsRowsAndRemembersThem) {
    // Eight rows give five hits. The bond, the row without a type and the row whose code is a
    // number are dropped, and VODX has no name, so its symbol stands in.
    eod.reply("GET", "/api/search/vod", 200, R"([
        {"Code":"VOD","Exchange":"LSE","Type":"Common Stock","Name":"Vodafone Group","Currency":"GBX"},
        {"Code":"VOD","Exchange":"US","Type":"Common Stock","Name":"Vodafone ADR","Currency":"USD"},
        {"Code":"VODB","Exchange":"LSE","Type":"Bond","Name":"Vodafone 2030","Currency":"GBX"},
        {"Code":"VODX","Exchange":"XETRA","Type":"Common Stock","Currency":"gbx"},
        {"Code":"VODZ","Exchange":"JSE","Type":"ETF","Name":"Vod ETF","Currency":"ZAC"},
        {"Code":"VODN","Exchange":"LSE","Name":"No type"},
        {"Code":7,"Exchange":"LSE","Type":"Common Stock"},
        {"Code":"GSPC","Exchange":"INDX","Type":"INDEX","Name":"S&P 500"}
    ])");
    const auto hits = awaitTask(EOD::search(QStringLiteral("vod"), kKey));
    const QList<SearchResult> expected{
        {"VOD.L", "Vodafone Group", "EQUITY", "LSE"},
        {"VOD", "Vodafone ADR", "EQUITY", "US"},
        {"VODX.DE", "VODX.DE", "EQUITY", "XETRA"},
        {"VODZ.JO", "Vod ETF", "ETF", "JSE"},
        {"^GSPC", "S&P 500", "INDEX", "INDX"},
    };
    EXPECT_EQ(hits, expected);
    // Pence arrive as GBX and are kept as GBp, the form that marks a hundredth of a pound. ZAC
    // becomes ZAc in the same way.
    EXPECT_EQ(SymbolInfo::get("VOD.L"), (SymbolInfo::Entry{"GBp", "Vodafone Group", "EQUITY", "LSE"}));
    // The mapping is case-sensitive: the lower-case code passes through unchanged.
    EXPECT_EQ(SymbolInfo::get("VODX.DE")->currency, "gbx");
    EXPECT_EQ(SymbolInfo::get("VODZ.JO")->currency, "ZAc");
    // A missing currency is stored as empty, which a later quote treats as unknown and replaces
    // with a guess.
    EXPECT_EQ(SymbolInfo::get("^GSPC")->currency, "");
    // Rows left out of the hits are not remembered either.
    EXPECT_FALSE(SymbolInfo::get("VODB.L"));

    // An error object, or a list of anything but rows, is no "nothing found".
    for (const char* body : {R"({"message":"Invalid request"})", R"({"error":"x"})", "[1,2]"}) {
        eod.reply("GET", "/api/search/vod", 200, body);
        EXPECT_THROW(awaitTask(EOD::search(QStringLiteral("vod"), kKey)), ParseError) << body;
    }
    eod.reply("GET", "/api/search/vod", 200, "[]");
    EXPECT_TRUE(awaitTask(EOD::search(QStringLiteral("vod"), kKey)).isEmpty());
}

// A service that ignores the limit: one write of the preferences for the
// whole answer, and a bounded number of new entries.
TEST_F(EodTest, ALargeSearchAnswerIsRememberedInOneWrite) {
    QJsonArray rows;
    for (int i = 0; i < 1000; ++i)
        rows.append(QJsonObject{{"Code", QString("S%1").arg(i)}, {"Exchange", "US"}, {"Type", "Common Stock"},
                                {"Name", QString("Stock %1").arg(i)}, {"Currency", "USD"}});
    eod.reply("GET", "/api/search/s", 200, QJsonDocument(rows).toJson(QJsonDocument::Compact).toStdString());
    // Writes out whatever is still pending, so that the counter difference below belongs to the
    // search alone.
    Prefs::shared().flush();
    const quint64 before = Prefs::shared().writes();
    const auto hits = awaitTask(EOD::search(QStringLiteral("s"), kKey));
    Prefs::shared().flush();
    EXPECT_EQ(Prefs::shared().writes() - before, 1u);
    // The cap applies to what is remembered, not to the hits: all 1000 are returned.
    EXPECT_EQ(hits.size(), 1000);
    EXPECT_EQ(SymbolInfo::get("S0"), (SymbolInfo::Entry{"USD", "Stock 0", "EQUITY", "US"}));
    // The first kMaxPerAnswer rows are kept, so the last remembered index is one below the limit
    // and the next one is missing.
    EXPECT_TRUE(SymbolInfo::get(QString("S%1").arg(SymbolInfo::kMaxPerAnswer - 1)));
    EXPECT_FALSE(SymbolInfo::get(QString("S%1").arg(SymbolInfo::kMaxPerAnswer)));
    // Reads through a second Prefs object on the same path, so the count comes from what was
    // stored and not from the shared object's memory.
    EXPECT_EQ(Prefs(Prefs::shared().path()).json("symbolInfo")->toObject().size(), SymbolInfo::kMaxPerAnswer);
}

TEST(MarketFrom, StartOfAProviderRequest) {
    FakeClock clock(utc(2024, 3, 4, 15));
    // The distances are whole days: 432000 s is 5, 691200 s is 8, 2764800 s is 32, 31622400 s is
    // 366 and 315619200 s is 3653. Each reaches back further than the range's name says.
    const struct {
        const char* range;
        qint64 back;
    } cases[] = {{"1d", 432000}, {"5d", 691200}, {"1mo", 2764800}, {"1y", 31622400}, {"10y", 315619200}};
    for (const auto& c : cases)
        EXPECT_EQ(Market::from(QString::fromLatin1(c.range)), clock.now().addSecs(-c.back)) << c.range;
    // Any range without a distance of its own, even an empty one, starts at the epoch and so asks
    // for too much rather than too little.
    for (const char* range : {"max", "3mo", "6mo", "", "2y"})
        EXPECT_EQ(Market::from(QString::fromLatin1(range)).toSecsSinceEpoch(), 0) << range;
}
