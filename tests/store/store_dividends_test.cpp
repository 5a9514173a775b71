#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <chrono>
#include <qcoro/qcorotimer.h>

#include "market/market_sources.h"
#include "platform/clock.h"
#include "platform/prefs.h"
#include "records/record_lists.h"
#include "sources/ecb.h"
#include "sources/symbol_info.h"
#include "store_fixture.h"
#include "support/ecb_file.h"
#include "support/fake_eodhd.h"
#include "support/fake_finnhub.h"
#include "support/fake_service.h"
#include "support/paying_listings.h"

namespace {
class StoreDividends : public StoreTest {
protected:
    void SetUp() override { Prefs::shared().setJson("bar", QJsonArray()); }
};

QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(json).object();
}
}  // namespace

TEST_F(StoreDividends, ReadFromTheSummary) {
    struct Case {
        const char* summary;
        std::optional<double> rate;
        std::optional<double> yield;
        std::optional<qint64> exDate;
    };
    const Case cases[] = {
        {R"({"summaryDetail":{"dividendRate":{"raw":0.96},"exDividendDate":{"raw":1700000000},"dividendYield":{"raw":0.03}}})",
         0.96, 0.03, 1700000000},
        {R"({"summaryDetail":{"trailingAnnualDividendRate":{"raw":1.2},"yield":{"raw":0.015}}})", 1.2, 0.015,
         std::nullopt},
        {R"({"summaryDetail":{"dividendRate":0.96,"dividendYield":"0.03"}})", std::nullopt, std::nullopt, std::nullopt},
        {R"({"price":{}})", std::nullopt, std::nullopt, std::nullopt},
    };
    QList<Item> held;
    for (int i = 0; i < 4; ++i) {
        const QString symbol = QString("D%1").arg(i);
        market.summary(symbol, object(cases[i].summary));
        held << holding(symbol, {{"p2", {1, std::nullopt}}});  // not the active portfolio: still loaded
    }
    Prefs::shared().setJson("items", *listToJson(held));
    auto store = makeStore();
    for (int i = 0; i < 4; ++i) {
        const QString symbol = QString("D%1").arg(i);
        ASSERT_TRUE(store->dividends().contains(symbol)) << i;
        const Dividend d = store->dividends()[symbol];
        EXPECT_EQ(d.rate, cases[i].rate) << i;
        EXPECT_EQ(d.yield, cases[i].yield) << i;
        EXPECT_EQ(d.exDate.has_value(), cases[i].exDate.has_value()) << i;
        if (d.exDate) {
            EXPECT_EQ(d.exDate->toSecsSinceEpoch(), *cases[i].exDate);
        }
    }
    // Loaded once per run, even when nothing was in it.
    awaitTask(store->refresh());
    EXPECT_EQ(market.summaryCalls("D3"), 0);
}

TEST_F(StoreDividends, OnlyHeldItemsAndFailuresAreTriedAgain) {
    auto store = makeStore();
    store->setItems({favorite("FAV"), holding("HELD", {{"main", {1, 1}}})});
    store->setIndices({favorite("^BAR")});
    market.summary("HELD", MarketError::limit);
    market.reset();
    awaitTask(store->refresh());
    EXPECT_EQ(market.summaryCalls("FAV"), 0);
    EXPECT_EQ(market.summaryCalls("^BAR"), 0);
    EXPECT_EQ(market.summaryCalls("HELD"), 1);
    EXPECT_FALSE(store->dividends().contains("HELD"));

    market.summary("HELD", object(R"({"summaryDetail":{"dividendRate":{"raw":2}}})"));
    awaitTask(store->refresh());
    EXPECT_EQ(market.summaryCalls("HELD"), 2);
    EXPECT_EQ(store->dividends()["HELD"].rate, 2.0);
}

