/*
 * Checks the CoinGecko client for live prices: splitting symbols, finding coin ids, fetching
 * prices in batches, building quotes and searching. A quote goes from symbol to coin id, then to a
 * cached price row, and asks the service when that row is stale or lacks the currency. Ids learnt
 * from searches and price rows sit in shared caches, which the fixture empties before and after
 * each test. A fake service scripts the answers and counts the requests, so many tests prove the
 * use of a cache by an unchanged count. The fake clock moves prices across their age limit without
 * waiting.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "sources/errors.h"
#include "sources/gecko.h"
#include "sources/symbol_info.h"
#include "support/fake_clock.h"
#include "support/fake_service.h"
#include "support/temp_prefs.h"
#include "support/point_at.h"
#include "support/await.h"

namespace {
const char* const kPrice = "/api/v3/simple/price";
const char* const kSearch = "/api/v3/search";

// A search answer in CoinGecko's form; each coin is {id, symbol, name}.
std::string searchAnswer(std::initializer_list<std::array<const char*, 3>> coins) {
    std::string list;
    int rank = 1;
    for (const auto& [id, symbol, name] : coins) {
        if (!list.empty()) list += ",";
        // The texts go into the JSON unescaped, so a quote mark or backslash in an argument would
        // break the answer. Ranks follow the order of the list, starting at 1.
        list += std::string(R"({"id":")") + id + R"(","name":")" + name + R"(","api_symbol":")" + id +
                R"(","symbol":")" + symbol + R"(","market_cap_rank":)" + std::to_string(rank++) +
                R"(,"thumb":"https://assets.example/t.png","large":"https://assets.example/l.png"})";
    }
    return R"({"coins":[)" + list + R"(],"exchanges":[],"icos":[],"categories":[],"nfts":[]})";
}

class GeckoTest : public ::testing::Test {
protected:
    GeckoTest() {
        Gecko::clearCaches();
        SymbolInfo::reload();
    }
    ~GeckoTest() override { Gecko::clearCaches(); }

    size_t requests(const std::string& path) const {
        size_t n = 0;
        // The path excludes the query string, so requests with different parameters count
        // together. The comparison adds 1 or 0.
        for (const auto& r : svc.requests()) n += r.path == path;
        return n;
    }
    RecordedRequest last() const { return svc.requests().back(); }

    FakeService svc;
    PointAt at{"VENDANE_COINGECKO_URL", svc.url()};
    TempPrefs prefs;
    FakeClock clock{QDateTime(QDate(2024, 3, 2), QTime(12, 0), Qt::UTC)};  // a Saturday
};

template <class F>
std::optional<MarketError::Case> marketCase(F&& f) {
    // Other exceptions pass through and fail the test, so an empty result means that f() ended
    // normally.
    try {
        f();
    } catch (const MarketError& e) {
        return e.kind();
    }
    return std::nullopt;
}
}  // namespace

TEST(GeckoParts, SplitsPairs) {
    // Empty pieces between hyphens are ignored; the first piece left is the coin and the last the
    // currency. BTC alone is therefore both, and a text without pieces falls back to usd with no
    // coin. The currency is put in lower case, while the coin keeps its case.
    const struct {
        const char* symbol;
        const char* coin;
        const char* vs;
    } cases[] = {
        {"BTC-USD", "BTC", "usd"}, {"BTC-EUR", "BTC", "eur"}, {"eth-USDT", "eth", "usdt"},
        {"-BTC--EUR-", "BTC", "eur"}, {"BTC", "BTC", "btc"}, {"", "", "usd"}, {"---", "", "usd"},
    };
    for (const auto& c : cases) {
        const Gecko::Pair p = Gecko::parts(c.symbol);
        EXPECT_EQ(p.coin, c.coin) << c.symbol;
        EXPECT_EQ(p.vs, c.vs) << c.symbol;
    }
}

TEST_F(GeckoTest, KnownCoinsNeedNoRequest) {
    EXPECT_EQ(awaitTask(Gecko::id("BTC")), "bitcoin");
    EXPECT_EQ(awaitTask(Gecko::id("AVAX")), "avalanche-2");
    EXPECT_EQ(svc.count(), 0u);
}

TEST_F(GeckoTest, OtherCoinsCostOneSearchAndPreferTheMatchingSymbol) {
    svc.reply("GET", kSearch, 200,
              searchAnswer({{"pepe-fork", "PEPEF", "Pepe Fork"}, {"pepe", "pepe", "Pepe"}, {"pepe-2", "PEPE", "Pepe 2"}}));
    // Symbols are compared without regard to case and the first match wins. The lower-case pepe is
    // therefore taken before pepe-2, although PEPE is spelt exactly like the query, and pepe-fork
    // is passed over because its symbol differs.
    EXPECT_EQ(awaitTask(Gecko::id("PEPE")), "pepe");
    EXPECT_EQ(awaitTask(Gecko::id("PEPE")), "pepe");
    ASSERT_EQ(svc.count(), 1u);
    EXPECT_EQ(last().param("query"), "PEPE");

    // No coin carries the symbol: the first one is taken.
    svc.reply("GET", kSearch, 200, searchAnswer({{"first", "AAA", "A"}, {"second", "BBB", "B"}}));
    EXPECT_EQ(awaitTask(Gecko::id("ZZZ")), "first");
}

TEST_F(GeckoTest, UnresolvableCoinsFailAndAreNotRemembered) {
    // A well-formed answer without a usable coin counts as unsupported, and text that can't be
    // parsed as a parse error. A stray 3 in the list spoils it even though the coin before it has
    // an id and the right symbol.
    const struct {
        int status;
        std::string body;
        std::optional<MarketError::Case> expected;  // absent: a parse error
    } cases[] = {
        {200, R"({"coins":[]})", MarketError::unsupported},
        {200, R"({"exchanges":[]})", MarketError::unsupported},
        {200, R"({"coins":[{"symbol":"NOID","name":"No id"}]})", MarketError::unsupported},
        {200, R"({"coins":[{"id":7,"symbol":"NOID"}]})", MarketError::unsupported},
        {200, R"({"coins":[{"id":"x","symbol":"NOID"}, 3]})", MarketError::unsupported},
        {200, R"([{"id":"x","symbol":"NOID"}])", MarketError::unsupported},
        {429, R"({"status":{"error_code":429,"error_message":"rate limited"}})", MarketError::limit},
        {404, R"({"error":"not found"})", MarketError::unsupported},
        {200, "<html><body>Cloudflare error</body></html>", std::nullopt},
        {200, "", std::nullopt},
        {200, R"({"coins":[{"id":"noid","sym)", std::nullopt},
    };
    for (const auto& c : cases) {
        svc.reply("GET", kSearch, c.status, c.body);
        if (c.expected) {
            EXPECT_EQ(marketCase([] { awaitTask(Gecko::id("NOID")); }), c.expected) << c.body;
        } else {
            EXPECT_THROW(awaitTask(Gecko::id("NOID")), ParseError) << c.body;
        }
    }
    EXPECT_EQ(requests(kSearch), std::size(cases));  // every failure asked again
}

TEST_F(GeckoTest, SearchTextIsOneQueryValue) {
    svc.reply("GET", kSearch, 200, searchAnswer({{"odd", "ODD", "Odd"}}));
    awaitTask(Gecko::id("A/../b?x#y&ids=z"));
    awaitTask(Gecko::search("eth&vs_currencies=../../x#"));
    const auto all = svc.requests();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].target, "/api/v3/search?query=A%2F..%2Fb%3Fx%23y%26ids%3Dz");
    EXPECT_EQ(all[1].target, "/api/v3/search?query=eth%26vs_currencies%3D..%2F..%2Fx%23");
    // The ampersand is escaped as %26, so the text after it doesn't become a second parameter.
    EXPECT_EQ(all[1].params.size(), 1u);
}

TEST_F(GeckoTest, FetchAsksEveryIdInEveryCurrencyAndKeepsOtherRows) {
    svc.reply("GET", kPrice, 200, R"({"ethereum":{"usd":3000,"eur":2800},"bitcoin":{"usd":60000},"junk":5})");
    awaitTask(Gecko::fetch({"ethereum", "bitcoin"}, {"usd", "eur"}));
    // Ids and currencies are sent in alphabetical order, not in the order of the call, so equal
    // sets make equal requests.
    EXPECT_EQ(last().query, "ids=bitcoin,ethereum&vs_currencies=eur,usd&include_24hr_change=true");
    const auto rows = Gecko::prices().get();
    // The junk entry isn't an object and is left out without affecting the other two.
    EXPECT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.value("ethereum").row.value("eur").toDouble(), 2800);
    EXPECT_EQ(rows.value("bitcoin").receivedMs, Clock::monotonicMs());

    // A later answer replaces the coins it holds; the others keep their rows.
    clock.advance(10);
    svc.reply("GET", kPrice, 200, R"({"bitcoin":{"chf":55000}})");
    awaitTask(Gecko::fetch({"bitcoin"}, {"chf"}));
    const auto after = Gecko::prices().get();
    // The new row replaces the old one whole: the prices in usd and eur are gone, not merged with
    // chf.
    EXPECT_EQ(after.value("bitcoin").row, (QJsonObject{{"chf", 55000}}));
    EXPECT_EQ(after.value("ethereum").row.value("usd").toDouble(), 3000);
}

TEST_F(GeckoTest, FetchFailuresLeaveTheCacheAlone) {
    svc.reply("GET", kPrice, 200, R"({"bitcoin":{"usd":60000}})");
    awaitTask(Gecko::fetch({"bitcoin"}, {"usd"}));
    const auto before = Gecko::prices().get();

    svc.reply("GET", kPrice, 429, R"({"status":{"error_code":429}})");
    EXPECT_EQ(marketCase([] { awaitTask(Gecko::fetch({"bitcoin"}, {"usd"})); }), MarketError::sourceBusy);
    svc.reply("GET", kPrice, 200, R"({"bitcoin":{"usd":)");
    EXPECT_THROW(awaitTask(Gecko::fetch({"bitcoin"}, {"usd"})), ParseError);
    svc.reply("GET", kPrice, 200, R"(["bitcoin"])");  // not an object: nothing stored, no error
    awaitTask(Gecko::fetch({"bitcoin"}, {"usd"}));
    EXPECT_EQ(Gecko::prices().get().value("bitcoin").row, before.value("bitcoin").row);
}

TEST_F(GeckoTest, PrefetchBatchesStalePairsIntoOneRequest) {
    svc.reply("GET", kPrice, 200, R"({"bitcoin":{"usd":1},"ethereum":{"eur":2}})");
    // AAPL and EURUSD=X aren't coin pairs, and XYZ-JPY adds neither a search nor jpy to the
    // request. That leaves two pairs, which share one request for both coins in both currencies.
    awaitTask(Gecko::prefetch({"BTC-USD", "ETH-EUR", "AAPL", "XYZ-JPY", "EURUSD=X"}));
    ASSERT_EQ(svc.count(), 1u);
    EXPECT_EQ(last().param("ids"), "bitcoin,ethereum");
    EXPECT_EQ(last().param("vs_currencies"), "eur,usd");

    clock.advance(55);
    awaitTask(Gecko::prefetch({"BTC-USD", "ETH-EUR"}));
    awaitTask(Gecko::prefetch({"BTC-CHF"}));  // a fresh row counts, whatever its currencies
    EXPECT_EQ(svc.count(), 1u);

    // This makes 56 seconds, one more than a row stays fresh. Ethereum is just as old, but it
    // isn't asked for because the call doesn't name it.
    clock.advance(1);
    awaitTask(Gecko::prefetch({"BTC-USD"}));
    EXPECT_EQ(svc.count(), 2u);
    EXPECT_EQ(last().param("ids"), "bitcoin");
}

TEST_F(GeckoTest, PrefetchPricesMetalsInDollarsAndSkipsWhatItCannotResolve) {
    svc.reply("GET", kSearch, 500, "<html>oops</html>", "text/html");
    svc.reply("GET", kPrice, 429, "{}");
    // PEPE needs a search, which fails, so that pair is dropped and the rest still go out
    // together. The 429 on the prices is swallowed as well, since a prefetch has no result to
    // report on.
    awaitTask(Gecko::prefetch({"PEPE-USD", "GC=F", "SI=F", "BTC-EUR"}));  // never throws
    const auto price = svc.requests().back();
    EXPECT_EQ(price.path, kPrice);
    EXPECT_EQ(price.param("ids"), "bitcoin,kinesis-silver,pax-gold");
    EXPECT_EQ(price.param("vs_currencies"), "eur,usd");
    EXPECT_TRUE(Gecko::prices().get().isEmpty());
}

TEST_F(GeckoTest, QuoteUsesFreshRowsAndAsksWhenStale) {
    svc.reply("GET", kPrice, 200, R"({"bitcoin":{"usd":97.5,"usd_24h_change":-2.5}})");
    awaitTask(Gecko::fetch({"bitcoin"}, {"usd"}));
    clock.advance(55);
    const Quote q = awaitTask(Gecko::quote("BTC-USD"));
    EXPECT_EQ(svc.count(), 1u);
    EXPECT_DOUBLE_EQ(q.price, 97.5);
    // The previous close is worked back from the change in percent: 97.5 / (1 - 0.025) = 100.
    EXPECT_DOUBLE_EQ(q.previousClose, 100);
    EXPECT_EQ(q.currency, "USD");
    // The price answer carries no name. It comes from the symbol information, which has no entry
    // until the second half of this test.
    EXPECT_EQ(q.name, std::nullopt);
    EXPECT_TRUE(q.closes.isEmpty());
    EXPECT_EQ(q.state, MarketState::open);  // also on a Saturday
    EXPECT_EQ(q.type, "CRYPTOCURRENCY");
    EXPECT_EQ(q.time, std::nullopt);
    EXPECT_FALSE(q.estimated);

    clock.advance(1);
    svc.reply("GET", kPrice, 200, R"({"bitcoin":{"usd":98}})");
    SymbolInfo::remember("BTC-USD", {"USD", "Bitcoin", "CRYPTOCURRENCY", "CoinGecko"});
    const Quote again = awaitTask(Gecko::quote("BTC-USD"));
    EXPECT_EQ(svc.count(), 2u);
    EXPECT_DOUBLE_EQ(again.previousClose, 98);  // no change number: the price itself
    EXPECT_EQ(again.name, "Bitcoin");
}

// The wall clock set back (after a resume, or when the network time corrects
// a clock that ran ahead) or forward: a price is neither kept past its minute
// nor asked for again before it.
TEST_F(GeckoTest, AWallClockSetBackOrForwardNeitherFreezesNorHurriesAPrice) {
    for (const qint64 shift : {-3600, -300, 3600}) {
        Gecko::clearCaches();
        svc.reply("GET", kPrice, 200, R"({"bitcoin":{"usd":67187.33}})");
        awaitTask(Gecko::prefetch({"BTC-USD"}));
        // Requests add up over the rounds, so each round counts from this number. A row fetched
        // before the shift is still fresh at 55 seconds and stale at 56, as it would be without
        // the shift, so wall time can't be what measures its age.
        const size_t asked = svc.count();
        clock.set(clock.now().addSecs(shift));
        clock.advance(55);
        awaitTask(Gecko::prefetch({"BTC-USD"}));
        EXPECT_DOUBLE_EQ(awaitTask(Gecko::quote("BTC-USD")).price, 67187.33) << shift;
        EXPECT_EQ(svc.count(), asked) << shift;

        svc.reply("GET", kPrice, 200, R"({"bitcoin":{"usd":73906.06}})");
        clock.advance(1);
        awaitTask(Gecko::prefetch({"BTC-USD"}));
        EXPECT_EQ(svc.count(), asked + 1) << shift;
        // The row fetched by the prefetch is stale by now, so this time the quote itself has to
        // ask.
        clock.advance(56);
        EXPECT_DOUBLE_EQ(awaitTask(Gecko::quote("BTC-USD")).price, 73906.06) << shift;
        EXPECT_EQ(svc.count(), asked + 2) << shift;
    }
}

TEST_F(GeckoTest, QuoteInAnotherCurrencyReplacesTheRow) {
    svc.reply("GET", kPrice, 200, R"({"bitcoin":{"usd":60000}})");
    awaitTask(Gecko::fetch({"bitcoin"}, {"usd"}));
    svc.reply("GET", kPrice, 200, R"({"bitcoin":{"eur":55000,"eur_24h_change":"10"}})");
    const Quote q = awaitTask(Gecko::quote("BTC-EUR"));
    // The usd row is still fresh, but it has no eur price, so the quote asks for that currency
    // alone.
    EXPECT_EQ(last().query, "ids=bitcoin&vs_currencies=eur&include_24hr_change=true");
    EXPECT_EQ(q.currency, "EUR");
    // A change given as text is read as a number too: 55000 / 1.1 = 50000.
    EXPECT_DOUBLE_EQ(q.previousClose, 50000);
    EXPECT_FALSE(Gecko::prices().get().value("bitcoin").row.contains("usd"));
}

TEST_F(GeckoTest, QuoteNeverYieldsAnEndlessPreviousClose) {
    // At -100 the divisor 1 + change / 100 is zero, and at -150 it is -0.5, which would give a
    // negative close. Both fall back to the price itself, which reads as no change.
    for (const char* change : {"-100", "-150"}) {
        Gecko::clearCaches();
        svc.reply("GET", kPrice, 200, std::string(R"({"bitcoin":{"usd":0.5,"usd_24h_change":)") + change + "}}");
        EXPECT_DOUBLE_EQ(awaitTask(Gecko::quote("BTC-USD")).previousClose, 0.5) << change;
    }
}

TEST_F(GeckoTest, MetalsQuoteTheirTokenInDollars) {
    svc.reply("GET", kPrice, 200, R"({"pax-gold":{"usd":2300.5,"usd_24h_change":0}})");
    const Quote gold = awaitTask(Gecko::quote("GC=F"));
    EXPECT_EQ(last().param("ids"), "pax-gold");
    EXPECT_EQ(last().param("vs_currencies"), "usd");
    EXPECT_EQ(gold.currency, "USD");
    EXPECT_EQ(gold.type, "FUTURE");
    EXPECT_EQ(gold.state, MarketState::open);

    SymbolInfo::remember("GC=F", {"USD", "Gold", "COMMODITY", ""});
    // A stored type overrides the default of FUTURE. The row fetched above is still fresh, so
    // these two quotes need no new answer.
    EXPECT_EQ(awaitTask(Gecko::quote("GC=F")).type, "COMMODITY");
    EXPECT_EQ(awaitTask(Gecko::quote("GC=F")).name, "Gold");
}

TEST_F(GeckoTest, RateLimitFallsBackToAnOlderPrice) {
    svc.reply("GET", kPrice, 200, R"({"bitcoin":{"usd":60000}})");
    awaitTask(Gecko::fetch({"bitcoin"}, {"usd"}));
    clock.advance(600);
    svc.reply("GET", kPrice, 429, R"({"status":{"error_code":429}})");
    // The row is ten minutes old and far past its limit, yet it is preferred to an error. It has
    // to hold the wanted currency: unlike a price series, a quote isn't converted from usd to eur.
    EXPECT_DOUBLE_EQ(awaitTask(Gecko::quote("BTC-USD")).price, 60000);

    // Without an older price in that currency the limit reaches the caller.
    EXPECT_EQ(marketCase([] { awaitTask(Gecko::quote("BTC-EUR")); }), MarketError::sourceBusy);
    EXPECT_EQ(marketCase([] { awaitTask(Gecko::quote("ETH-USD")); }), MarketError::sourceBusy);
}

TEST_F(GeckoTest, QuoteFailures) {
    // A well-formed answer without a number for the wanted coin and currency is unsupported,
    // whether the coin, the currency or the number is absent. Text such as n/a doesn't count as a
    // number, although text holding one does.
    const struct {
        int status;
        std::string body;
        std::optional<MarketError::Case> expected;  // absent: a parse error
    } cases[] = {
        {200, R"({"ethereum":{"usd":1}})", MarketError::unsupported},
        {200, R"({"bitcoin":{"eur":1}})", MarketError::unsupported},
        {200, R"({"bitcoin":{"usd":"n/a"}})", MarketError::unsupported},
        {200, R"({})", MarketError::unsupported},
        {200, R"([])", MarketError::unsupported},
        {404, R"({"error":"coin not found"})", MarketError::unsupported},
        {401, R"({"error":"key"})", MarketError::invalidKey},
        {403, "<html>Forbidden</html>", MarketError::notInPlan},
        {200, "<!DOCTYPE html><html><body>Bad gateway</body></html>", std::nullopt},
        {200, "", std::nullopt},
        {200, R"({"bitcoin":{"usd":6)", std::nullopt},
    };
    for (const auto& c : cases) {
        // An older row could otherwise stand in for the answer and hide the failure.
        Gecko::clearCaches();
        svc.reply("GET", kPrice, c.status, c.body);
        if (c.expected) {
            EXPECT_EQ(marketCase([] { awaitTask(Gecko::quote("BTC-USD")); }), c.expected) << c.status << " " << c.body;
        } else {
            EXPECT_THROW(awaitTask(Gecko::quote("BTC-USD")), ParseError) << c.body;
        }
    }
    // A server error is no answer, whatever its body: not a coin without price.
    for (const char* body : {R"({"status":{"error_code":503,"error_message":"Service unavailable"}})",
                             "<html><body>Bad gateway</body></html>", R"({"bitcoin":{"usd":1}})"}) {
        Gecko::clearCaches();
        svc.reply("GET", kPrice, 503, body);
        EXPECT_THROW(awaitTask(Gecko::quote("BTC-USD")), TransportError) << body;
        // The last body holds a valid price, which still must not be stored because the status
        // says that the request failed.
        EXPECT_TRUE(Gecko::prices().get().isEmpty()) << body;
    }
    // No answer at all is a transport failure, not a data problem.
    PointAt nowhere("VENDANE_COINGECKO_URL", "http://127.0.0.1:9");
    // The row cache is empty here, so the quote has to try the connection.
    EXPECT_THROW(awaitTask(Gecko::quote("BTC-USD")), TransportError);
}

TEST_F(GeckoTest, SlowAnswerStillCounts) {
    svc.on("GET", kPrice, [](const httplib::Request&, httplib::Response& res) {
        // This is real time, which the fake clock doesn't shorten, so the client's timeout has to
        // be longer than a second and a half.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        res.set_content(R"({"solana":{"usd":150}})", "application/json");
    });
    EXPECT_DOUBLE_EQ(awaitTask(Gecko::quote("SOL-USD")).price, 150);
}

TEST_F(GeckoTest, SearchMapsTheFirstThreeCoins) {
    svc.reply("GET", kSearch, 200,
              searchAnswer({{"bitcoin", "btc", "Bitcoin"},
                            {"wrapped-bitcoin", "wbtc", "Wrapped Bitcoin"},
                            {"bitcoin-cash", "bch", "Bitcoin Cash"},
                            {"bitcoin-gold", "btg", "Bitcoin Gold"},
                            {"bitcoin-sv", "bsv", "Bitcoin SV"}}));
    const QList<SearchResult> hits = awaitTask(Gecko::search("bitcoin"));
    // Five coins are offered and the first three are taken, in the service's order. Their symbols
    // are put in upper case and paired with USD.
    ASSERT_EQ(hits.size(), 3);
    EXPECT_EQ(hits[0], (SearchResult{"BTC-USD", "Bitcoin", "CRYPTOCURRENCY", "CoinGecko"}));
    EXPECT_EQ(hits[1].symbol, "WBTC-USD");
    EXPECT_EQ(hits[2].symbol, "BCH-USD");
    EXPECT_EQ(last().param("query"), "bitcoin");
    // The hits' ids are remembered, so a later quote needs no search.
    EXPECT_EQ(awaitTask(Gecko::id("WBTC")), "wrapped-bitcoin");
    EXPECT_EQ(svc.count(), 1u);
    // Finding a coin teaches the client its id but writes no symbol information, unlike a FIGI
    // search, which fills in empty entries.
    EXPECT_FALSE(SymbolInfo::get("WBTC-USD"));
}

TEST_F(GeckoTest, SearchDropsUnusableCoinsWithoutReplacingThem) {
    svc.reply("GET", kSearch, 200,
              R"({"coins":[{"id":"ethereum","symbol":"eth"},{"symbol":"noid","name":"No id"},)"
              R"({"id":"nosym","name":"No symbol"},{"id":"fourth","symbol":"four","name":"Four"}]})");
    const QList<SearchResult> hits = awaitTask(Gecko::search("eth"));
    // The list is cut to three coins before the unusable ones are dropped. The second has no id
    // and the third no symbol, so one hit remains and the fourth coin isn't moved up. A coin
    // without a name takes its symbol in upper case.
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0], (SearchResult{"ETH-USD", "ETH", "CRYPTOCURRENCY", "CoinGecko"}));
}

TEST_F(GeckoTest, FirstHitOfASymbolWinsAndIsListedOnce) {
    svc.reply("GET", kSearch, 200,
              searchAnswer({{"pepe", "PEPE", "Pepe"}, {"pepe-copy", "pepe", "Pepe Copy"}, {"pepecoin", "PEPEC", "Pepecoin"}}));
    const QList<SearchResult> hits = awaitTask(Gecko::search("pepe"));
    // The copy differs from the first coin in the case of its symbol alone, so both would become
    // PEPE-USD. The later one is dropped, and the id lookup below agrees with the coin listed.
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits[0].name, "Pepe");
    EXPECT_EQ(hits[1].symbol, "PEPEC-USD");
    EXPECT_EQ(awaitTask(Gecko::id("PEPE")), "pepe");

    // A later answer that ranks another PEPE coin lower keeps the mapping; one
    // that ranks it first (as the first answer did) may replace it.
    svc.reply("GET", kSearch, 200, searchAnswer({{"frog", "FROG", "Frog"}, {"pepe-2", "PEPE", "Pepe 2"}}));
    // PEPE comes second in this answer, so the id already known stays in place.
    awaitTask(Gecko::search("frog"));
    EXPECT_EQ(awaitTask(Gecko::id("PEPE")), "pepe");
    svc.reply("GET", kSearch, 200, searchAnswer({{"pepe-3", "PEPE", "Pepe 3"}}));
    awaitTask(Gecko::search("pepe 3"));
    EXPECT_EQ(awaitTask(Gecko::id("PEPE")), "pepe-3");
}

// A failed search says nothing about the query: it is thrown, never taken
// for "no hits"; an answer without usable coins gives none.
TEST_F(GeckoTest, SearchFailuresAreThrownAndOddAnswersGiveNoHits) {
    // A failed status throws even if its body could be read, as the 503 with an empty list shows.
    // With status 200, readable JSON in the wrong shape gives no hits, and one entry that isn't an
    // object discards the good coin before it.
    const struct {
        int status;
        std::string body;
        bool fails;
    } cases[] = {
        {429, R"({"status":{"error_code":429}})", true},
        {404, "<html>Not found</html>", true},
        {500, R"({"error":"internal"})", true},
        {503, R"({"coins":[]})", true},
        {200, "<html><body>maintenance</body></html>", true},
        {200, "", true},
        {200, R"({"coins":[{"id":"bitcoin","symbol":"b)", true},
        {200, R"({"coins":{"id":"bitcoin"}})", false},
        {200, R"({"coins":[{"id":"bitcoin","symbol":"btc"},"junk"]})", false},
        {200, R"([{"id":"bitcoin","symbol":"btc"}])", false},
    };
    for (const auto& c : cases) {
        svc.reply("GET", kSearch, c.status, c.body);
        bool thrown = false;
        QList<SearchResult> hits;
        try {
            hits = awaitTask(Gecko::search("bitcoin"));
        } catch (const std::exception&) {
            thrown = true;
        }
        EXPECT_EQ(thrown, c.fails) << c.status << " " << c.body;
        EXPECT_TRUE(hits.isEmpty()) << c.status << " " << c.body;
    }
    // This covers the answers that didn't throw as well: the btc coin next to junk isn't
    // remembered, so a discarded list leaves no ids behind.
    EXPECT_TRUE(Gecko::ids().get().isEmpty());
}
