#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include "market/market.h"
#include "market/market_sources.h"
#include "platform/prefs.h"
#include "sources/ecb.h"
#include "sources/gecko.h"
#include "sources/google_sheet.h"
#include "sources/keychain.h"
#include "sources/net.h"
#include "sources/sym.h"
#include "store_fixture.h"
#include "support/fake_clock.h"
#include "support/fake_service.h"
#include "support/google_fakes.h"

namespace {
class StoreRefresh : public StoreTest {
protected:
    void SetUp() override { Prefs::shared().setJson("bar", QJsonArray()); }
};

PriceAlert alertOn(const QString& symbol, bool active) {
    PriceAlert a;
    a.symbol = symbol;
    a.name = symbol;
    a.kind = PriceAlert::Kind::above;
    a.value = 1e9;
    a.active = active;
    return a;
}
}  // namespace

TEST_F(StoreRefresh, EachTrackedSymbolIsAskedOnceAndAllAtOnce) {
    auto store = makeStore();
    store->setItems({favorite("A"), favorite("B")});
    store->setIndices({favorite("A"), favorite("^X")});
    store->setAlerts({alertOn("A", true), alertOn("ALERT", true), alertOn("SPENT", false)});
    store->setMenuBarSymbols({"MB"});
    store->setManualQuotes({{"FUND", ManualQuote{10, "EUR", Clock::now(), "REF", 5.0, std::nullopt}}});
    drain();
    spinUntil([&] { return !store->loading(); });
    market.reset();
    market.gather(6);

    awaitTask(store->refresh());
    for (const char* s : {"A", "B", "^X", "ALERT", "MB", "REF"}) EXPECT_EQ(market.quoteCalls(s), 1) << s;
    EXPECT_EQ(market.quoteCalls("SPENT"), 0);  // an inactive alert is not tracked
    EXPECT_EQ(market.quoteCalls("FUND"), 0);   // a manual price is not tracked by itself
    EXPECT_FALSE(market.gatherMissed());  // no request waited for another to finish
    ASSERT_EQ(market.prefetches().size(), 1);
    EXPECT_EQ(market.prefetches()[0], (QStringList{"A", "ALERT", "B", "MB", "REF", "^X"}));
}

TEST_F(StoreRefresh, RefreshesNeverOverlap) {
    auto store = makeStore();
    store->setItems({favorite("A")});
    drain();
    spinUntil([&] { return !store->loading(); });
    market.reset();
    market.quote("A", quoteOf(1, 1));
    market.delay(200);
    QSignalSpy updates(store.get(), &Store::lastUpdateChanged);

    auto first = store->refresh();
    EXPECT_TRUE(store->loading());
    awaitTask(store->refresh());  // returns at once, doing nothing
    EXPECT_TRUE(store->loading());
    awaitTask(std::move(first));
    EXPECT_FALSE(store->loading());
    EXPECT_EQ(market.quoteCalls("A"), 1);
    EXPECT_EQ(updates.count(), 1);
}

TEST_F(StoreRefresh, FailureClasses) {
    auto store = makeStore();
    store->setItems({favorite("LIM"), favorite("UNS"), favorite("OLD"), favorite("OK")});
    market.quote("LIM", quoteOf(1, 1));
    market.quote("OLD", quoteOf(2, 2));
    market.quote("OK", quoteOf(3, 3));
    awaitTask(store->refresh());
    EXPECT_EQ(store->noQuote(), QSet<QString>{"UNS"});

    market.quote("LIM", MarketError::limit);
    market.quote("OLD", MarketError::unsupported);
    market.quote("OK", quoteOf(4, 3));
    market.issue(MarketError(MarketError::limit));
    awaitTask(store->refresh());
    EXPECT_EQ(store->quotes()["LIM"].price, 1);  // kept
    EXPECT_EQ(store->quotes()["OLD"].price, 2);  // kept, so it has a quote
    EXPECT_EQ(store->quotes()["OK"].price, 4);
    EXPECT_EQ(store->noQuote(), QSet<QString>{"UNS"});
    EXPECT_EQ(store->dataIssue(), MarketError(MarketError::limit));

    market.issue(std::nullopt);
    awaitTask(store->refresh());
    EXPECT_EQ(store->dataIssue(), std::nullopt);
}

