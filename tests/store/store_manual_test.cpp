#include <QJsonArray>
#include <QJsonObject>

#include <atomic>

#include "market/market_sources.h"
#include "platform/prefs.h"
#include "sources/ecb.h"
#include "sources/symbol_info.h"
#include "store_fixture.h"
#include "support/ecb_file.h"
#include "support/fake_clock.h"
#include "support/fake_finnhub.h"
#include "support/fake_notifications.h"
#include "support/fake_service.h"

namespace {
class StoreManual : public StoreWithoutBar {
protected:
    void SetUp() override {
        SymbolInfo::reload();
        StoreWithoutBar::SetUp();
    }
};
}  // namespace

TEST_F(StoreManual, AFixedPrice) {
    FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC));
    SymbolInfo::remember("FUND1", {"EUR", "Fund", "MUTUALFUND", ""});
    store->setItems({favorite("FUND1", "My Fund")});
    market.rate("EUR", 1);
    EXPECT_TRUE(awaitTask(store->setManual("FUND1", 12.5, std::nullopt, std::nullopt)));
    const ManualQuote m = store->manualQuotes()["FUND1"];
    EXPECT_EQ(m.currency, "EUR");
    EXPECT_EQ(m.date, clock.now());
    EXPECT_EQ(m.ref, std::nullopt);
    const Quote q = store->quotes()["FUND1"];
    EXPECT_EQ(q.price, 12.5);
    EXPECT_EQ(q.previousClose, 12.5);
    EXPECT_TRUE(q.closes.isEmpty());
    EXPECT_EQ(q.state, MarketState::closed);
    EXPECT_EQ(q.type, "MUTUALFUND");
    EXPECT_EQ(q.name, "My Fund");
    EXPECT_TRUE(q.estimated);
    EXPECT_TRUE(Prefs::shared().json("manualQuotes")->toObject().contains("FUND1"));
}

TEST_F(StoreManual, FollowingAReference) {
    market.quote("GC=F", quoteOf(2000, 1990, "USD"));
    SymbolInfo::remember("GOLDFUND", {"USD", "Gold Fund", "ETF", ""});
    EXPECT_TRUE(awaitTask(store->setManual("GOLDFUND", 50, "GC=F", "Gold")));
    EXPECT_EQ(store->manualQuotes()["GOLDFUND"].refPrice, 2000);
    EXPECT_EQ(store->manualQuotes()["GOLDFUND"].refName, "Gold");
    EXPECT_TRUE(store->quotes().contains("GC=F"));  // the fetched reference is kept

    // The reference moves: the estimate follows by the same factor.
    store->setItems({favorite("GOLDFUND")});
    market.quote("GC=F", quoteOf(2100, 2050, "USD"));
    market.quote("GOLDFUND", MarketError::unsupported);
    awaitTask(store->refresh());
    EXPECT_NEAR(store->quotes()["GOLDFUND"].price, 52.5, 1e-9);
    EXPECT_NEAR(store->quotes()["GOLDFUND"].previousClose, 51.25, 1e-9);
    EXPECT_FALSE(store->noQuote().contains("GOLDFUND"));
}

TEST_F(StoreManual, AReferenceInAnotherCurrencyIsConverted) {
    market.rate("USD", 1.25);
    market.quote("GC=F", quoteOf(2500, 2500, "USD"));
    SymbolInfo::remember("EUGOLD", {"EUR", "EU Gold", "ETF", ""});
    EXPECT_TRUE(awaitTask(store->setManual("EUGOLD", 40, "GC=F", std::nullopt)));
    EXPECT_NEAR(*store->manualQuotes()["EUGOLD"].refPrice, 2000, 1e-9);
    EXPECT_NEAR(store->quotes()["EUGOLD"].price, 40, 1e-9);
}

TEST_F(StoreManual, TheCurrencyIsGuessedWithoutSymbolInformation) {
    EXPECT_TRUE(awaitTask(store->setManual("XYZ.L", 1, std::nullopt, std::nullopt)));
    EXPECT_EQ(store->manualQuotes()["XYZ.L"].currency, "GBp");
}

TEST_F(StoreManual, ReferencesThatCannotBeFollowed) {
    SymbolInfo::remember("F", {"USD", "F", "ETF", ""});
    // No quote and none to fetch.
    EXPECT_FALSE(awaitTask(store->setManual("F", 10, "NOPE", std::nullopt)));
    // Itself.
    EXPECT_FALSE(awaitTask(store->setManual("F", 10, "F", std::nullopt)));
    // Another estimate.
    EXPECT_TRUE(awaitTask(store->setManual("OTHER", 10, std::nullopt, std::nullopt)));
    EXPECT_FALSE(awaitTask(store->setManual("F", 10, "OTHER", std::nullopt)));
    // A price that cannot be converted.
    market.quote("JPREF", quoteOf(1000, 1000, "JPY"));
    EXPECT_FALSE(awaitTask(store->setManual("F", 10, "JPREF", std::nullopt)));
    EXPECT_FALSE(store->manualQuotes().contains("F"));
}