TEST_F(StoreDividends, ASummaryWithoutItsDividendsAnsweredStoresNothing) {
    auto store = makeStore();
    store->setItems({holding("HELD", {{"main", {10, 1}}})});
    market.summary("HELD", object(R"({"summaryDetail":{"open":{"raw":5}},"unanswered":{"dividends":true}})"));
    market.reset();
    awaitTask(store->refresh());
    EXPECT_EQ(market.summaryCalls("HELD"), 1);
    EXPECT_FALSE(store->dividends().contains("HELD"));

    market.summary("HELD", object(R"({"summaryDetail":{"dividendRate":{"raw":2}}})"));
    awaitTask(store->refresh());
    EXPECT_EQ(market.summaryCalls("HELD"), 2);
    EXPECT_EQ(store->dividends()["HELD"].rate, 2.0);
}

TEST_F(StoreDividends, AnswersThatTheSourceOffersNoneAreKeptAndAPassingFailureEndsTheLoad) {
    struct Case {
        const char* symbol;
        std::variant<QJsonObject, MarketError::Case> answer;
        bool stored;  // an answer: not asked again
    };
    const QJsonObject unanswered = object(R"({"summaryDetail":{},"unanswered":{"dividends":true}})");
    // In item order; the limit ends the first load before the last holding.
    const Case cases[] = {
        {"PLAN", MarketError::notInPlan, true},
        {"UNKNOWN", MarketError::unsupported, true},
        {"NOSRC", MarketError::noSource, true},
        {"BADKEY", MarketError::invalidKey, true},
        {"LIMIT", MarketError::limit, false},
        {"LATER", object(R"({"summaryDetail":{"dividendRate":{"raw":2}}})"), true},
    };
    QList<Item> held;
    for (const Case& c : cases) {
        market.summary(c.symbol, c.answer);
        market.quote(c.symbol, quoteOf(10, 9));
        held << holding(c.symbol, {{"main", {1, std::nullopt}}});
    }
    market.rate("USD", 1.25);
    Prefs::shared().setJson("items", *listToJson(held));
    auto store = makeStore(false);
    drain(20);
    ASSERT_TRUE(spinUntil([&] { return !store->loading() && !store->loadingDividends(); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        EXPECT_EQ(market.summaryCalls(c.symbol), QString(c.symbol) == "LATER" ? 0 : 1);
        const bool offersNone = std::holds_alternative<MarketError::Case>(c.answer) && c.stored;
        EXPECT_EQ(store->dividends().contains(c.symbol), offersNone);
        if (offersNone) {
            EXPECT_EQ(store->dividends()[c.symbol].rate, std::nullopt);
        }
    }
    EXPECT_TRUE(store->dividendsPending());

    // The next load asks the one never asked before the one that failed,
    // and nothing that answered.
    market.reset();
    market.summary("LIMIT", unanswered);
    awaitTask(store->refresh());
    ASSERT_TRUE(spinUntil([&] { return !store->loadingDividends(); }));
    EXPECT_EQ(store->dividends()["LATER"].rate, 2.0);
    EXPECT_FALSE(store->dividends().contains("LIMIT"));
    for (const char* symbol : {"PLAN", "UNKNOWN", "NOSRC", "BADKEY"})
        EXPECT_EQ(market.summaryCalls(symbol), 0) << symbol;
    EXPECT_EQ(market.summaryCalls("LATER"), 1);
    EXPECT_EQ(market.summaryCalls("LIMIT"), 1);

    // Another provider or key may offer what this one did not.
    market.reset();
    market.summary("PLAN", object(R"({"summaryDetail":{"dividendRate":{"raw":0.5}}})"));
    store->setDataProvider(DataProvider::finnhub);
    ASSERT_TRUE(
        spinUntil([&] { return !store->loading() && !store->loadingDividends() && market.summaryCalls("PLAN"); }));
    EXPECT_EQ(store->dividends()["PLAN"].rate, 0.5);
    EXPECT_EQ(store->dividends()["LATER"].rate, 2.0);
}

namespace {
// Summaries that wait until the test lets them go, counting how many wait
// at once.
struct HeldSummaries {
    bool released = false;
    int waiting = 0;
    int most = 0;
    QStringList asked;
};

QCoro::Task<QJsonObject> heldSummary(std::shared_ptr<HeldSummaries> held, QString symbol) {
    held->asked.append(symbol);
    held->most = std::max(held->most, ++held->waiting);
    while (!held->released) {
        auto pausing = QCoro::sleepFor(std::chrono::milliseconds(5));
        co_await pausing;
    }
    --held->waiting;
    co_return QJsonDocument::fromJson(R"({"summaryDetail":{"dividendRate":{"raw":1}}})").object();
}
}  // namespace

TEST_F(StoreDividends, RefreshesEndWithoutWaitingForTheDividendsAndStartNoSecondLoad) {
    auto held = std::make_shared<HeldSummaries>();
    MarketAccess access = market.access();
    access.summary = [held](const QString& symbol) { return heldSummary(held, symbol); };
    for (const char* symbol : {"AAA", "BBB", "CCC"}) market.quote(symbol, quoteOf(10, 9));
    market.rate("USD", 1.25);
    Prefs::shared().setJson(
        "items", *listToJson(QList<Item>{holding("AAA", {{"main", {1, 1}}}), holding("BBB", {{"main", {1, 1}}})}));
    Store store(access);
    store.startPlatform();
    drain(20);
    ASSERT_TRUE(spinUntil([&] { return !store.loading() && held->waiting == 1; }));
    EXPECT_TRUE(store.loadingDividends());
    EXPECT_TRUE(store.quotes().contains("AAA"));
    EXPECT_TRUE(store.dividendsPending());

    // Refreshes and a new holding while the first summary waits: each
    // refresh ends, none starts a load beside the waiting one.
    int updates = 0;
    QObject::connect(&store, &Store::lastUpdateChanged, &store, [&] { ++updates; });
    for (int round = 0; round < 3; ++round) awaitTask(store.refresh());
    store.setPosition(DetailRef{"CCC", "CCC"}, "main", Position{2, std::nullopt});
    drain(50);
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(held->most, 1);
    EXPECT_EQ(held->asked, QStringList{"AAA"});

    // Let go, the one load goes on through every holding, the new one too.
    held->released = true;
    ASSERT_TRUE(spinUntil([&] { return !store.loadingDividends(); }));
    EXPECT_EQ(held->most, 1);
    EXPECT_EQ(held->asked, (QStringList{"AAA", "BBB", "CCC"}));
    EXPECT_EQ(store.dividends().size(), 3);
    EXPECT_FALSE(store.dividendsPending());
}

namespace {
constexpr const char* kServices[] = {"VENDANE_EODHD_URL",        "VENDANE_ECB_URL",      "VENDANE_FINNHUB_URL",
                                     "VENDANE_COINGECKO_URL",    "VENDANE_OPENFIGI_URL", "VENDANE_GOOGLE_AUTH_URL",
                                     "VENDANE_GOOGLE_TOKEN_URL", "VENDANE_SHEETS_URL",   "VENDANE_UPDATE_URL"};

// A store over the real market layer: the chosen provider from a fake, the
// dollar's reference rate, every other service at a closed port.
class SourcedDividends : public ::testing::Test {
protected:
    SourcedDividends() {
        for (const char* name : kServices) {
            saved_.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
            qputenv(name, "http://127.0.0.1:9");
        }
        ecb.reply("GET", kEcbRatesPath, 200, ecbFile("2026-12-15", {{"USD", "1.25"}}), "text/xml");
        qputenv("VENDANE_ECB_URL", QByteArray::fromStdString(ecb.url()));
        ECB::clearCache();
        Prefs::shared().setJson("bar", QJsonArray());
    }
    ~SourcedDividends() override {
        store.reset();
        Market::setSources({});
        ECB::clearCache();
        for (const auto& [name, value] : saved_) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

    // The provider and its key; `url` is its fake.
    void use(const QString& provider, const std::string& url) {
        qputenv(provider == "finnhub" ? "VENDANE_FINNHUB_URL" : "VENDANE_EODHD_URL", QByteArray::fromStdString(url));
        Prefs::shared().setText("dataProvider", provider);
        SymbolInfo::reload();
        Market::Sources sources;
        sources.secret = [provider](const QString& account) -> std::optional<QString> {
            if (account == provider) return QStringLiteral("test-key");
            return std::nullopt;
        };
        Market::setSources(sources);
    }
    // Ten shares of each symbol; the store's first refresh is done.
    void start(const QStringList& symbols) {
        QList<Item> held;
        for (const QString& s : symbols) held << holding(s, {{"main", {10, std::nullopt}}});
        Prefs::shared().setJson("items", *listToJson(held));
        store = std::make_unique<Store>(MarketAccess::real());
        store->startPlatform();
        drain(20);
        ASSERT_TRUE(spinUntil([&] { return !store->loading(); }));
    }

    // Waits until the dividends the last refresh asked for are in.
    void awaitDividends() {
        ASSERT_TRUE(spinUntil([&] { return !store->loadingDividends(); }, 120000));
    }

    StoreEnv env;
    FakeService ecb;
    std::unique_ptr<Store> store;

private:
    QList<std::pair<const char*, std::optional<QByteArray>>> saved_;
};
}  // namespace

TEST_F(SourcedDividends, DividendsRefusedForTheRateLimitAreAskedAgainOneSummaryAtATime) {
    // Five holdings on a plan of 12 requests a window: the refresh's five
    // quotes and two summaries fit, the third summary's quote too, its
    // dividends (the basic financials) meet the limit.
    const auto window = std::chrono::seconds(3);
    FakeFinnhub finnhub(12, window);
    const QStringList symbols{"AAA", "BBB", "CCC", "DDD", "EEE"};
    for (qsizetype i = 0; i < symbols.size(); ++i) {
        finnhub.quote(symbols[i], 100, 99);
        finnhub.dividend(symbols[i], double(i + 1));
    }
    use("finnhub", finnhub.url());
    start(symbols);
    awaitDividends();
    EXPECT_GT(finnhub.refused(), 0);
    EXPECT_LT(store->dividends().size(), 5);

    // Each refresh past the window asks for what is missing, until the
    // yearly figure is whole: 10 × (1 + 2 + 3 + 4 + 5) dollars.
    for (int round = 0; round < 2 && store->dividends().size() < 5; ++round) {
        drain(int(std::chrono::milliseconds(window).count()) + 100);
        awaitTask(store->refresh());
        awaitDividends();
    }
    ASSERT_EQ(store->dividends().size(), 5);
    for (qsizetype i = 0; i < symbols.size(); ++i) EXPECT_EQ(store->dividends()[symbols[i]].rate, double(i + 1));
    EXPECT_EQ(store->depotDividends(), 150.0);

    // One summary after another: each symbol's financials right after its own quote.
    const auto requests = finnhub.requests();
    for (size_t i = 1; i < requests.size(); ++i) {
        if (requests[i].path != "/api/v1/stock/metric") continue;
        EXPECT_EQ(requests[i - 1].path, "/api/v1/quote") << i;
        EXPECT_EQ(requests[i - 1].param("symbol"), requests[i].param("symbol")) << i;
    }
}

TEST_F(SourcedDividends, ADividendRequestThatFailsOnceIsAskedAgainNextRefresh) {
    struct Case {
        const char* provider;
        double rate;  // the yearly dividend the provider gives
    };
    for (const Case c : {Case{"finnhub", 2.5}, Case{"eodhd", 0.5}}) {
        SCOPED_TRACE(c.provider);
        FakeFinnhub finnhub;
        FakeEodhd eodhd;
        finnhub.quote("ACME", 40, 39);
        finnhub.dividend("ACME", 2.5);
        finnhub.failOnce("/stock/metric", 503);
        eodhd.quote("ACME", 40, 39);
        eodhd.dividends("ACME", {0.24, 0.26});
        eodhd.failDividendsOnce(503);
        const bool finn = c.provider == std::string("finnhub");
        use(c.provider, finn ? finnhub.url() : eodhd.url());
        start({"ACME"});
        awaitDividends();
        EXPECT_FALSE(store->dividends().contains("ACME"));
        EXPECT_EQ(store->depotDividends(), std::nullopt);

        awaitTask(store->refresh());
        awaitDividends();
        ASSERT_TRUE(store->dividends().contains("ACME"));
        EXPECT_NEAR(store->dividends()["ACME"].rate.value_or(0), c.rate, 1e-9);
        EXPECT_NEAR(store->depotDividends().value_or(0), 10 * c.rate, 1e-9);
        store.reset();
    }
}

TEST_F(SourcedDividends, QuotesComeEveryRefreshWhateverTheDividendRequestsDo) {
    // The dividend request (Finnhub's basic financials, EODHD's payments)
    // waits; let go, it is answered 503 (a passing failure) or 403 (not in
    // the plan); 0 never answers.
    struct Case {
        const char* provider;
        int status;
        int holdings;
    };
    const Case cases[] = {
        {"finnhub", 0, 10},    {"finnhub", 503, 10}, {"finnhub", 403, 10}, {"finnhub", 0, 200}, {"finnhub", 503, 200},
        {"finnhub", 403, 200}, {"eodhd", 0, 10},     {"eodhd", 503, 10},   {"eodhd", 403, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1, %2, %3 holdings").arg(c.provider).arg(c.status).arg(c.holdings).toStdString());
        const bool finn = c.provider == std::string("finnhub");
        PayingListings listings(c.holdings);
        listings.holdDividends(c.status);
        const QStringList& symbols = listings.symbols;
        const auto dividendRequests = [&] { return listings.dividendRequests(finn); };

        // The first refresh ends while its first dividend request waits.
        use(c.provider, finn ? listings.finnhub.url() : listings.eodhd.url());
        start(symbols);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(spinUntil(
            [&] { return (finn ? listings.finnhub.dividendsWaiting() : listings.eodhd.dividendsWaiting()) > 0; }));
        EXPECT_TRUE(store->dividendsPending());

        // Every refresh brings every quote and "updated", and ends.
        int updates = 0;
        QObject::connect(store.get(), &Store::lastUpdateChanged, store.get(), [&] { ++updates; });
        for (int round = 0; round < 3; ++round) {
            const qint64 began = Clock::monotonicMs();
            awaitTask(store->refresh(), 60000);
            for (const QString& symbol : symbols) {
                const auto quote = store->quotes().constFind(symbol);
                ASSERT_NE(quote, store->quotes().cend()) << symbol.toStdString();
                ASSERT_TRUE(quote->receivedMs && *quote->receivedMs >= began)
                    << symbol.toStdString() << " round " << round;
            }
        }
        EXPECT_EQ(updates, 3);
        EXPECT_TRUE(store->dividendsPending());

        if (c.status == 0) {
            store.reset();
            continue;
        }
        listings.releaseDividends();
        awaitDividends();
        if (c.status == 503) {
            // A passing failure ends a load and is asked again later; one
            // request a load, the one that failed after the others.
            EXPECT_TRUE(store->dividends().isEmpty());
            const auto before = dividendRequests();
            awaitTask(store->refresh());
            awaitDividends();
            const auto after = dividendRequests();
            ASSERT_EQ(after.size(), before.size() + 1);
            EXPECT_EQ(std::count(after.begin(), after.end(), after.back()), 1);
            EXPECT_TRUE(store->dividendsPending());
        } else {
            // "Not in the plan" answers: no dividends for any, never asked again.
            for (int round = 0; round < 3 && store->dividends().size() < c.holdings; ++round) {
                awaitTask(store->refresh());
                awaitDividends();
            }
            ASSERT_EQ(store->dividends().size(), c.holdings);
            for (const Dividend& d : store->dividends()) EXPECT_EQ(d.rate, std::nullopt);
            EXPECT_FALSE(store->dividendsPending());
            EXPECT_EQ(store->depotDividends(), std::nullopt);
            const size_t asked = dividendRequests().size();
            awaitTask(store->refresh());
            awaitDividends();
            EXPECT_EQ(dividendRequests().size(), asked);
        }
        store.reset();
    }
}