TEST_F(StoreRefresh, ManualPricesStandInOnlyWhereTheSourceCannotPrice) {
    auto store = makeStore();
    const QDateTime now = Clock::now();
    const QStringList passing{"LIM", "BUSY", "DROP"};
    QList<Item> items{favorite("UNS"), favorite("NOSRC"), favorite("LIVE")};
    QMap<QString, ManualQuote> manual;
    QList<PriceAlert> alerts;
    for (const QString& s : QStringList{"UNS", "NOSRC", "LIVE"} + passing)
        manual.insert(s, ManualQuote{10, "EUR", now, {}, {}, {}});
    for (const QString& s : passing) {
        items.append(favorite(s));
        market.quote(s, quoteOf(50, 50, "EUR"));
        // Would fire on the manual price of 10, never on the live 50.
        PriceAlert a = alertOn(s, true);
        a.kind = PriceAlert::Kind::below;
        a.value = 20;
        alerts.append(a);
    }
    store->setItems(items);
    store->setManualQuotes(manual);
    store->setAlerts(alerts);
    awaitTask(store->refresh());
    for (const QString& s : passing) ASSERT_EQ(store->quotes()[s].price, 50) << s.toStdString();

    market.quote("UNS", MarketError::unsupported);
    market.quote("NOSRC", MarketError::noSource);
    market.quote("LIVE", quoteOf(99, 98, "EUR"));
    market.quote("LIM", MarketError::limit);
    market.quote("BUSY", MarketError::sourceBusy);
    market.quote("DROP", TransportError(TransportError::connection, "reset"));
    awaitTask(store->refresh());
    for (const char* s : {"UNS", "NOSRC"}) {
        EXPECT_EQ(store->quotes()[s].price, 10) << s;
        EXPECT_TRUE(store->quotes()[s].estimated) << s;
    }
    EXPECT_EQ(store->quotes()["LIVE"].price, 99);
    EXPECT_FALSE(store->quotes()["LIVE"].estimated);
    // A passing failure keeps the live quote, and the alerts stay armed.
    for (const QString& s : passing) {
        EXPECT_EQ(store->quotes()[s].price, 50) << s.toStdString();
        EXPECT_FALSE(store->quotes()[s].estimated) << s.toStdString();
    }
    for (const PriceAlert& a : store->alerts()) EXPECT_TRUE(a.active) << a.symbol.toStdString();
    EXPECT_TRUE(store->noQuote().isEmpty());
}

TEST_F(StoreRefresh, RatesOfTheItemsFreshCurrenciesAndTheDisplayCurrency) {
    auto store = makeStore();
    store->setItems({favorite("SAP.DE"), favorite("VOD.L")});
    store->setIndices({favorite("^N225")});
    market.quote("SAP.DE", quoteOf(1, 1, "CHF"));
    market.quote("VOD.L", MarketError::limit);
    market.quote("^N225", quoteOf(1, 1, "JPY"));
    for (const char* c : {"CHF", "USD", "JPY"}) market.rate(c, 1.5);
    awaitTask(store->refresh());
    EXPECT_EQ(market.rateCalls("CHF"), 1);
    EXPECT_EQ(market.rateCalls("USD"), 1);
    EXPECT_EQ(market.rateCalls("JPY"), 0);  // only the bar quotes in yen
    EXPECT_EQ(store->fx().value("CHF"), 1.5);
    awaitTask(store->refresh());
    EXPECT_EQ(market.rateCalls("USD"), 2);  // fetched again every time
}

TEST_F(StoreRefresh, AnEmptyRefreshStillDoesItsRounds) {
    FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC));
    auto store = makeStore();
    store->setIndices({});
    market.rate("USD", 1.08);
    market.reset();
    awaitTask(store->refresh());
    EXPECT_EQ(market.prefetches(), QList<QStringList>{QStringList()});
    EXPECT_EQ(market.totalQuoteCalls(), 0);
    EXPECT_EQ(market.rateCalls("USD"), 1);
    EXPECT_EQ(store->lastUpdate(), clock.now());
}

// The footer's "updated" time says when quotes last came, not when a
// refresh last ended: one whose every request failed leaves it as it was.
TEST_F(StoreRefresh, TheUpdateTimeFollowsTheLastRefreshThatBroughtAQuote) {
    FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC));
    auto store = makeStore();
    store->setItems({favorite("A"), favorite("B")});
    market.quote("A", quoteOf(1, 1));
    market.quote("B", MarketError::limit);
    awaitTask(store->refresh());
    const QDateTime brought = clock.now();
    EXPECT_EQ(store->lastUpdate(), brought);

    const MarketError::Case failures[] = {MarketError::limit, MarketError::unsupported, MarketError::noSource};
    for (MarketError::Case failure : failures) {
        clock.advance(60);
        market.quote("A", failure);
        awaitTask(store->refresh());
        EXPECT_EQ(store->lastUpdate(), brought) << MarketError(failure).what();
    }

    clock.advance(60);
    market.quote("B", quoteOf(2, 2));
    awaitTask(store->refresh());
    EXPECT_EQ(store->lastUpdate(), clock.now());
}