// Without a reference price to measure against, the entered price is the
// estimate; a reference that cannot be followed gives none, not the price
// entered long ago as today's.
TEST_F(StoreManual, TheEstimateOfAReferenceWithoutPriceIsTheFixedPrice) {
    const QDateTime now = Clock::now();
    store->setItems({favorite("A"), favorite("B"), favorite("C")});
    store->setManualQuotes({{"A", ManualQuote{10, "USD", now, "REF", 0.0, {}}},
                            {"B", ManualQuote{20, "USD", now, "MISSING", 100.0, {}}},
                            {"C", ManualQuote{30, "USD", now, "REF", std::nullopt, {}}}});
    market.quote("REF", quoteOf(200, 100));
    awaitTask(store->refresh());
    EXPECT_EQ(store->quotes()["A"].price, 10);
    EXPECT_FALSE(store->quotes().contains("B"));
    EXPECT_TRUE(store->noQuote().contains("B"));
    EXPECT_EQ(store->quotes()["C"].price, 30);
}

TEST_F(StoreManual, RemoveManual) {
    const QDateTime now = Clock::now();
    store->setManualQuotes({{"EST", ManualQuote{1, "USD", now, {}, {}, {}}}, {"LIVE", ManualQuote{2, "USD", now, {}, {}, {}}}});
    store->setItems({favorite("EST"), favorite("LIVE")});
    market.quote("LIVE", quoteOf(5, 5));
    awaitTask(store->refresh());
    store->removeManual("EST");
    store->removeManual("LIVE");
    EXPECT_TRUE(store->manualQuotes().isEmpty());
    EXPECT_FALSE(store->quotes().contains("EST"));
    EXPECT_TRUE(store->noQuote().contains("EST"));
    EXPECT_EQ(store->quotes()["LIVE"].price, 5);
    EXPECT_FALSE(store->noQuote().contains("LIVE"));
}

TEST_F(StoreManual, SuggestedReference) {
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"Physical Gold ETC", "GC=F"},       {"Europe 600 Index Fund", "^STOXX"}, {"Gold World 600", "GC=F"},
        {"Acme Tools", std::nullopt},         {"GOLD MINERS", "GC=F"},             {"iShares Silber", "SI=F"},
        {"MSCI World", "URTH"},               {"S&P500 Tracker", "^GSPC"},         {"DAX Fonds", "^GDAXI"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(Store::suggestedRef(name), expected) << name;
}

namespace {
const char* const kEcbPath = "/stats/eurofxref/eurofxref-hist-90d.xml";
// 1.10 dollars a euro.
const std::string kEcbFile = ecbFile("2026-03-02", {{"USD", "1.10"}});

// The real market layer with a Finnhub key, over fake Finnhub and reference
// rates. A world fund no source prices was entered at 90 EUR when the world
// ETF it follows stood at 99 USD (90 EUR); at 121 USD it is estimated at
// 110 EUR. An alert waits for it to fall below 95 EUR.
class ManualOverLiveSources : public StoreTest {
protected:
    ManualOverLiveSources() : clock(QDateTime(QDate(2026, 3, 2), QTime(15, 0), Qt::UTC)) {
        qputenv("VENDANE_FINNHUB_URL", QByteArray::fromStdString(finnhub.url()));
        qputenv("VENDANE_ECB_URL", QByteArray::fromStdString(ecb.url()));
        ECB::clearCache();
        Market::Sources sources;
        sources.secret = [](const QString& account) -> std::optional<QString> {
            if (account == QLatin1String("finnhub")) return QStringLiteral("test-key");
            return std::nullopt;
        };
        Market::setSources(sources);
        ecb.on("GET", kEcbPath, [this](const httplib::Request&, httplib::Response& res) {
            if (ecbDown)
                res.set_content("<!DOCTYPE html><html><body>Maintenance</body></html>", "text/html");
            else
                res.set_content(kEcbFile, "text/xml");
        });
        finnhub.quote("URTH", 121, 120);
        SymbolInfo::reload();
        SymbolInfo::remember("WFUND", {"EUR", "World Fund", "MUTUALFUND", ""});
        SymbolInfo::remember("URTH", {"USD", "MSCI World", "ETF", ""});
    }
    ~ManualOverLiveSources() override {
        Market::setSources({});
        qputenv("VENDANE_FINNHUB_URL", "http://127.0.0.1:9");
        qputenv("VENDANE_ECB_URL", "http://127.0.0.1:9");
        ECB::clearCache();
    }

