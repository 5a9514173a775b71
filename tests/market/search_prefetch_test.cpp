/*
 * Tests how Market's search, lookup, prefetch and key test choose among their sources, and what
 * reaches the caller when a source fails. A test prepares canned HTTP replies or replaces
 * functions in fakes, follows each change to fakes with install(), picks the provider and key,
 * then awaits the task. It judges the outcome by the returned values or the error thrown, by the
 * calls and requests recorded, and by Market::issue, the shared state behind the banner. The
 * KeylessSearch tests run the OpenFIGI and CoinGecko clients against local services, while the
 * routing tests replace those two searches with functions.
 */
#include <optional>

#include "market_fixture.h"
#include "sources/figi.h"
#include "sources/gecko.h"
#include "support/as_task.h"
#include "support/await.h"
#include "support/fake_eodhd.h"
#include "support/point_at.h"
#include "support/web_pages.h"

namespace Market {
// GoogleTest finds this overload by argument-dependent lookup, so it has to stand in the namespace
// of KeyTest; elsewhere a failed comparison would not use it.
void PrintTo(const KeyTest& t, std::ostream* os) {
    *os << (t.reached ? "reached" : "not reached");
    if (t.error) *os << ", " << t.error->message().toStdString();
}
}  // namespace Market

namespace {
using SearchRouting = MarketTest;
using Prefetch = MarketTest;
using KeyTest = MarketTest;

// The symbol doubles as the name, which is enough where a test compares whole results.
SearchResult hit(const char* symbol, const char* exchange) { return {symbol, symbol, "EQUITY", exchange}; }
}  // namespace