TEST_F(StoreRefresh, SingleQuoteFetch) {
    auto store = makeStore();
    market.quote("NEW", quoteOf(5, 5, "SEK"));
    market.rate("SEK", 11.2);
    store->toggleMenuBar("NEW");
    ASSERT_TRUE(spinUntil([&] { return store->fx().contains("SEK"); }));
    EXPECT_EQ(store->quotes()["NEW"].price, 5);
    store->toggleMenuBar("NEW");
    store->toggleMenuBar("NEW");
    drain(100);
    EXPECT_EQ(market.rateCalls("SEK"), 1);  // a known rate is not asked again

    // A failed single fetch changes nothing.
    awaitTask(store->refresh());
    const QSet<QString> noQuote = store->noQuote();
    market.issue(MarketError(MarketError::busy));
    QSignalSpy quotes(store.get(), &Store::quotesChanged);
    store->toggleMenuBar("GONE");
    drain(100);
    EXPECT_EQ(quotes.count(), 0);
    EXPECT_EQ(store->noQuote(), noQuote);
    EXPECT_EQ(store->dataIssue(), std::nullopt);
}

TEST_F(StoreRefresh, TheTimerRefreshesAndRestartsOnANewInterval) {
    auto store = makeStore();
    QTimer* timer = store->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 30000);
    store->setRefreshInterval(60);
    EXPECT_EQ(timer->interval(), 60000);
    EXPECT_GT(timer->remainingTime(), 59000);

    // A tick starts a refresh.
    QSignalSpy updates(store.get(), &Store::lastUpdateChanged);
    QMetaObject::invokeMethod(timer, "timeout");
    ASSERT_TRUE(spinUntil([&] { return updates.count() == 1 && !store->loading(); }));
}

namespace {
enum class Trouble { drips, floods };

// The real market layer over a fake EODHD with a key: each trouble makes the
// service's answers useless in its own way.
class StoreOverEodhd : public StoreRefresh {
protected:
    StoreOverEodhd() : eodhd(8) {
        qputenv("VENDANE_EODHD_URL", QByteArray::fromStdString(eodhd.url()));
        Market::Sources sources;
        sources.secret = [](const QString& account) -> std::optional<QString> {
            if (account == QLatin1String("eodhd")) return QStringLiteral("key");
            return std::nullopt;
        };
        Market::setSources(sources);
        Net::setLimits({std::chrono::seconds(1), 64 * 1024});
        eodhd.on("GET", "^/api/real-time/.*", [this](const httplib::Request&, httplib::Response& res) {
            const Trouble* now = trouble.load();
            if (!now) {
                res.set_content(R"({"close":)" + std::to_string(price.load()) + R"(,"previousClose":9})",
                                "application/json; charset=utf-8");
            } else if (*now == Trouble::drips) {
                drip(res, dripped);
            } else {
                res.set_content(R"({"close":1,"pad":")" + std::string(100 * 1024, 'x') + R"("})",
                                "application/json; charset=utf-8");
            }
        });
    }
    ~StoreOverEodhd() override {
        Net::setLimits(Net::Limits{});
        Market::setSources({});
        qunsetenv("VENDANE_EODHD_URL");
    }

    FakeService eodhd;
    std::atomic<const Trouble*> trouble{nullptr};
    std::atomic<int> price{10};
    std::atomic<int> dripped{0};
};
}  // namespace

// A service that drips or floods fails its requests at their deadline or
// size limit: the refresh ends, the last good quote stays, and the next
// refresh asks again and takes the recovered service's answer.
TEST_F(StoreOverEodhd, ATroubledServiceNeitherHoldsTheRefreshNorReplacesGoodQuotes) {
    auto store = std::make_unique<Store>(MarketAccess::real());
    store->startPlatform();
    store->setItems({favorite("AAA"), favorite("BBB")});
    awaitTask(store->refresh());
    ASSERT_EQ(store->quotes().value("AAA").price, 10);

    double good = 10;
    for (const Trouble t : {Trouble::drips, Trouble::floods}) {
        trouble = &t;
        awaitTask(store->refresh());
        EXPECT_EQ(store->quotes().value("AAA").price, good) << int(t);
        EXPECT_EQ(store->quotes().value("BBB").price, good) << int(t);
        EXPECT_FALSE(store->loading());

        trouble = nullptr;
        price = 12 + int(t);
        good = 12 + int(t);
        awaitTask(store->refresh());
        EXPECT_EQ(store->quotes().value("AAA").price, good) << int(t);
    }
    EXPECT_LT(dripped.load(), 2 * 600);
}

