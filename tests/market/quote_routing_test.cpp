/*
 * Checks which source a quote comes from, which source is tried after a failure, and what
 * Market::issue, the banner, holds afterwards. The fixture here makes all sources answer, so a
 * test scripts only the failures it needs. served() turns one request into a short string such as
 * "eod>google" or "eod!" followed by a message, which the tables compare with their expected
 * column. The issue lasts from one request to the next, so tests set or reset it before the step
 * they check.
 */
#include "market_fixture.h"
#include "sources/ecb.h"
#include "support/await.h"

namespace {
class QuoteRouting : public MarketTest {
protected:
    // Runs after the base constructor, whose sources answer unsupported, and replaces those with
    // working ones; the second install() hands them over. The pattern covers each EODHD symbol,
    // while Finnhub has one path for all.
    QuoteRouting() {
        eod.reply("GET", "^/api/real-time/.*", 200, R"({"close":10,"previousClose":9})");
        finn.reply("GET", "/api/v1/quote", 200, R"({"c":10,"pc":9})");
        fakes.ecbQuote = quoting("ecb", 10);
        fakes.geckoQuote = quoting("gecko", 10);
        fakes.googleQuote = quoting("google", 10);
        install();
    }

    // Which source served the quote, or the error it ended with.
    std::string served(const QString& symbol) {
        // Leaves only the requests of this one quote to be counted.
        forget();
        std::string outcome;
        try {
            awaitTask(Market::quote(symbol));
        } catch (const MarketError& e) {
            // Transport and parse errors are not caught here, so they end the test instead of
            // looking like a routing result.
            outcome = "!" + e.message().toStdString();
        }
        QStringList who = calls();
        // The services count their requests outside calls(), so these are put in front whatever
        // the order in time: an EODHD request followed by a Google one gives "eod>google".
        for (size_t i = 0; i < eod.count(); ++i) who.prepend(QStringLiteral("eod"));
        for (size_t i = 0; i < finn.count(); ++i) who.prepend(QStringLiteral("finn"));
        // Keeps the part before the first colon, turning "ecb:EURUSD=X" into "ecb"; names without
        // a colon stay as they are.
        for (QString& w : who) w = w.section(QLatin1Char(':'), 0, 0);
        return who.join(QLatin1Char('>')).toStdString() + outcome;
    }

    // Writes an error just as served() does, so a request that reached no source equals this
    // string alone.
    static std::string message(MarketError::Case c) { return "!" + MarketError::message(c).toStdString(); }
};
}  // namespace

TEST_F(QuoteRouting, ProviderKeyGoogleAndKindOfSymbolPickTheSource) {
    const std::string noSource = message(MarketError::noSource);
    const std::string unsupported = message(MarketError::unsupported);
    const struct {
        const char* provider;
        const char* storedKey;  // account with a stored key, or nullptr
        bool google;
        const char* symbol;
        std::string expected;
    } cases[] = {
        // No key anywhere.
        {"eodhd", nullptr, false, "AAPL", noSource},
        {"eodhd", nullptr, false, "^GDAXI", noSource},
        {"eodhd", nullptr, false, "EURUSD=X", "ecb"},
        {"eodhd", nullptr, false, "BTC-USD", "gecko"},
        {"eodhd", nullptr, false, "GC=F", "gecko"},
        {"eodhd", nullptr, true, "AAPL", "google"},
        {"eodhd", nullptr, true, "SAP.DE", "google"},
        {"eodhd", nullptr, true, "EURUSD=X", "ecb"},
        {"eodhd", nullptr, true, "SI=F", "gecko"},
        // The other provider's key does not count.
        {"finnhub", "eodhd", false, "AAPL", noSource},
        {"eodhd", "finnhub", true, "AAPL", "google"},
        // EODHD with its key serves every kind.
        {"eodhd", "eodhd", false, "AAPL", "eod"},
        {"eodhd", "eodhd", true, "SAP.DE", "eod"},
        {"eodhd", "eodhd", false, "EURUSD=X", "eod"},
        {"eodhd", "eodhd", false, "BTC-USD", "eod"},
        {"eodhd", "eodhd", false, "GC=F", "eod"},
        {"eodhd", "eodhd", false, "^GDAXI", "eod"},
        // Finnhub with its key: shares; pairs to the ECB, crypto and metals to CoinGecko.
        {"finnhub", "finnhub", false, "AAPL", "finn"},
        {"finnhub", "finnhub", false, "SAP.DE", "finn"},
        {"finnhub", "finnhub", false, "EURUSD=X", "ecb"},
        {"finnhub", "finnhub", false, "BTC-USD", "gecko"},
        {"finnhub", "finnhub", false, "GC=F", "gecko"},
        {"finnhub", "finnhub", false, "^GDAXI", unsupported},  // no Finnhub form, no Google
        {"finnhub", "finnhub", true, "^GDAXI", "google"},
    };
    for (const auto& c : cases) {
        provider(c.provider);
        // Replaces the fixture's table of keys, so each row starts with exactly its own accounts
        // and key() would have no effect here. The row is captured by reference, which holds
        // because the table lives until the test ends.
        fakes.secret = [&c](const QString& account) -> std::optional<QString> {
            if (c.storedKey && account == QLatin1String(c.storedKey)) return QStringLiteral("k");
            if (c.google && account == QLatin1String("google.refresh")) return QStringLiteral("r");
            return std::nullopt;
        };
        install();
        EXPECT_EQ(served(QString::fromLatin1(c.symbol)), c.expected)
            << c.provider << " key:" << (c.storedKey ? c.storedKey : "-") << " google:" << c.google << " " << c.symbol;
    }
}