    static PriceAlert below(double value) {
        PriceAlert a;
        a.id = QUuid::createUuid();
        a.symbol = "WFUND";
        a.name = "World Fund";
        a.kind = PriceAlert::Kind::below;
        a.value = value;
        a.active = true;
        return a;
    }

    // The fund, its manual price, its alert and its place in the tray as the
    // stored files hold them, and a store started over them, its first refresh over.
    std::unique_ptr<Store> start() {
        Prefs& prefs = Prefs::shared();
        prefs.setText("dataProvider", "finnhub");
        prefs.setJson("bar", QJsonArray());
        prefs.setJson("items", QJsonArray{*favorite("WFUND", "World Fund").toJson()});
        const ManualQuote m{90, "EUR", clock.now().addDays(-200), "URTH", 90.0, "MSCI World"};
        prefs.setJson("manualQuotes", QJsonObject{{"WFUND", *m.toJson()}});
        prefs.setJson("alerts", QJsonArray{*below(95).toJson()});
        prefs.setJson("menuBarSymbols", QJsonArray{"WFUND"});
        auto store = std::make_unique<Store>(MarketAccess::real());
        store->startPlatform();
        drain(20);
        EXPECT_TRUE(spinUntil([&] { return !store->loading(); }));
        awaitTask(store->refresh());
        return store;
    }

    FakeClock clock;
    FakeFinnhub finnhub;
    FakeService ecb;
    std::atomic<bool> ecbDown{false};
};
}  // namespace

// Without its reference's quote, or without any rate to convert it, the
// fund has no estimate: not the 90 typed long ago, shown as today's and
// spending the alert though nothing fell.
TEST_F(ManualOverLiveSources, AtAStartAnEstimateThatCannotFollowItsReferenceShowsNoPrice) {
    FakeNotifications server;
    if (!server.ready()) GTEST_SKIP() << "no dbus-daemon";
    const struct {
        const char* trouble;
        bool dropReference;
        bool ecbDown;
    } cases[] = {{"the reference's quote fails", true, false}, {"no reference rates to be had", false, true}};
    for (const auto& c : cases) {
        finnhub.drop("URTH", c.dropReference);
        ecbDown = c.ecbDown;
        ECB::clearCache();
        auto store = start();
        EXPECT_FALSE(store->quotes().contains("WFUND")) << c.trouble;
        EXPECT_TRUE(store->noQuote().contains("WFUND")) << c.trouble;
        EXPECT_EQ(store->menuBarText(), std::nullopt) << c.trouble;
        EXPECT_TRUE(store->alerts().at(0).active) << c.trouble;

        // The trouble over: the estimate follows its reference again.
        finnhub.drop("URTH", false);
        ecbDown = false;
        awaitTask(store->refresh());
        EXPECT_NEAR(store->quotes().value("WFUND").price, 110, 1e-9) << c.trouble;
        EXPECT_FALSE(store->noQuote().contains("WFUND")) << c.trouble;
        EXPECT_TRUE(store->alerts().at(0).active) << c.trouble;
    }
    drain(200);
    EXPECT_TRUE(server.received().isEmpty());
}

// Two hours into an outage of the reference rates, past the hour the bank's
// file is kept, the rates the store holds still convert: the estimate keeps
// following its live reference and fires what holds, never falling back to
// the price typed long ago.
TEST_F(ManualOverLiveSources, TwoHoursIntoAnOutageTheEstimateFollowsItsReferenceWithTheRatesHeld) {
    FakeNotifications server;
    if (!server.ready()) GTEST_SKIP() << "no dbus-daemon";
    auto store = start();
    ASSERT_NEAR(store->quotes().value("WFUND").price, 110, 1e-9);
    ASSERT_EQ(store->menuBarText(), "World Fund 110.00 +0.83%");

    ecbDown = true;
    clock.advance(2 * 3600);
    finnhub.quote("URTH", 132, 120);
    store->addAlert(below(125));
    awaitTask(store->refresh());
    const Quote q = store->quotes().value("WFUND");
    EXPECT_NEAR(q.price, 120, 1e-9);
    EXPECT_TRUE(q.estimated);
    EXPECT_FALSE(q.stale);
    EXPECT_EQ(store->menuBarText(), "World Fund 120.00 +10.00%");
    EXPECT_TRUE(store->alerts().at(0).active);
    EXPECT_FALSE(store->alerts().at(1).active);
    ASSERT_TRUE(server.waitFor(1));
    EXPECT_EQ(server.received().at(0).body, "Price fell below €125.00");
}