namespace {
// The sources with the wall clock going back an hour in a refresh's last
// step (its rates), after its answers came, once `setBack` is set.
MarketAccess settingClockBack(MarketAccess sources, FakeClock& clock, std::atomic<bool>& setBack) {
    sources.rate = [&setBack, &clock, rate = sources.rate](const QString& code) {
        if (setBack.exchange(false)) clock.set(clock.now().addSecs(-3600));
        return rate(code);
    };
    return sources;
}

const char* const kEcbPath = "/stats/eurofxref/eurofxref-hist-90d.xml";
const char* const kEcbFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<gesmes:Envelope xmlns:gesmes="http://www.gesmes.org/xml/2002-08-01" xmlns="http://www.ecb.int/vocabulary/2002-08-01/eurofxref">
  <Cube><Cube time="2026-03-02"><Cube currency="USD" rate="1.10"/></Cube><Cube time="2026-02-27"><Cube currency="USD" rate="1.08"/></Cube></Cube>
</gesmes:Envelope>)";

// The key-less sources for real: the reference rates and CoinGecko from
// fakes, no provider key, no Google connection. Quotes of other symbols come
// from the scripted market.
class StoreOverFreeSources : public StoreRefresh {
protected:
    StoreOverFreeSources() {
        ECB::clearCache();
        Gecko::clearCaches();
        qputenv("VENDANE_ECB_URL", QByteArray::fromStdString(ecb.url()));
        qputenv("VENDANE_COINGECKO_URL", QByteArray::fromStdString(gecko.url()));
        Market::Sources sources;
        sources.secret = [](const QString&) -> std::optional<QString> { return std::nullopt; };
        Market::setSources(sources);
        Market::issue.set(std::nullopt);
        Net::setLimits({std::chrono::seconds(1), 64 * 1024});
    }
    ~StoreOverFreeSources() override {
        stop = true;
        Net::setLimits(Net::Limits{});
        Market::setSources({});
        Market::issue.set(std::nullopt);
        qputenv("VENDANE_ECB_URL", "http://127.0.0.1:9");
        qputenv("VENDANE_COINGECKO_URL", "http://127.0.0.1:9");
        ECB::clearCache();
        Gecko::clearCaches();
    }
    MarketAccess access() const {
        MarketAccess m = market.access();
        const MarketAccess real = MarketAccess::real();
        m.quote = [scripted = m.quote, live = real.quote](const QString& symbol) {
            return symbol.endsWith(u"=X") || symbol.endsWith(u"-USD") ? live(symbol) : scripted(symbol);
        };
        m.prefetch = real.prefetch;
        m.issue = real.issue;
        m.rate = real.rate;
        m.convert = real.convert;
        m.round = real.round;
        return m;
    }
    std::unique_ptr<Store> settledStore() {
        auto store = std::make_unique<Store>(access());
        store->startPlatform();
        EXPECT_TRUE(spinUntil([&] { return !store->loading(); }));
        return store;
    }

    // One byte every 100 ms until the test ends.
    void drips(httplib::Response& res) {
        res.set_chunked_content_provider("text/xml", [this](size_t, httplib::DataSink& sink) {
            while (!stop) {
                if (!sink.write(" ", 1)) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            return false;
        });
    }

    std::atomic<bool> stop{false};
    FakeService ecb{8};
    FakeService gecko;
};
}  // namespace