TEST_F(QuoteRouting, AQuoteCarriesTheDaysSamples) {
    key("eodhd", "k");
    const Quote q = awaitTask(Market::quote(QStringLiteral("AAPL")));
    // The first quote yields two values, the previous close as the seed and then the price. A
    // chart made from samples leaves the seed out.
    EXPECT_EQ(q.closes, (QList<double>{9, 10}));
    EXPECT_EQ(q.price, 10);
}

TEST_F(QuoteRouting, NoSourceIsRecorded) {
    // Without a key or Google nobody is asked, so the result is the message alone.
    EXPECT_EQ(served(QStringLiteral("AAPL")), message(MarketError::noSource));
    EXPECT_EQ(Market::issue.get(), MarketError(MarketError::noSource));
}

TEST_F(QuoteRouting, ARejectedKeyIsFinalAndClearedByTheNextSuccess) {
    key("eodhd", "k");
    google();
    // This path applies to AAPL only; MSFT below still meets the constructor's pattern and
    // succeeds.
    eod.reply("GET", "/api/real-time/AAPL.US", 401, R"({"message":"Unauthenticated"})");
    // Google is connected and would answer, yet it is not asked after a rejected key.
    EXPECT_EQ(served(QStringLiteral("AAPL")), "eod" + message(MarketError::invalidKey));
    EXPECT_EQ(Market::issue.get(), MarketError(MarketError::invalidKey));

    EXPECT_EQ(served(QStringLiteral("MSFT")), "eod");
    EXPECT_EQ(Market::issue.get(), std::nullopt);
}

TEST_F(QuoteRouting, FallbackOrderAfterAFailingProvider) {
    const std::string notInPlan = message(MarketError::notInPlan);
    const struct {
        const char* symbol;
        int status;
        bool google;
        std::string expected;
        // The banner expected after the request. In these rows a successful fallback does not
        // clear it, and a refusal by the plan does not overwrite it.
        std::optional<MarketError::Case> issue;  // after a "limit" left from before
    } cases[] = {
        // A pair goes to the ECB, Google or not; a success there leaves the banner.
        {"EURUSD=X", 403, true, "eod>ecb", MarketError::limit},
        {"BTC-USD", 429, true, "eod>google", MarketError::limit},  // not CoinGecko
        {"AAPL", 404, true, "eod>google", MarketError::limit},
        {"AAPL", 403, false, "eod" + notInPlan, MarketError::limit},  // not recorded
        {"AAPL", 429, false, "eod" + message(MarketError::limit), MarketError::limit},
    };
    key("eodhd", "k");
    for (const auto& c : cases) {
        // Also takes the connection away again, which the later rows without Google depend on.
        google(c.google);
        eod.reply("GET", "^/api/real-time/.*", c.status, "{}");
        // Starting from a set banner shows both a wrong clearing and a wrong overwrite; an empty
        // one would hide the first.
        Market::issue.set(MarketError(MarketError::limit));
        EXPECT_EQ(served(QString::fromLatin1(c.symbol)), c.expected) << c.symbol << " " << c.status;
        EXPECT_EQ(Market::issue.get(), c.issue ? std::optional(MarketError(*c.issue)) : std::nullopt) << c.symbol;
    }
}

