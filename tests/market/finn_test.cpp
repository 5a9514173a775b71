/*
 * Checks the Finn calls for quote, history, search and summary, and the symbol mapping they share,
 * against a scripted local service. Mapping comes first and may refuse a symbol before a request
 * exists; after that the HTTP status is judged, then the body. The same JSON can therefore mean an
 * empty result, an unsupported listing or a failure, depending on status and call. Dates in the
 * expectations count back from 1709564400, which is 2024-03-04 15:00 UTC.
 */
#include "market/finn.h"
#include "market_fixture.h"
#include "support/await.h"

namespace {
using FinnTest = MarketTest;
const QString kKey = QStringLiteral("k3y");
}  // namespace

TEST(FinnSym, MapsPairsAndRejectsIndicesAndFutures) {
    // Six letters before =X split into two currencies, in either case of letters. Three letters
    // are a currency priced against the dollar, so JPY=X becomes USD_JPY. Four letters fit neither
    // form and pass through unchanged.
    const struct {
        const char* symbol;
        const char* expected;
    } cases[] = {
        {"EURUSD=X", "OANDA:EUR_USD"}, {"eurusd=X", "OANDA:EUR_USD"}, {"JPY=X", "OANDA:USD_JPY"},
        {"ABCD=X", "ABCD=X"},          {"SAP.DE", "SAP.DE"},          {"BTC-USD", "BTC-USD"},
    };
    for (const auto& c : cases) EXPECT_EQ(Finn::sym(QString::fromLatin1(c.symbol)), c.expected) << c.symbol;
    // 000001.SS carries neither a leading ^ nor a trailing =F, so looking for those marks alone
    // would let it through.
    for (const char* s : {"^GDAXI", "^GSPC", "000001.SS", "GC=F", "CL=F"})
        EXPECT_EQ(caseOf([s] { Finn::sym(QString::fromLatin1(s)); }), MarketError::unsupported) << s;
}

TEST_F(FinnTest, EachOperationAsksItsAddressWithTheKeyLast) {
    finnQuote("12.5");
    // Arrays that are present but empty are a valid answer, so the history call below completes
    // without an error.
    finn.reply("GET", "/api/v1/stock/candle", 200, R"({"c":[],"t":[],"s":"ok"})");
    finn.reply("GET", "/api/v1/search", 200, R"({"count":0,"result":[]})");

    // Unencoded, this key would add a second token parameter to the request.
    awaitTask(Finn::quote(QStringLiteral("EURUSD=X"), QStringLiteral("a&token=b")));
    awaitTask(Finn::history(QStringLiteral("AAPL"), QStringLiteral("1d"), kKey));
    awaitTask(Finn::search(QStringLiteral("a/../x y&z"), kKey));

    const auto r = finn.requests();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].target, "/api/v1/quote?symbol=OANDA%3AEUR_USD&token=a%26token%3Db");
    // The end is the clock's present, 1709564400, and the start lies 432000 seconds before it.
    EXPECT_EQ(r[1].target, "/api/v1/stock/candle?symbol=AAPL&resolution=5&from=1709132400&to=1709564400&token=k3y");
    EXPECT_EQ(r[2].target, "/api/v1/search?q=a%2F..%2Fx%20y%26z&token=k3y");
    // Decoding gives back exactly what was typed, so the encoded target above has lost nothing.
    EXPECT_EQ(r[2].param("q"), "a/../x y&z");
}

TEST_F(FinnTest, UnmappableSymbolsAskNothing) {
    for (const char* s : {"^GDAXI", "000001.SS", "GC=F"}) {
        EXPECT_EQ(caseOf([s] { awaitTask(Finn::quote(QString::fromLatin1(s), kKey)); }), MarketError::unsupported);
        EXPECT_EQ(caseOf([s] { awaitTask(Finn::history(QString::fromLatin1(s), QStringLiteral("1y"), kKey)); }),
                  MarketError::unsupported);
        EXPECT_EQ(caseOf([s] { awaitTask(Finn::summary(QString::fromLatin1(s), kKey)); }), MarketError::unsupported);
    }
    // The refusal comes from the symbol mapping, so none of the nine calls reaches the network.
    EXPECT_EQ(finn.count(), 0u);
}