// Each rate the refresh needs asks the reference rates and, failing, their
// pair quote, which asks them again: with a bank that drips, one after
// another that held the refresh (and its loading mark) for many deadlines.
TEST_F(StoreOverFreeSources, ADrippingRateServiceHoldsTheRefreshAboutOneDeadlineAndIsAskedOnce) {
    ecb.on("GET", kEcbPath, [this](const httplib::Request&, httplib::Response& res) { drips(res); });
    auto store = settledStore();
    QList<Item> items;
    for (const char* currency : {"CHF", "GBP", "JPY", "SEK", "CAD"}) {
        const QString symbol = QStringLiteral("IN.") + currency;
        market.quote(symbol, quoteOf(10, 10, currency));
        items.append(favorite(symbol));
    }
    store->setItems(items);
    ASSERT_TRUE(spinUntil([&] { return !store->loading(); }));
    ecb.clear();

    QElapsedTimer took;
    took.start();
    awaitTask(store->refresh());
    EXPECT_LT(took.elapsed(), Net::limits().deadline.count() + 1500);
    EXPECT_EQ(ecb.count(), 1u);
    EXPECT_FALSE(store->loading());
    EXPECT_EQ(store->quotes().value("IN.CHF").price, 10);  // the quotes came all the same
}

// Quotes the free sources serve from what they kept (the reference rates for
// an hour, CoinGecko's prices for a minute) are not news: with the services
// down, the update time stays and the outage is shown.
TEST_F(StoreOverFreeSources, CachedAnswersOfServicesThatAreDownNeitherMoveTheUpdateTimeNorHideTheOutage) {
    FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(15, 0), Qt::UTC));
    std::atomic<bool> down{false};
    const std::string html = "<!DOCTYPE html><html><body>Maintenance</body></html>";
    ecb.on("GET", kEcbPath, [&](const httplib::Request&, httplib::Response& res) {
        if (down)
            res.set_content(html, "text/html");
        else
            res.set_content(kEcbFile, "text/xml");
    });
    gecko.on("GET", "/api/v3/simple/price", [&](const httplib::Request&, httplib::Response& res) {
        if (down)
            res.set_content(html, "text/html");
        else
            res.set_content(R"({"bitcoin":{"usd":50000,"usd_24h_change":1.5}})", "application/json");
    });
    auto store = settledStore();
    store->setIndices({favorite("EURUSD=X"), favorite("BTC-USD")});
    ASSERT_TRUE(spinUntil([&] { return !store->loading(); }));
    clock.advance(10);
    awaitTask(store->refresh());
    ASSERT_EQ(store->quotes().value("EURUSD=X").price, 1.10);
    ASSERT_EQ(store->quotes().value("BTC-USD").price, 50000);
    const QDateTime brought = clock.now();
    ASSERT_EQ(store->lastUpdate(), brought);
    ASSERT_EQ(store->dataIssue(), std::nullopt);

    // Down: the rates are still fresh in memory, the coin price is not.
    down = true;
    for (int minute = 1; minute <= 2; ++minute) {
        clock.advance(60);
        awaitTask(store->refresh());
        EXPECT_EQ(store->lastUpdate(), brought) << minute;
        EXPECT_EQ(store->dataIssue(), MarketError(MarketError::unreachable)) << minute;
        EXPECT_EQ(store->quotes().value("EURUSD=X").price, 1.10);  // the old prices stay shown
        EXPECT_EQ(store->quotes().value("BTC-USD").price, 50000);
    }

    down = false;
    clock.advance(60);
    awaitTask(store->refresh());
    EXPECT_EQ(store->lastUpdate(), clock.now());
    EXPECT_EQ(store->dataIssue(), std::nullopt);
}