TEST_F(QuoteRouting, AFailingFallbackRecordsItsOwnError) {
    key("finnhub", "k");
    provider("finnhub");
    google();
    finn.reply("GET", "/api/v1/quote", 429, "{}");
    // Both sources fail with different cases, so the result shows whose error is kept: the
    // fallback's replaces the provider's 429.
    fakes.googleQuote = failing("google", MarketError::googleLost);
    install();
    EXPECT_EQ(served(QStringLiteral("SAP.DE")), "finn>google" + message(MarketError::googleLost));
    EXPECT_EQ(Market::issue.get(), MarketError(MarketError::googleLost));

    fakes.ecbQuote = failing("ecb", MarketError::unsupported);
    install();
    key("eodhd", "k");
    provider("eodhd");
    // Removes the googleLost recorded above, so that anything found at the end comes from this
    // request.
    Market::issue.set(std::nullopt);
    eod.reply("GET", "^/api/real-time/.*", 429, "{}");
    // The ECB's unsupported reaches the caller but is not recorded.
    EXPECT_EQ(served(QStringLiteral("GBPUSD=X")), "eod>ecb" + message(MarketError::unsupported));
    EXPECT_EQ(Market::issue.get(), std::nullopt);  // the provider's limit is dropped
}

TEST_F(QuoteRouting, TransportFailuresPassThroughWithoutFallback) {
    // A distinctive key makes the search below meaningful; a single letter such as k could turn up
    // in ordinary error text.
    key("eodhd", "secret-key-123");
    google();
    // A banner unrelated to this failure, to show that a lost connection neither clears nor
    // replaces it.
    Market::issue.set(MarketError(MarketError::busy));
    qputenv("VENDANE_EODHD_URL", "http://127.0.0.1:9");
    try {
        awaitTask(Market::quote(QStringLiteral("AAPL")));
        ADD_FAILURE() << "no error";
    } catch (const TransportError& e) {
        EXPECT_FALSE(e.detail().contains(QStringLiteral("secret-key-123")));
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QStringLiteral("secret-key-123")));
    }
    // Google is connected, but a failed connection leads to no second source.
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_EQ(Market::issue.get(), MarketError(MarketError::busy));

    eod.reply("GET", "^/api/real-time/.*", 200, "<html>captive portal</html>", "text/html");
    qputenv("VENDANE_EODHD_URL", QByteArray::fromStdString(eod.url()));
    EXPECT_THROW(awaitTask(Market::quote(QStringLiteral("AAPL"))), ParseError);
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(QuoteRouting, FirstChoiceKeylessSourcesRecordTheirProblems) {
    google();
    const struct {
        const char* symbol;
        MarketError::Case error;
        // Whether the error also reaches the banner. unsupported and notInPlan go to the caller
        // only, even from a source that was the first choice.
        bool recorded;
    } cases[] = {
        {"EURUSD=X", MarketError::limit, true},
        {"BTC-USD", MarketError::sourceBusy, true},
        {"AAPL", MarketError::busy, true},
        {"AAPL", MarketError::googleLost, true},
        {"AAPL", MarketError::googleUnreachable, true},
        {"AAPL", MarketError::unsupported, false},
        {"EURUSD=X", MarketError::notInPlan, false},
    };
    for (const auto& c : cases) {
        // All three sources get the same error, so the symbol alone decides which one throws it.
        fakes.ecbQuote = failing("ecb", c.error);
        fakes.geckoQuote = failing("gecko", c.error);
        fakes.googleQuote = failing("google", c.error);
        install();
        // Otherwise a case recorded in an earlier row would still be there in the rows that expect
        // none.
        Market::issue.set(std::nullopt);
        EXPECT_EQ(caseOf([&] { awaitTask(Market::quote(QString::fromLatin1(c.symbol))); }), c.error);
        EXPECT_EQ(Market::issue.get(), c.recorded ? std::optional(MarketError(c.error)) : std::nullopt) << c.symbol;
    }
}