TEST_F(FinnTest, QuoteNeedsAPositivePrice) {
    // An absent price means the call must fail as unsupported, and previousClose is then not
    // looked at. A missing "pc" or one of 0 falls back to the price, so 12.5 gives 12.5 and no day
    // change; "12" as text counts as 12.
    const struct {
        const char* body;
        std::optional<double> price;
        double previousClose;
    } cases[] = {
        {R"({"c":12.5,"t":1709564400})", 12.5, 12.5},
        {R"({"c":"12.5","pc":"12"})", 12.5, 12},
        {R"({"c":12.5,"d":null,"dp":null,"pc":0,"t":1709564400})", 12.5, 12.5},  // 0: no previous close
        {R"({"c":0,"d":null,"pc":0,"t":0})", std::nullopt, 0},  // Finnhub's answer for an unknown symbol
        {R"({"c":-1})", std::nullopt, 0},
        {"[1]", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        finn.reply("GET", "/api/v1/quote", 200, c.body);
        if (c.price) {
            const Quote q = awaitTask(Finn::quote(QStringLiteral("AAPL"), kKey));
            EXPECT_EQ(q.price, *c.price) << c.body;
            EXPECT_EQ(q.previousClose, c.previousClose) << c.body;
            // Holds even for the bodies that carry a time in "t": it is not passed on as the
            // quote's time.
            EXPECT_FALSE(q.time);
        } else {
            EXPECT_EQ(caseOf([] { awaitTask(Finn::quote(QStringLiteral("AAPL"), kKey)); }), MarketError::unsupported) << c.body;
        }
    }
}

TEST_F(FinnTest, StatusesAndErrorPages) {
    for (const auto& c : kStatuses) {
        // The text speaks of access whatever the status is, so the expected case can only come
        // from the status.
        finn.reply("GET", "/api/v1/quote", c.status, R"({"error":"You don't have access to this resource."})");
        EXPECT_EQ(caseOf([] { awaitTask(Finn::quote(QStringLiteral("SAP.DE"), kKey)); }), c.expected) << c.status;
        // An HTML body checks that the status is also judged before any parsing.
        finn.reply("GET", "/api/v1/stock/candle", c.status, "<html>error</html>", "text/html");
        EXPECT_EQ(caseOf([] { awaitTask(Finn::history(QStringLiteral("SAP.DE"), QStringLiteral("1y"), kKey)); }), c.expected)
            << c.status;
    }
    finn.reply("GET", "/api/v1/quote", 502, "<html><h1>502 Bad Gateway</h1></html>", "text/html");
    EXPECT_TRUE(serverError([] { awaitTask(Finn::quote(QStringLiteral("AAPL"), kKey)); }));
}

// A server error says nothing about the listing or the query, whatever its
// body: a problem object, an empty one, Finnhub's own error object.
TEST_F(FinnTest, AServerErrorIsAFailureWhateverItsBody) {
    // The last two bodies are ordinary answers when the status is 200: an unknown symbol and a
    // search without hits. Under 503 they must not be taken for either.
    for (const char* body :
         {R"({"type":"about:blank","title":"Service Unavailable","status":503,"detail":"down"})", "{}",
          R"({"error":"Internal error"})", R"({"c":0,"pc":0,"t":0})", R"({"count":0,"result":[]})"}) {
        // The pattern covers the paths of all four calls, so one registration per body is enough.
        finn.reply("GET", "^/api/v1/.*", 503, body, "application/problem+json");
        EXPECT_TRUE(serverError([] { awaitTask(Finn::quote(QStringLiteral("AAPL"), kKey)); })) << body;
        EXPECT_TRUE(serverError([] { awaitTask(Finn::search(QStringLiteral("apple"), kKey)); })) << body;
        EXPECT_TRUE(serverError([] { awaitTask(Finn::summary(QStringLiteral("AAPL"), kKey)); })) << body;
        EXPECT_TRUE(serverError([] { awaitTask(Finn::history(QStringLiteral("AAPL"), QStringLiteral("1y"), kKey)); }))
            << body;
    }
}

TEST_F(FinnTest, AnErrorObjectIsAFailureNotAnAnswer) {
    // Read as a quote, this object merely lacks a price and would look like an unknown symbol. The
    // "error" member has to be noticed before the price is.
    finn.reply("GET", "/api/v1/quote", 200, R"({"error":"Internal error"})");
    EXPECT_THROW(awaitTask(Finn::quote(QStringLiteral("AAPL"), kKey)), ParseError);
    EXPECT_THROW(awaitTask(Finn::summary(QStringLiteral("AAPL"), kKey)), ParseError);
    finn.reply("GET", "/api/v1/stock/candle", 200, R"({"error":"Internal error"})");
    EXPECT_THROW(awaitTask(Finn::history(QStringLiteral("AAPL"), QStringLiteral("1y"), kKey)), ParseError);
    // An answer that only says there is nothing stays what it was.
    finn.reply("GET", "/api/v1/stock/candle", 200, R"({"s":"no_data"})");
    EXPECT_EQ(caseOf([] { awaitTask(Finn::history(QStringLiteral("AAPL"), QStringLiteral("1y"), kKey)); }),
              MarketError::notInPlan);
}

TEST_F(FinnTest, TimeStampsOutsideTheCalendarAreMissing) {
    // Only the middle time is usable. The close of 2 shows that a bad time removes its own pair:
    // dropping times before pairing would have matched it with 1. The id is still 0.
    finn.reply("GET", "/api/v1/stock/candle", 200, R"({"c":[1,2,3],"t":[1e13,1709546400,-9e15],"s":"ok"})");
    const auto points = awaitTask(Finn::history(QStringLiteral("AAPL"), QStringLiteral("1mo"), kKey));
    ASSERT_EQ(points.size(), 1);
    EXPECT_EQ(points[0].id, 0);
    EXPECT_EQ(points[0].close, 2);

    finn.reply("GET", "/api/v1/quote", 200, R"({"c":12.5})");
    // The state of a quote without a time serves as the yardstick, so the comparison holds
    // whatever the venue's hours say at the fixture's clock.
    const MarketState without = awaitTask(Finn::quote(QStringLiteral("AAPL"), kKey)).state;
    finn.reply("GET", "/api/v1/quote", 200, R"({"c":12.5,"t":1e14})");
    EXPECT_EQ(awaitTask(Finn::quote(QStringLiteral("AAPL"), kKey)).state, without);
}

TEST_F(FinnTest, CandlesPairByPosition) {
    // Two closes meet three times, and the surplus time is ignored. The second pair is 2.5 at
    // 1709550000, which is 11:00 UTC.
    finn.reply("GET", "/api/v1/stock/candle", 200,
               R"({"c":[1.5,2.5],"t":[1709546400,1709550000,1709553600],"o":[1,2],"s":"ok"})");
    const auto points = awaitTask(Finn::history(QStringLiteral("AAPL"), QStringLiteral("1mo"), kKey));
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points[1].id, 1);
    EXPECT_EQ(points[1].close, 2.5);
    EXPECT_EQ(points[1].date, utc(2024, 3, 4, 11));
    EXPECT_EQ(finn.requests().at(0).param("resolution"), "D");

    // No arrays at all, a missing time array, a close that is no number and an answer that is no
    // object: in each of them the candle arrays cannot be read as a whole, and the chart counts as
    // outside the plan.
    for (const char* body : {R"({"s":"no_data"})", R"({"c":[1],"s":"ok"})", R"({"c":[1,"x"],"t":[1,2]})", "[]"}) {
        finn.reply("GET", "/api/v1/stock/candle", 200, body);
        EXPECT_EQ(caseOf([] { awaitTask(Finn::history(QStringLiteral("AAPL"), QStringLiteral("1y"), kKey)); }),
                  MarketError::notInPlan)
            << body;
    }
    // Both arrays are present here, so their being empty is a result and not a refusal.
    finn.reply("GET", "/api/v1/stock/candle", 200, R"({"c":[],"t":[],"s":"ok"})");
    EXPECT_TRUE(awaitTask(Finn::history(QStringLiteral("AAPL"), QStringLiteral("1y"), kKey)).isEmpty());
}

TEST_F(FinnTest, ResolutionAndStartByRange) {
    finn.reply("GET", "/api/v1/stock/candle", 200, R"({"c":[],"t":[]})");
    // The starts are 5, 8, 32, 366 and 3653 days before 1709564400; for "5d" that is 1709564400 -
    // 691200 = 1708873200. "max" starts at 0 and takes monthly candles to cover it.
    const struct {
        const char* range;
        const char* resolution;
        const char* from;
    } cases[] = {{"1d", "5", "1709132400"},  {"5d", "60", "1708873200"}, {"1mo", "D", "1706799600"},
                 {"1y", "D", "1677942000"},  {"10y", "D", "1393945200"}, {"max", "M", "0"}};
    for (const auto& c : cases) {
        // Forgets the previous range's request, so that index 0 is this range's own; the
        // registered answer stays.
        finn.clear();
        awaitTask(Finn::history(QStringLiteral("AAPL"), QString::fromLatin1(c.range), kKey));
        const auto r = finn.requests().at(0);
        EXPECT_EQ(r.param("resolution"), c.resolution) << c.range;
        EXPECT_EQ(r.param("from"), c.from) << c.range;
        EXPECT_EQ(r.param("to"), "1709564400") << c.range;
    }
}

TEST_F(FinnTest, SearchMapsTheFirstFifteenRows) {
    QString rows;
    for (int i = 0; i < 20; ++i) {
        // All three warrants sit among the first fifteen rows, so the cut to fifteen comes first
        // and the filter second: 15 - 3 = 12 hits, ending at S14. Filtering first would give
        // fifteen hits ending at S17.
        const char* type = (i == 2 || i == 5 || i == 9) ? "Warrant" : "Common Stock";
        // The first arg() fills both places marked %1, the second fills %2.
        rows += QStringLiteral(R"({"symbol":"S%1","type":"%2","description":"NAME %1"},)").arg(i).arg(type);
    }
    // JSON allows no comma after the last element.
    rows.chop(1);
    finn.reply("GET", "/api/v1/search", 200, QStringLiteral(R"({"count":20,"result":[%1]})").arg(rows).toStdString());
    const auto hits = awaitTask(Finn::search(QStringLiteral("s"), kKey));
    ASSERT_EQ(hits.size(), 12);
    EXPECT_EQ(hits.last().symbol, "S14");
}

TEST_F(FinnTest, SearchNamesExchangesAndRemembersHits) {
    // The rows below carry no currency, so the remembered EUR must survive while name, type and
    // exchange are replaced.
    SymbolInfo::remember(QStringLiteral("SAP.DE"), {"EUR", "SAP", "EQUITY", "XETRA"});
    finn.reply("GET", "/api/v1/search", 200, R"({"count":6,"result":[
        {"symbol":"AAPL","type":"Common Stock","description":"APPLE INC","displaySymbol":"AAPL"},
        {"symbol":"BRK.B","type":"Common Stock","description":"BERKSHIRE HATHAWAY INC-CL B"},
        {"symbol":"SAP.DE","type":"Common Stock","description":"SAP SE"},
        {"symbol":"SPY","type":"ETP","description":"SPDR S&P 500 ETF TRUST"},
        {"symbol":"XYZ.","type":"ADR"},
        {"symbol":"NOTYPE","description":"NO TYPE"}
    ]})");
    const auto hits = awaitTask(Finn::search(QStringLiteral("a"), kKey));
    // The exchange is whatever follows the dot: "B" for BRK.B, nothing for "XYZ.", and US when
    // there is no dot. Names in capitals are recased at spaces only, hence "Inc-cl" and "S&p". A
    // row without a type is dropped, and one without a description shows its symbol.
    const QList<SearchResult> expected{
        {"AAPL", "Apple Inc", "EQUITY", "US"},
        {"BRK.B", "Berkshire Hathaway Inc-cl B", "EQUITY", "B"},
        {"SAP.DE", "Sap Se", "EQUITY", "DE"},
        {"SPY", "Spdr S&p 500 Etf Trust", "ETF", "US"},
        {"XYZ.", "XYZ.", "EQUITY", ""},
    };
    EXPECT_EQ(hits, expected);
    EXPECT_EQ(SymbolInfo::get("SAP.DE"), (SymbolInfo::Entry{"EUR", "Sap Se", "EQUITY", "DE"}));
    // Nothing was known about AAPL, so its currency stays empty instead of being guessed at this
    // point.
    EXPECT_EQ(SymbolInfo::get("AAPL"), (SymbolInfo::Entry{"", "Apple Inc", "EQUITY", "US"}));

    // A result that is no list of rows counts as nothing found, where the EOD search throws a
    // ParseError for a list such as [1,2].
    for (const char* body : {R"({"result":"none"})", R"({"result":[1,2]})", "[]"}) {
        finn.reply("GET", "/api/v1/search", 200, body);
        EXPECT_TRUE(awaitTask(Finn::search(QStringLiteral("a"), kKey)).isEmpty()) << body;
    }
}