// The wall clock goes back an hour under a running refresh (the network time
// sets right a clock that ran ahead), and every price then rises by a tenth.
// The coin price and the reference rates come again when they fall due, not
// an hour later; what the sources kept moves no update time; the alert judges
// the new price; the times shown stay wall-clock times.
TEST_F(StoreOverFreeSources, AWallClockSetBackUnderARefreshFreezesNoPriceAndNoRate) {
    FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(15, 0), Qt::UTC));
    std::atomic<bool> risen{false};
    std::string risenFile = kEcbFile;
    risenFile.replace(risenFile.find("1.10"), 4, "1.21");
    ecb.on("GET", kEcbPath, [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(risen ? risenFile : std::string(kEcbFile), "text/xml");
    });
    gecko.on("GET", "/api/v3/simple/price", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(risen ? R"({"bitcoin":{"usd":73906.06}})" : R"({"bitcoin":{"usd":67187.33}})",
                        "application/json");
    });
    std::atomic<bool> setBack{false};
    auto store = std::make_unique<Store>(settingClockBack(access(), clock, setBack));
    store->startPlatform();
    ASSERT_TRUE(spinUntil([&] { return !store->loading(); }));
    PriceAlert alert = alertOn("BTC-USD", true);
    alert.value = 70000;
    store->setAlerts({alert});
    store->setIndices({favorite("EURUSD=X"), favorite("BTC-USD")});
    ASSERT_TRUE(spinUntil([&] { return !store->loading(); }));
    clock.advance(10);
    setBack = true;
    awaitTask(store->refresh());
    ASSERT_FALSE(setBack);
    ASSERT_EQ(store->quotes().value("BTC-USD").price, 67187.33);
    const QDateTime updated = clock.now();
    ASSERT_EQ(store->lastUpdate(), updated);

    // 20 s later: the prices kept are still fresh, and no news.
    risen = true;
    clock.advance(20);
    awaitTask(store->refresh());
    EXPECT_EQ(store->quotes().value("BTC-USD").price, 67187.33);
    EXPECT_EQ(store->lastUpdate(), updated);
    EXPECT_TRUE(store->alerts()[0].active);

    // A minute after it was read the coin price is asked again.
    clock.advance(40);
    awaitTask(store->refresh());
    EXPECT_EQ(store->quotes().value("BTC-USD").price, 73906.06);
    EXPECT_FALSE(store->alerts()[0].active);
    EXPECT_EQ(store->lastUpdate(), clock.now());

    // An hour after their download the rates are read again.
    EXPECT_EQ(store->quotes().value("EURUSD=X").price, 1.10);
    clock.advance(3600);
    awaitTask(store->refresh());
    EXPECT_EQ(store->quotes().value("EURUSD=X").price, 1.21);
    EXPECT_EQ(store->fx().value("USD"), 1.21);
    EXPECT_EQ(store->lastUpdate(), clock.now());
}

// A newcomer without any data source: a stock no source can price shows that
// it has no quote (and offers a price by hand) instead of loading for good;
// the key-less sources still price what they serve.
TEST_F(StoreOverFreeSources, WithoutADataSourceAStockHasNoQuoteAndTheFreeSourcesStillPrice) {
    ecb.reply("GET", kEcbPath, 200, kEcbFile, "text/xml");
    gecko.reply("GET", "/api/v3/simple/price", 200, R"({"bitcoin":{"usd":50000}})");
    auto store = std::make_unique<Store>(MarketAccess::real());
    store->startPlatform();
    ASSERT_TRUE(spinUntil([&] { return !store->loading(); }));
    store->setItems({favorite("AAPL"), favorite("BTC-USD"), favorite("EURUSD=X")});
    ASSERT_TRUE(spinUntil([&] { return !store->loading(); }));
    awaitTask(store->refresh());
    EXPECT_EQ(store->noQuote(), QSet<QString>{"AAPL"});
    EXPECT_EQ(store->quotes().value("BTC-USD").price, 50000);
    EXPECT_EQ(store->quotes().value("EURUSD=X").price, 1.10);
    EXPECT_EQ(store->dataIssue(), MarketError(MarketError::noSource));

    // A price entered by hand stands in, and the listing leaves the set.
    ASSERT_TRUE(awaitTask(store->setManual("AAPL", 150, std::nullopt, std::nullopt)));
    awaitTask(store->refresh());
    EXPECT_TRUE(store->noQuote().isEmpty());
    EXPECT_TRUE(store->quotes().value("AAPL").estimated);
}