TEST_F(QuoteRouting, CoinGeckoAnsweringAgainClearsOnlyItsOwnProblem) {
    fakes.geckoQuote = failing("gecko", MarketError::sourceBusy);
    install();
    EXPECT_EQ(caseOf([] { awaitTask(Market::quote(QStringLiteral("ETH-EUR"))); }), MarketError::sourceBusy);
    EXPECT_EQ(Market::issue.get(), MarketError(MarketError::sourceBusy));

    // The same source answers now, and its success removes the sourceBusy it had recorded.
    fakes.geckoQuote = quoting("gecko", 3000);
    install();
    awaitTask(Market::quote(QStringLiteral("ETH-EUR")));
    EXPECT_EQ(Market::issue.get(), std::nullopt);

    // A problem of another source is put in place by hand; CoinGecko's success must leave it
    // there.
    Market::issue.set(MarketError(MarketError::googleLost));
    awaitTask(Market::quote(QStringLiteral("ETH-EUR")));
    EXPECT_EQ(Market::issue.get(), MarketError(MarketError::googleLost));
}

TEST_F(QuoteRouting, PairsReachTheRealReferenceRateFile) {
    FakeService ecb;
    // Two days, newest first, are enough for a quote: 1.0850 becomes the price and 1.0800 the
    // previous close.
    ecb.reply("GET", "/stats/eurofxref/eurofxref-hist-90d.xml", 200,
              R"(<?xml version="1.0" encoding="UTF-8"?>
<gesmes:Envelope xmlns:gesmes="http://www.gesmes.org/xml/2002-08-01" xmlns="http://www.ecb.int/vocabulary/2002-08-01/eurofxref">
  <gesmes:subject>Reference rates</gesmes:subject>
  <Cube>
    <Cube time="2024-03-04"><Cube currency="USD" rate="1.0850"/><Cube currency="JPY" rate="162.5"/></Cube>
    <Cube time="2024-03-01"><Cube currency="USD" rate="1.0800"/><Cube currency="JPY" rate="162.0"/></Cube>
  </Cube>
</gesmes:Envelope>)",
              "text/xml");
    qputenv("VENDANE_ECB_URL", QByteArray::fromStdString(ecb.url()));
    // Rates kept from an earlier test would be served without asking this service, and the count
    // below would be wrong.
    ECB::clearCache();
    fakes.ecbQuote = nullptr;  // the real one
    install();

    const Quote q = awaitTask(Market::quote(QStringLiteral("EURUSD=X")));
    EXPECT_DOUBLE_EQ(q.price, 1.085);
    EXPECT_DOUBLE_EQ(q.previousClose, 1.08);
    // Without a stored key EODHD is not tried for the pair.
    EXPECT_EQ(eod.count(), 0u);

    // With the EODHD key the pair goes to EODHD first; a plan without it
    // falls back to the ECB and leaves the banner alone.
    key("eodhd", "k");
    eod.reply("GET", "/api/real-time/EURUSD.FOREX", 403, R"({"message":"not in plan"})");
    Market::issue.set(MarketError(MarketError::limit));
    // The price is the ECB's, while the two counts below show that EODHD was asked first and that
    // both quotes shared one download.
    EXPECT_DOUBLE_EQ(awaitTask(Market::quote(QStringLiteral("EURUSD=X"))).price, 1.085);
    EXPECT_EQ(eod.count(), 1u);
    EXPECT_EQ(ecb.count(), 1u);  // the hour's cached file
    EXPECT_EQ(Market::issue.get(), MarketError(MarketError::limit));
    // The base destructor does not reset this address, and the cached rates would outlive the
    // local service, so both are cleared here.
    qunsetenv("VENDANE_ECB_URL");
    ECB::clearCache();
}