TEST_F(SearchRouting, EodhdWithItsKeyIsTheOnlySource) {
    key("eodhd", "k");
    // The reply's exchange turns into a symbol suffix, SAP on XETRA becoming SAP.DE, and "Common
    // Stock" becomes EQUITY.
    eod.reply("GET", "/api/search/sap", 200, R"([{"Code":"SAP","Exchange":"XETRA","Type":"Common Stock","Name":"SAP SE"}])");
    EXPECT_EQ(awaitTask(Market::search(QStringLiteral("sap"))), (QList<SearchResult>{{"SAP.DE", "SAP SE", "EQUITY", "XETRA"}}));
    eod.reply("GET", "/api/search/sap", 429, "{}");
    // A used-up limit is thrown instead of falling back to another source. The empty call log
    // checked next covers both searches, the successful one and the failed one.
    EXPECT_EQ(caseOf([] { awaitTask(Market::search(QStringLiteral("sap"))); }), MarketError::limit);
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(SearchRouting, OpenFigiThenFinnhubThenCoinGecko) {
    // The description comes back in title case, "ABC CORP" as "Abc Corp", and the hit is given US
    // as its exchange.
    finn.reply("GET", "/api/v1/search", 200,
               R"({"count":1,"result":[{"symbol":"ABC","type":"Common Stock","description":"ABC CORP"}]})");
    fakes.geckoSearch = asTask([this](const QString& q) {
        asked("geckoSearch", q);
        return QList<SearchResult>{{"ABC-USD", "Abc coin", "CRYPTOCURRENCY", "CoinGecko"}};
    });
    install();
    const SearchResult coin{"ABC-USD", "Abc coin", "CRYPTOCURRENCY", "CoinGecko"};
    const SearchResult finnhub{"ABC", "Abc Corp", "EQUITY", "US"};

    provider("finnhub");
    EXPECT_EQ(awaitTask(Market::search(QStringLiteral("abc"))), (QList<SearchResult>{coin}));  // no key: no Finnhub
    EXPECT_EQ(finn.count(), 0u);

    key("finnhub", "k");
    // With a key Finnhub is asked as well, and its hits are listed before CoinGecko's.
    EXPECT_EQ(awaitTask(Market::search(QStringLiteral("abc"))), (QList<SearchResult>{finnhub, coin}));

    finn.reply("GET", "/api/v1/search", 401, "{}");
    // The rejected key costs just Finnhub's hits: search does not throw, because CoinGecko still
    // has one to show.
    EXPECT_EQ(awaitTask(Market::search(QStringLiteral("abc"))), (QList<SearchResult>{coin}));

    // A hit from OpenFIGI makes Finnhub unnecessary, so it must not be asked although its key is
    // still set. CoinGecko's coin is added all the same.
    fakes.figiSearch = asTask([](const QString&) { return QList<SearchResult>{hit("ABC.DE", "XETRA")}; });
    install();
    // The searches above have already reached Finnhub; without clearing them the count of zero
    // below could not hold.
    finn.clear();
    EXPECT_EQ(awaitTask(Market::search(QStringLiteral("DE000ABC0001"))), (QList<SearchResult>{hit("ABC.DE", "XETRA"), coin}));
    EXPECT_EQ(finn.count(), 0u);
}

// The import's search: a failure of the identifier sources that left no hit
// is thrown, where the panel's search lists what the others found.
TEST_F(SearchRouting, TheLookupThrowsWhatLeftItWithoutHits) {
    const SearchResult coin{"ABC-USD", "Abc coin", "CRYPTOCURRENCY", "CoinGecko"};
    fakes.geckoSearch = asTask([coin](const QString&) { return QList<SearchResult>{coin}; });
    fakes.figiSearch = asTask([](const QString&) -> QList<SearchResult> { throw MarketError(MarketError::limit); });
    install();
    provider("finnhub");
    key("finnhub", "k");
    finn.reply("GET", "/api/v1/search", 429,
               R"({"error":"API limit reached. Please try again later. Remaining Limit: 0"})");
    // The same failures are read in two ways. Search settles for CoinGecko's coin, while lookup
    // throws, since neither OpenFIGI nor Finnhub answered and a coin does not make up for that.
    EXPECT_EQ(awaitTask(Market::search(QStringLiteral("abc"))), (QList<SearchResult>{coin}));
    EXPECT_EQ(caseOf([] { awaitTask(Market::lookup(QStringLiteral("abc"))); }), MarketError::limit);

    // Finnhub answers: what it found stands, OpenFIGI's failure aside.
    finn.reply("GET", "/api/v1/search", 200,
               R"({"count":1,"result":[{"symbol":"ABC","type":"Common Stock","description":"ABC CORP"}]})");
    EXPECT_EQ(awaitTask(Market::lookup(QStringLiteral("abc"))),
              (QList<SearchResult>{{"ABC", "Abc Corp", "EQUITY", "US"}, coin}));
    // An empty answer of every source is an answer.
    fakes.figiSearch = asTask([](const QString&) { return QList<SearchResult>(); });
    install();
    finn.reply("GET", "/api/v1/search", 200, R"({"count":0,"result":[]})");
    // OpenFIGI now returns an empty list where it threw before. That difference alone lets lookup
    // return the coin instead of an error.
    EXPECT_EQ(awaitTask(Market::lookup(QStringLiteral("abc"))), (QList<SearchResult>{coin}));

    // Finnhub's server error, whatever its body, is no "nothing found".
    finn.reply("GET", "/api/v1/search", 503, R"({"type":"about:blank","title":"Service Unavailable","status":503})",
               "application/problem+json");
    // The coin is still on offer here and OpenFIGI still answers with nothing, so it is Finnhub's
    // failure that lookup passes on, as a TransportError and not a MarketError.
    EXPECT_THROW(awaitTask(Market::lookup(QStringLiteral("abc"))), TransportError);
    // Nor is CoinGecko's, where the others found nothing.
    finn.reply("GET", "/api/v1/search", 200, R"({"count":0,"result":[]})");
    fakes.geckoSearch =
        asTask([](const QString&) -> QList<SearchResult> { throw TransportError(TransportError::server, "HTTP 503"); });
    install();
    EXPECT_THROW(awaitTask(Market::lookup(QStringLiteral("abc"))), TransportError);
    // Search throws too this time: unlike the first case of this test, no source has a hit that
    // could stand beside the failure.
    EXPECT_THROW(awaitTask(Market::search(QStringLiteral("abc"))), TransportError);
}

namespace {
// One way a service fails: refusing the connection (status 0) or answering
// with a server error and this body.
struct Failing {
    int status;
    const char* body;
    const char* type;
};
// Other tests pick entries by position: 0 is the refused connection, 1 the JSON server error and 2
// the HTML one. Reordering them would silently change what those cases check, so new ways belong
// at the end.
constexpr Failing kFailing[] = {
    {0, "", ""},
    {500, R"({"error":"Internal Server Error"})", "application/json"},
    {502, "<html><head><title>502 Bad Gateway</title></head><body><h1>502 Bad Gateway</h1></body></html>", "text/html"},
};

// OpenFIGI and CoinGecko as their own clients reach them, on 127.0.0.1.
class KeylessSearch : public MarketTest {
protected:
    KeylessSearch() {
        // The caches outlive a single test. An answer kept from an earlier one could satisfy a
        // search without any request, and the reply prepared here would never be used.
        FIGI::clearCache();
        Gecko::clearCaches();
        // With no replacement function set, the search goes through the services' own clients. The
        // members below are built before this body runs, so the addresses already point at the
        // local services.
        fakes.figiSearch = nullptr;
        fakes.geckoSearch = nullptr;
        install();
        provider("finnhub");
        key("finnhub", "k");
    }
    // OpenFIGI, CoinGecko and Finnhub fail as told (status 0: the connection
    // refused), or (null) answer: CoinGecko with one coin, or none where
    // `coinFound` is false, the others with nothing found.
    void answer(const Failing* figiWay, const Failing* geckoWay, const Failing* finnWay, bool coinFound = true) {
        // Sets up one service for the next search. The redirect left by an earlier call is dropped
        // first, which relies on PointAt restoring the variable when it is destroyed; otherwise a
        // service refused in one case would stay unreachable in the following ones.
        const auto serve = [](FakeService& service, std::optional<PointAt>& nowhere, const char* variable,
                              const char* method, const char* path, const Failing* way, const char* answered) {
            nowhere.reset();
            // Status 0 cannot be sent as a reply, so the client is pointed at an address that
            // refuses it. The service keeps its former reply, which goes unused until the redirect
            // is dropped.
            if (way && !way->status)
                nowhere.emplace(variable, "http://127.0.0.1:9");
            else if (way)
                service.reply(method, path, way->status, way->body, way->type);
            else
                service.reply(method, path, 200, answered);
        };
        serve(figi, figiNowhere, "VENDANE_OPENFIGI_URL", "POST", "/v3/search", figiWay, R"({"data":[]})");
        serve(
            gecko, geckoNowhere, "VENDANE_COINGECKO_URL", "GET", "/api/v3/search", geckoWay,
            coinFound
                ? R"({"coins":[{"id":"amazon-token","name":"Amazon Token","symbol":"amzt","market_cap_rank":900}],"exchanges":[],"icos":[],"categories":[],"nfts":[]})"
                : R"({"coins":[],"exchanges":[],"icos":[],"categories":[],"nfts":[]})");
        serve(finn, finnNowhere, "VENDANE_FINNHUB_URL", "GET", "/api/v1/search", finnWay, R"({"count":0,"result":[]})");
    }

    // The services have to be declared before the PointAt members, whose initialisers ask them for
    // their URL.
    FakeService figi;
    FakeService gecko;
    PointAt figiAt{"VENDANE_OPENFIGI_URL", figi.url()};
    PointAt geckoAt{"VENDANE_COINGECKO_URL", gecko.url()};
    // Declared last and so destroyed first: a redirect is undone before the PointAt beneath it,
    // and both before the services stop.
    std::optional<PointAt> figiNowhere, geckoNowhere, finnNowhere;
};
}  // namespace

TEST_F(KeylessSearch, TheRealKeylessSourcesOverTheWire) {
    figi.reply("POST", "/v3/search", 200, R"({"data":[]})");
    gecko.reply(
        "GET", "/api/v3/search", 200,
        R"({"coins":[{"id":"zeta-token","name":"Zeta","symbol":"zeta","market_cap_rank":900}],"exchanges":[],"icos":[],"categories":[],"nfts":[]})");
    finn.reply(
        "GET", "/api/v1/search", 200,
        R"({"count":1,"result":[{"symbol":"ZETA","type":"Common Stock","description":"ZETA GLOBAL HOLDINGS CORP-A"}]})");

    // CoinGecko's lower-case symbol zeta becomes ZETA-USD. In Finnhub's name the letter after the
    // hyphen is lowered too, so "CORP-A" ends as "Corp-a".
    EXPECT_EQ(awaitTask(Market::search(QStringLiteral("zeta"))),
              (QList<SearchResult>{{"ZETA", "Zeta Global Holdings Corp-a", "EQUITY", "US"},
                                   {"ZETA-USD", "Zeta", "CRYPTOCURRENCY", "CoinGecko"}}));
    // OpenFIGI's empty answer still counts as one request: it was asked first and found nothing,
    // which is why Finnhub was asked at all. The term reaches each service under its own parameter
    // name.
    EXPECT_EQ(figi.count(), 1u);
    EXPECT_EQ(gecko.requests().at(0).param("query"), "zeta");
    EXPECT_EQ(finn.requests().at(0).param("q"), "zeta");
}

// A search that no source answered is a failure, never "nothing found".
TEST_F(KeylessSearch, NoSourceAnsweringIsAFailure) {
    const auto amazon = [] { return awaitTask(Market::search(QStringLiteral("amazon"))); };
    for (const Failing& way : kFailing) {
        SCOPED_TRACE(way.status);
        answer(&way, &way, &way);
        EXPECT_ANY_THROW(amazon());
        drop("finnhub");  // OpenFIGI and CoinGecko alone
        EXPECT_ANY_THROW(amazon());
        // The key goes back so that the next way of failing again starts with Finnhub among the
        // sources.
        key("finnhub", "k");
    }
    answer(nullptr, nullptr, nullptr);
    // The same term was searched during each failure above. Finding the coin now shows that none
    // of those failures was kept as an empty answer.
    EXPECT_EQ(amazon(), (QList<SearchResult>{{"AMZT-USD", "Amazon Token", "CRYPTOCURRENCY", "CoinGecko"}}));
}

// "Nothing found" holds only where every source asked answered: a source that
// failed while the others found nothing fails the search, the import's
// lookup as well; hits of the sources that answered stand beside failures.
TEST_F(KeylessSearch, NothingFoundOnlyWhereEverySourceAnswered) {
    const Failing* refused = &kFailing[0];
    const Failing limit{429, R"({"error":"API limit reached. Please try again later. Remaining Limit: 0"})",
                        "application/json"};
    // Status 200 alone does not make an answer: an error object in the body has to fail the search
    // as well.
    const Failing errorObject{200, R"({"error":"Service temporarily unavailable"})", "application/json"};
    // The body breaks off inside a string, so it cannot be parsed and must not pass for an empty
    // result.
    const Failing unreadable{200, R"({"data":[{"ticker":"AMZN","exch)", "application/json"};
    const SearchResult coin{"AMZT-USD", "Amazon Token", "CRYPTOCURRENCY", "CoinGecko"};
    // An empty list is a successful search without hits. In the table it is std::nullopt, not this
    // value, that marks a search expected to fail.
    const QList<SearchResult> none;
    const struct {
        const char* name;
        const Failing* figi;
        const Failing* gecko;
        bool coinFound;
        bool finnhubKey;
        const Failing* finn;
        std::optional<QList<SearchResult>> found;  // none: the search fails
    } cases[] = {
        {"OpenFIGI limited", &limit, nullptr, false, false, nullptr, std::nullopt},
        {"OpenFIGI refused", refused, nullptr, false, false, nullptr, std::nullopt},
        {"OpenFIGI unreadable", &unreadable, nullptr, false, false, nullptr, std::nullopt},
        {"OpenFIGI and Finnhub limited", &limit, nullptr, false, true, &limit, std::nullopt},
        {"OpenFIGI and Finnhub refused", refused, nullptr, false, true, refused, std::nullopt},
        {"OpenFIGI limited, Finnhub found nothing", &limit, nullptr, false, true, nullptr, std::nullopt},
        {"Finnhub limited", nullptr, nullptr, false, true, &limit, std::nullopt},
        {"Finnhub refused", nullptr, nullptr, false, true, refused, std::nullopt},
        {"Finnhub server error", nullptr, nullptr, false, true, &kFailing[1], std::nullopt},
        {"Finnhub error object", nullptr, nullptr, false, true, &errorObject, std::nullopt},
        {"CoinGecko down", nullptr, &kFailing[2], false, true, nullptr, std::nullopt},
        {"coin beside OpenFIGI limited", &limit, nullptr, true, false, nullptr, QList<SearchResult>{coin}},
        {"coin beside both refused", refused, nullptr, true, true, refused, QList<SearchResult>{coin}},
        {"all answered, nothing found", nullptr, nullptr, false, true, nullptr, none},
        {"both answered, nothing found", nullptr, nullptr, false, false, nullptr, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Key and replies carry over from one case to the next, so each case sets or drops the key
        // itself.
        if (c.finnhubKey)
            key("finnhub", "k");
        else
            drop("finnhub");
        answer(c.figi, c.gecko, c.finn, c.coinFound);
        if (c.found) {
            // Only search is checked where hits are expected, because lookup may differ there:
            // with both OpenFIGI and Finnhub failing it throws although a coin was found.
            EXPECT_EQ(awaitTask(Market::search(QStringLiteral("amazon"))), *c.found);
        } else {
            EXPECT_ANY_THROW(awaitTask(Market::search(QStringLiteral("amazon"))));
            EXPECT_ANY_THROW(awaitTask(Market::lookup(QStringLiteral("amazon"))));
        }
    }
}

// Hits beside a source that failed name the instrument types that source
// could have found; a search every source answered names none.
TEST_F(KeylessSearch, HitsBesideAFailedSourceNameTheTypesItCouldHaveFound) {
    const Failing* refused = &kFailing[0];
    const Failing limit{429, R"({"error":"Too many requests"})", "application/json"};
    const SearchResult coin{"AMZT-USD", "Amazon Token", "CRYPTOCURRENCY", "CoinGecko"};
    const SearchResult amazon{"AMZN", "Amazon.com Inc", "EQUITY", "US"};
    // Expected when OpenFIGI fails, even if Finnhub answers: in the "OpenFIGI limited" case AMZN
    // is found, yet these types are still reported as not fully searched.
    const QSet<QString> shares{"EQUITY", "ETF", "MUTUALFUND"};
    // This set already contains the three share types, so it also serves as the union when
    // OpenFIGI and Finnhub both fail. CRYPTOCURRENCY belongs to it although CoinGecko answered in
    // that case.
    const QSet<QString> finnhub{"EQUITY", "ETF", "MUTUALFUND", "INDEX", "CURRENCY", "CRYPTOCURRENCY"};
    const struct {
        const char* name;
        const Failing* figi;
        const Failing* gecko;
        const Failing* finn;
        bool finnhubFinds;
        QList<SearchResult> found;
        QSet<QString> unsearched;
    } cases[] = {
        {"CoinGecko refused", nullptr, refused, nullptr, true, {amazon}, {"CRYPTOCURRENCY"}},
        {"OpenFIGI and Finnhub refused", refused, nullptr, refused, false, {coin}, finnhub},
        {"OpenFIGI limited", &limit, nullptr, nullptr, true, {amazon, coin}, shares},
        {"all answered", nullptr, nullptr, nullptr, true, {amazon, coin}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.figi, c.gecko, c.finn);
        // Has to come after answer(), which gives Finnhub a reply with no hits and would otherwise
        // overwrite this one.
        if (c.finnhubFinds)
            finn.reply(
                "GET", "/api/v1/search", 200,
                R"({"count":1,"result":[{"symbol":"AMZN","type":"Common Stock","description":"AMAZON.COM INC"}]})");
        const SearchHits hits = awaitTask(Market::searchHits(QStringLiteral("amazon")));
        EXPECT_EQ(hits.results, c.found);
        EXPECT_EQ(hits.unsearchedTypes, c.unsearched);
    }
}

// With its key set, EODHD is the sole source, so there are no other hits to return and each way of
// failing must reach the caller. That includes an error object sent with status 200.
TEST_F(SearchRouting, AnEodhdSearchThatFailedIsThrown) {
    key("eodhd", "k");
    const Failing ways[] = {
        kFailing[2],
        {200, R"({"error":"Invalid API token"})", "application/json"},
        {429, R"({"message":"Too Many Requests"})", "application/json"},
    };
    for (const Failing& way : ways) {
        eod.reply("GET", "/api/search/amazon", way.status, way.body, way.type);
        EXPECT_ANY_THROW(awaitTask(Market::search(QStringLiteral("amazon")))) << way.status << " " << way.body;
    }
    // An empty JSON array is a proper answer, so the same search now succeeds with no hits.
    eod.reply("GET", "/api/search/amazon", 200, "[]");
    EXPECT_TRUE(awaitTask(Market::search(QStringLiteral("amazon"))).isEmpty());
}

TEST_F(Prefetch, SendsTheSymbolsNoKeyServesAndTheirAlternates) {
    google();
    // Gives two symbols an alternate and the rest none. The mapping runs from a German listing to
    // a bare symbol and the other way round, so both directions are covered.
    fakes.alternate = [](const QString& s) -> std::optional<QString> {
        if (s == QLatin1String("SAP.DE")) return QStringLiteral("SAP");
        if (s == QLatin1String("AAPL")) return QStringLiteral("AAPL.DE");
        return std::nullopt;
    };
    install();
    const QStringList symbols{"AAPL", "SAP.DE", "^GDAXI", "EURUSD=X", "BTC-EUR"};
    const QString all = symbols.join(',');

    awaitTask(Market::prefetch(symbols));
    // CoinGecko is handed the whole list, while the spreadsheet gets neither the currency pair nor
    // the coin. The alternates follow the symbols: AAPL.DE for AAPL, then SAP for SAP.DE.
    EXPECT_EQ(calls(), (QStringList{"geckoPrefetch:" + all, "sheetPrefetch:AAPL,SAP.DE,^GDAXI,AAPL.DE,SAP"}));

    forget();
    provider("finnhub");
    key("finnhub", "k");
    awaitTask(Market::prefetch(symbols));
    // With Finnhub's key AAPL and the index drop out of the spreadsheet's list. SAP.DE remains,
    // and its alternate SAP is sent along.
    EXPECT_EQ(calls(), (QStringList{"geckoPrefetch:" + all, "sheetPrefetch:SAP.DE,SAP"}));

    forget();
    provider("eodhd");
    key("eodhd", "k");
    // Left over from before, so that the last check can tell a cleared issue from one that was
    // never set.
    Market::issue.set(MarketError(MarketError::busy));
    awaitTask(Market::prefetch(symbols));
    // With EODHD's key no symbol is left for the spreadsheet, yet its prefetch is still called,
    // with an empty list, and CoinGecko's is not called at all. Code behind the spreadsheet call
    // therefore has to cope with no symbols.
    EXPECT_EQ(calls(), (QStringList{"sheetPrefetch:"}));
    EXPECT_EQ(Market::issue.get(), std::nullopt);
}

TEST_F(Prefetch, WithoutGoogleOnlyCoinGeckoIsWarmed) {
    Market::issue.set(MarketError(MarketError::invalidKey));
    awaitTask(Market::prefetch({"AAPL", "BTC-USD"}));
    EXPECT_EQ(calls(), (QStringList{"geckoPrefetch:AAPL,BTC-USD"}));
    // Prefetching without Google leaves an existing issue as it was, so the banner keeps reporting
    // the invalid key.
    EXPECT_EQ(Market::issue.get(), MarketError(MarketError::invalidKey));
}

TEST_F(Prefetch, SpreadsheetProblemsReachTheBanner) {
    google();
    // Lists which spreadsheet errors replace the issue. The last two, unsupported and sourceBusy,
    // must leave the earlier noSource in place.
    const struct {
        MarketError::Case error;
        std::optional<MarketError::Case> issue;  // after a "noSource" left from before
    } cases[] = {
        {MarketError::googleLost, MarketError::googleLost},
        {MarketError::limit, MarketError::limit},
        {MarketError::busy, MarketError::busy},
        {MarketError::googleUnreachable, MarketError::googleUnreachable},
        {MarketError::unsupported, MarketError::noSource},
        {MarketError::sourceBusy, MarketError::noSource},
    };
    for (const auto& c : cases) {
        fakes.sheetPrefetch = asTask([c](const QStringList&) { throw MarketError(c.error); });
        install();
        // Starting from a set issue rather than an empty one shows whether an error was ignored or
        // wrongly cleared what was there.
        Market::issue.set(MarketError(MarketError::noSource));
        awaitTask(Market::prefetch({"AAPL"}));
        EXPECT_EQ(Market::issue.get(), c.issue ? std::optional(MarketError(*c.issue)) : std::nullopt);
    }
    // A timeout is a TransportError, not a MarketError. Prefetch neither throws it on nor changes
    // the issue, which still holds noSource from the last case of the loop.
    fakes.sheetPrefetch = asTask([](const QStringList&) { throw TransportError(TransportError::timeout, "slow"); });
    install();
    awaitTask(Market::prefetch({"AAPL"}));
    EXPECT_EQ(Market::issue.get(), MarketError(MarketError::noSource));
}

TEST_F(KeyTest, OnlyAnAnswerOfTheProviderJudgesTheKey) {
    // The namespace is written out because the bare name KeyTest means the fixture alias here. A
    // default-built value stands for a working key: the provider was reached and no error was
    // reported.
    const Market::KeyTest works{};
    EXPECT_TRUE(works.works());

    finnQuote("190", "188");
    Market::issue.set(MarketError(MarketError::limit));  // a working key does not clear the banner
    EXPECT_EQ(awaitTask(Market::test(DataProvider::finnhub, QStringLiteral(" typed key"))), works);
    EXPECT_EQ(Market::issue.get(), MarketError(MarketError::limit));
    // Emptied here so that the check at the end of the test can show that none of the failing key
    // tests below set an issue.
    Market::issue.set(std::nullopt);
    // The key is sent exactly as typed, leading space included; nothing trims it on the way.
    EXPECT_EQ(finn.requests().at(0).param("token"), " typed key");
    EXPECT_EQ(finn.requests().at(0).param("symbol"), "AAPL");

    const struct {
        int status;
        const char* body;
        // Holds whether the provider judged the key, then its verdict. False with no error means
        // the key stays untested, which is neither a working key nor a wrong one.
        Market::KeyTest expected;
    } cases[] = {
        {401, R"({"error":"Invalid API key"})", {true, MarketError(MarketError::invalidKey)}},
        {403, R"({"error":"no access"})", {true, MarketError(MarketError::notInPlan)}},
        {429, R"({"error":"limit"})", {true, MarketError(MarketError::limit)}},
        // A hotel's sign-in page is not the provider's word on the key.
        {200, "<html>Sign in to the hotel wifi</html>", {false, std::nullopt}},
        // A server error says nothing about the key.
        {503, "{}", {false, std::nullopt}},
    };
    for (const auto& c : cases) {
        eod.reply("GET", "/api/real-time/AAPL.US", c.status, c.body);
        EXPECT_EQ(awaitTask(Market::test(DataProvider::eodhd, QStringLiteral("k"))), c.expected) << c.status;
    }

    qputenv("VENDANE_FINNHUB_URL", "http://127.0.0.1:9");
    // The refused connection gives the same result as the sign-in page and the server error: not
    // reached, with no error to show.
    const Market::KeyTest unreachable = awaitTask(Market::test(DataProvider::finnhub, QStringLiteral("k")));
    EXPECT_EQ(unreachable, (Market::KeyTest{false, std::nullopt}));
    EXPECT_FALSE(unreachable.works());

    // Neither the banner nor the day's samples are touched.
    EXPECT_EQ(Market::issue.get(), std::nullopt);
    // The successful test at the top fetched a quote for AAPL. That localDay still throws shows
    // the quote was not recorded as a sample of the day.
    EXPECT_THROW(Market::localDay(QStringLiteral("AAPL")), MarketError);
}

// Only an answer in the provider's own form judges the key: a page in its
// place, whatever its status, leaves the key untested, as a refused
// connection does, while the provider's own refusals and its word that the
// probe is outside the plan still count.
TEST_F(KeyTest, APageInThePlaceOfTheProviderLeavesTheKeyUntested) {
    const Market::KeyTest works{};
    const Market::KeyTest untested{false, std::nullopt};
    // Builds the result for a provider that did answer but turned the key or the probe down.
    const auto judged = [](MarketError::Case c) { return Market::KeyTest{true, MarketError(c)}; };
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::string type;
        Market::KeyTest expected;
    };
    std::vector<Case> cases;
    // The shared pages are expected to leave the key untested whatever status they come with, 200
    // or an error.
    for (const WebPage& page : kWebPages) cases.push_back({page.name, page.status, page.body, "text/html", untested});
    // The form of the body decides, not the declared type: "Unauthenticated" sent as text/html
    // with 401 still counts as the provider's word, while a page sent as application/json does
    // not. The price bodies carry the fields of both providers, close for EODHD and c for Finnhub,
    // so one table can serve both.
    const std::vector<Case> more = {
        {"nginx 403", 403, "<html><head><title>403 Forbidden</title></head><body><h1>403 Forbidden</h1></body></html>",
         "text/html", untested},
        {"page on 401", 401, "<html><body>Authorization Required</body></html>", "text/html", untested},
        {"page on 404", 404, "<html><body><h1>404 Not Found</h1></body></html>", "text/html", untested},
        {"page on 429", 429, "<!DOCTYPE html><html><body>You are being rate limited</body></html>", "text/html",
         untested},
        {"page after a byte-order mark", 200, "\xEF\xBB\xBF \n<html><body>Sign in</body></html>", "text/html",
         untested},
        {"page sent as JSON", 200, "<html><body>Sign in</body></html>", "application/json", untested},
        {"plain text", 200, "Sign in at http://portal.example/", "text/plain", untested},
        {"empty", 200, "", "text/plain", untested},
        // An error object that names no status says nothing of the key.
        {"error object", 400, R"({"error":"Bad request"})", "application/json", untested},
        // The provider's own answers.
        {"wrong key", 401, R"({"error":"Invalid API key"})", "application/json", judged(MarketError::invalidKey)},
        {"wrong key in text", 401, "Unauthenticated", "text/html; charset=UTF-8", judged(MarketError::invalidKey)},
        {"not in plan", 403, R"({"error":"You don't have access to this resource."})", "application/json",
         judged(MarketError::notInPlan)},
        {"not in plan in text", 403, "Forbidden", "text/plain", judged(MarketError::notInPlan)},
        {"limit", 429, R"({"error":"API limit reached."})", "application/json", judged(MarketError::limit)},
        {"no price for the probe", 200, R"({"code":"AAPL.US","close":"NA","c":0,"pc":0,"t":0})", "application/json",
         judged(MarketError::unsupported)},
        {"a price", 200, R"({"code":"AAPL.US","close":187.5,"previousClose":185,"c":187.5,"pc":185})",
         "application/json", works},
    };
    cases.insert(cases.end(), more.begin(), more.end());

    for (const DataProvider provider : Provider::allCases) {
        // Whatever is not Finnhub is treated as EODHD here and in the path below. A further entry
        // in Provider::allCases would need its own service and path, or it would be tested against
        // EODHD's.
        FakeService& service = provider == DataProvider::finnhub ? finn : eod;
        const char* path = provider == DataProvider::finnhub ? "/api/v1/quote" : "/api/real-time/AAPL.US";
        for (const Case& c : cases) {
            SCOPED_TRACE(Provider::rawValue(provider).toStdString() + ": " + c.name);
            service.reply("GET", path, c.status, c.body, c.type);
            const Market::KeyTest result = awaitTask(Market::test(provider, QStringLiteral("k")));
            EXPECT_EQ(result, c.expected);
        }
    }
    // A page that speaks of a limit is no spent quota of EODHD's.
    eod.reply("GET", "/api/real-time/AAPL.US", 402, "<html><body>Daily limit of this network reached</body></html>",
              "text/html");
    EXPECT_EQ(awaitTask(Market::test(DataProvider::eodhd, QStringLiteral("k"))), untested);
    // Same status as the page above, but now with EODHD's own text for a spent quota. It is this
    // text, not the 402 by itself, that turns the result from untested into a limit.
    eod.reply("GET", "/api/real-time/AAPL.US", 402, FakeEodhd::kQuotaSpent, "text/plain");
    EXPECT_EQ(awaitTask(Market::test(DataProvider::eodhd, QStringLiteral("k"))), judged(MarketError::limit));
}