namespace {
// The real market layer over the fake Google token and Sheets services, with
// a Google connection and no provider key; rates from the scripted market.
class StoreOverGoogle : public StoreRefresh {
protected:
    StoreOverGoogle() {
        // A fetch an earlier test left in flight fails against its gone fake
        // and pauses the sheet in real time: it lands first, then the pause
        // goes.
        EXPECT_TRUE(spinUntil([] { return !GoogleSheet::shared().fetching(); }));
        GoogleSheet::shared().reachable();
        GoogleSheet::shared().setSleep([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
        EXPECT_TRUE(Keychain::set(kRefresh, kAccount));
        google.acceptRefresh(kRefresh.toStdString());
        google.listings["AAPL"] =
            QJsonObject{{"price", 190.5}, {"closeyest", 188.0}, {"name", "Apple Inc"}, {"currency", "USD"}};
        Market::Sources sources;
        sources.secret = [](const QString& account) -> std::optional<QString> {
            if (account == kAccount) return kRefresh;
            return std::nullopt;
        };
        Market::setSources(sources);
        Market::issue.set(std::nullopt);
        market.rate("USD", 1.08);
    }
    ~StoreOverGoogle() override {
        Market::setSources({});
        Market::issue.set(std::nullopt);
        Keychain::set(std::nullopt, kAccount);
        GoogleSheet::shared().reachable();
        GoogleSheet::shared().reset();
        GoogleSheet::shared().setSleep({});
    }
    MarketAccess access() const {
        MarketAccess m = market.access();
        const MarketAccess real = MarketAccess::real();
        m.quote = real.quote;
        m.prefetch = real.prefetch;
        m.issue = real.issue;
        return m;
    }

    inline static const QString kAccount = QStringLiteral("google.refresh");
    inline static const QString kRefresh = QStringLiteral("1//0rt-stored");
    FakeGoogle google;
};
}  // namespace

// Google rejects the stored refresh token (the user revoked the access): the
// keyring item goes, and the connection with it, in that refresh and in every
// one after it.
TEST_F(StoreOverGoogle, ARejectedRefreshTokenEndsTheConnection) {
    FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(15, 0), Qt::UTC));
    Market::setSources({});  // the connection as the keyring has it
    auto store = std::make_unique<Store>(access());
    store->startPlatform();
    ASSERT_TRUE(spinUntil([&] { return !store->loading(); }));
    store->setItems({favorite("AAPL")});
    awaitTask(store->refresh());
    ASSERT_TRUE(store->googleConnected());
    ASSERT_EQ(store->quotes().value("AAPL").price, 190.5);

    // Each refresh an hour later, when the rows read before are stale.
    google.rejectAllRefresh();
    google.expireAccessTokens();
    QSignalSpy told(store.get(), &Store::googleConnectedChanged);
    clock.advance(3600);
    awaitTask(store->refresh());
    EXPECT_EQ(Keychain::get(kAccount), std::nullopt);
    EXPECT_FALSE(store->googleConnected());
    EXPECT_EQ(told.count(), 1);
    for (int later = 1; later <= 2; ++later) {
        clock.advance(3600);
        awaitTask(store->refresh());
        EXPECT_EQ(store->dataIssue(), MarketError(MarketError::noSource)) << later;
        EXPECT_FALSE(store->googleConnected()) << later;
    }
    EXPECT_EQ(told.count(), 1);
}

// While Google does not answer, the sheet backs off and serves the rows it
// read before: the quotes stay shown, but the update time stays at the last
// refresh in which Google answered.
TEST_F(StoreOverGoogle, CachedRowsServedWhileGoogleDoesNotAnswerLeaveTheUpdateTime) {
    FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(15, 0), Qt::UTC));  // a Monday, New York trading
    auto store = std::make_unique<Store>(access());
    store->startPlatform();
    ASSERT_TRUE(spinUntil([&] { return !store->loading(); }));
    store->setItems({favorite("AAPL")});
    ASSERT_TRUE(spinUntil([&] { return !store->loading(); }));
    clock.advance(10);
    awaitTask(store->refresh());
    ASSERT_EQ(store->quotes().value("AAPL").price, 190.5);
    const QDateTime answered = clock.now();
    ASSERT_EQ(store->lastUpdate(), answered);

    // The rows go stale, Google answers with server errors, and the sheet
    // pauses: each refresh gets the rows read before.
    google.failSheets([](const httplib::Request&) { return 503; });
    for (const int seconds : {200, 30, 30}) {
        clock.advance(seconds);
        awaitTask(store->refresh());
        EXPECT_EQ(store->quotes().value("AAPL").price, 190.5);
        EXPECT_EQ(store->lastUpdate(), answered) << seconds;
    }

    // Google answers again after the pause: the new row moves the time.
    google.failSheets({});
    google.listings["AAPL"]["price"] = 191.0;
    clock.advance(300);
    awaitTask(store->refresh());
    EXPECT_EQ(store->quotes().value("AAPL").price, 191.0);
    EXPECT_EQ(store->lastUpdate(), clock.now());
    EXPECT_EQ(store->dataIssue(), std::nullopt);
}

