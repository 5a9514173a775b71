#include <QJsonArray>
#include <QJsonDocument>

#include <chrono>

#include "market/market_sources.h"
#include "platform/prefs.h"
#include "records/record_lists.h"
#include "sources/ecb.h"
#include "sources/symbol_info.h"
#include "store_fixture.h"
#include "support/fake_eodhd.h"
#include "support/fake_finnhub.h"
#include "support/fake_service.h"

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
        ecb.reply("GET", "/stats/eurofxref/eurofxref-hist-90d.xml", 200,
                  R"(<?xml version="1.0" encoding="UTF-8"?>
<gesmes:Envelope xmlns:gesmes="http://www.gesmes.org/xml/2002-08-01" xmlns="http://www.ecb.int/vocabulary/2002-08-01/eurofxref">
  <Cube><Cube time="2026-12-15"><Cube currency="USD" rate="1.25"/></Cube></Cube>
</gesmes:Envelope>)",
                  "text/xml");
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
    EXPECT_GT(finnhub.refused(), 0);
    EXPECT_LT(store->dividends().size(), 5);

    // Each refresh past the window asks for what is missing, until the
    // yearly figure is whole: 10 × (1 + 2 + 3 + 4 + 5) dollars.
    for (int round = 0; round < 2 && store->dividends().size() < 5; ++round) {
        drain(int(std::chrono::milliseconds(window).count()) + 100);
        awaitTask(store->refresh());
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
        EXPECT_FALSE(store->dividends().contains("ACME"));
        EXPECT_EQ(store->depotDividends(), std::nullopt);

        awaitTask(store->refresh());
        ASSERT_TRUE(store->dividends().contains("ACME"));
        EXPECT_NEAR(store->dividends()["ACME"].rate.value_or(0), c.rate, 1e-9);
        EXPECT_NEAR(store->depotDividends().value_or(0), 10 * c.rate, 1e-9);
        store.reset();
    }
}