// The wall clock goes back an hour under a running refresh, then the price in
// the sheet rises by a tenth: the rows are read again when they fall due, not
// an hour later, and the rows kept until then move no update time.
TEST_F(StoreOverGoogle, AWallClockSetBackUnderARefreshFreezesNoRow) {
    FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(14, 45), Qt::UTC));  // Xetra trading
    const std::string sap = Sym::toGoogle("SAP.DE")->toStdString();
    google.listings[sap] = QJsonObject{{"price", 91.30}, {"closeyest", 90.0}, {"currency", "EUR"}};
    std::atomic<bool> setBack{false};
    auto store = std::make_unique<Store>(settingClockBack(access(), clock, setBack));
    store->startPlatform();
    ASSERT_TRUE(spinUntil([&] { return !store->loading(); }));
    store->setItems({favorite("SAP.DE")});
    ASSERT_TRUE(spinUntil([&] { return !store->loading(); }));
    clock.advance(10);
    setBack = true;
    awaitTask(store->refresh());
    ASSERT_FALSE(setBack);
    ASSERT_EQ(store->quotes().value("SAP.DE").price, 91.30);
    const QDateTime updated = clock.now();
    ASSERT_EQ(store->lastUpdate(), updated);

    google.listings[sap]["price"] = 100.43;
    const size_t reads = google.sheets.count();
    clock.advance(20);
    awaitTask(store->refresh());
    EXPECT_EQ(store->quotes().value("SAP.DE").price, 91.30);
    EXPECT_EQ(store->lastUpdate(), updated);
    EXPECT_EQ(google.sheets.count(), reads);

    // The rows hold 120 s and the jitter while Xetra trades.
    clock.advance(120 + 21);
    awaitTask(store->refresh());
    EXPECT_EQ(store->quotes().value("SAP.DE").price, 100.43);
    EXPECT_EQ(store->lastUpdate(), clock.now());
    EXPECT_EQ(store->dataIssue(), std::nullopt);
}

// Google stops answering after the rows were read, while another source
// (CoinGecko) answers every refresh. Each refresh of the pause that follows,
// the rows shown are the ones read before: the banner stays for all of them
// and the update time stays at the last read, until Google answers again.
TEST_F(StoreOverGoogle, AnOutageAfterARowsReadStaysSaidAndTheUpdateTimeStays) {
    FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(14, 45), Qt::UTC));  // New York and Xetra trading
    const std::string sap = Sym::toGoogle("SAP.DE")->toStdString();
    google.listings["MSFT"] = QJsonObject{{"price", 410.0}, {"closeyest", 405.0}, {"currency", "USD"}};
    google.listings[sap] = QJsonObject{{"price", 180.0}, {"closeyest", 178.0}, {"currency", "EUR"}};
    Market::Sources sources = Market::sources();
    sources.geckoPrefetch = [](const QStringList&) -> QCoro::Task<> { co_return; };
    sources.geckoQuote = [](const QString&) -> QCoro::Task<Quote> {
        Quote q;
        q.price = q.previousClose = 60000;
        q.currency = QStringLiteral("USD");
        q.receivedMs = Clock::monotonicMs();
        co_return q;
    };
    Market::setSources(sources);
    auto store = std::make_unique<Store>(access());
    store->startPlatform();
    ASSERT_TRUE(spinUntil([&] { return !store->loading(); }));
    store->setItems({favorite("AAPL"), favorite("MSFT"), favorite("SAP.DE"), favorite("BTC-USD")});
    ASSERT_TRUE(spinUntil([&] { return !store->loading(); }));
    clock.advance(10);
    awaitTask(store->refresh());
    ASSERT_EQ(store->quotes().value("SAP.DE").price, 180.0);

    const struct {
        int status;
        MarketError::Case issue;
    } cases[] = {
        {503, MarketError::googleUnreachable},
        {429, MarketError::busy},
        {400, MarketError::unreachable},  // the tab renamed: no back-off
    };
    for (const auto& c : cases) {
        const QDateTime read = clock.now();
        ASSERT_EQ(store->lastUpdate(), read) << c.status;
        ASSERT_EQ(store->dataIssue(), std::nullopt) << c.status;
        google.failSheets([status = c.status](const httplib::Request&) { return status; });
        // The rows fall due, then a refresh every 15 s within the pause.
        clock.advance(200);
        for (int i = 0; i < 4; ++i) {
            awaitTask(store->refresh());
            EXPECT_EQ(store->dataIssue(), MarketError(c.issue)) << c.status << " refresh " << i;
            EXPECT_EQ(store->lastUpdate(), read) << c.status << " refresh " << i;
            EXPECT_EQ(store->quotes().value("AAPL").price, 190.5) << c.status;
            clock.advance(15);
        }
        // Google answers again once the pause is over.
        google.failSheets({});
        clock.advance(100);
        awaitTask(store->refresh());
        EXPECT_EQ(store->lastUpdate(), clock.now()) << c.status;
        EXPECT_EQ(store->dataIssue(), std::nullopt) << c.status;
    }
}
