#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>

#include "market/market_sources.h"
#include "platform/prefs.h"
#include "sources/ecb.h"
#include "sources/google_sheet.h"
#include "sources/keychain.h"
#include "sources/settings.h"
#include "sources/symbol_info.h"
#include "store_fixture.h"
#include "support/ecb_file.h"
#include "support/as_task.h"
#include "support/fake_finnhub.h"
#include "support/fake_notifications.h"
#include "support/fake_service.h"
#include "support/google_fakes.h"

namespace {
using StoreImportTest = StoreTest;

// The preferences file as it is on disk.
QJsonObject savedFile() {
    QFile file(Prefs::shared().path());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A list the file holds; lists are kept wrapped as {"$json": …}.
QJsonArray savedList(const QString& key) { return savedFile().value(key)["$json"].toArray(); }

// The shares in "main" of each item as the preferences file on disk holds them.
QMap<QString, double> savedShares(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Lists are kept wrapped as {"$json": …}.
    const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray items = saved.value("items")["$json"].toArray();
    QMap<QString, double> shares;
    for (const QJsonValue& item : items)
        shares.insert(item["symbol"].toString(), item["positions"]["main"]["shares"].toDouble());
    return shares;
}

// A holdings list of R0…R9 with 10…19 shares each, every listing quoted
// after a pause; the store holds OLD (5 shares) and R0 (1 share).
class SlowHoldingsImport : public StoreImportTest {
protected:
    void SetUp() override {
        Prefs::shared().setJson("bar", QJsonArray());
        store = makeStore();
        store->setItems({holding("OLD", {{"main", Position{5, 10.0}}}), holding("R0", {{"main", Position{1, 10.0}}})});
        store->finishSaving();
        QByteArray csv = "Symbol;Shares\n";
        for (int i = 0; i < 10; ++i) {
            market.quote(QString("R%1").arg(i), quoteOf(10, 10));
            csv += "R" + QByteArray::number(i) + ";" + QByteArray::number(10 + i) + "\n";
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(csv);
        file.close();
        market.delay(100);
        QObject::connect(store.get(), &Store::itemsChanged, [this] { ++itemChanges; });
    }

    const QMap<QString, double> before{{"OLD", 5}, {"R0", 1}};
    QTemporaryDir dir;
    QString path = dir.filePath("holdings.csv");
    std::unique_ptr<Store> store;
    int itemChanges = 0;
};
}  // namespace

TEST_F(StoreImportTest, DroppedFilesEndInTheStoreTheBannerAndAnEscapedNotice) {
    FakeNotifications server({"body", "body-markup"});
    if (!server.ready()) GTEST_SKIP() << "no dbus-daemon";
    Prefs::shared().setJson("bar", QJsonArray());
    auto store = makeStore();
    market.quote("SAP.DE", quoteOf(120, 118, "EUR"));

    QTemporaryDir dir;
    QFile file(dir.filePath("holdings.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Symbol;Name;Shares\nSAP.DE;SAP;10\n;<b>Fish & Chips</b>;2\n");
    file.close();

    store->importFiles({file.fileName()});
    ASSERT_TRUE(spinUntil([&] { return store->importMessage().has_value(); }));
    const QString note = QString::fromUtf8("Added without price – enter it manually:");
    EXPECT_EQ(*store->importMessage(), "Imported positions: 2\n" + note + " <b>Fish & Chips</b>");
    const auto sap = store->position(store->item(DetailRef{"SAP.DE", "SAP"}), QString("main"));
    ASSERT_TRUE(sap);
    EXPECT_EQ(sap->shares, 10);
    EXPECT_TRUE(store->position(store->item(DetailRef{"<B>FISH & CHIPS</B>", ""}), QString("main")));

    // Text from the file must not become markup in the notice.
    ASSERT_TRUE(server.waitFor(1));
    EXPECT_EQ(server.received()[0].body,
              "Imported positions: 2\n" + note + " &lt;b&gt;Fish &amp; Chips&lt;/b&gt;");
}

namespace {
// A backup that holds SAP alone, written in the folder; its path, or empty.
QString sapBackup(const QTemporaryDir& dir) {
    QFile backup(dir.filePath("backup.json"));
    if (!backup.open(QIODevice::WriteOnly)) return {};
    backup.write(R"({"items": [{"symbol": "SAP.DE", "name": "SAP"}], "bar": [], "portfolios": [], "alerts": []})");
    return backup.fileName();
}
}  // namespace

// With a config folder that cannot be written, what an import brought is in
// use but would be gone at the next start: the report says so first.
TEST_F(StoreImportTest, AnImportThatCannotBeSavedSaysSo) {
    FakeNotifications server;
    if (!server.ready()) GTEST_SKIP() << "no dbus-daemon";
    auto store = makeStore();
    QTemporaryDir dir;
    const QString backup = sapBackup(dir);
    ASSERT_FALSE(backup.isEmpty());
    QFile blocker(dir.filePath("config"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Prefs::shared().setPath(dir.filePath("config/preferences.json"));  // its folder is a file

    store->importFiles({backup});
    ASSERT_TRUE(spinUntil([&] { return store->importMessage().has_value(); }));
    EXPECT_EQ(*store->importMessage(), "Not saved: the preferences file could not be written.\nImported.");
    EXPECT_TRUE(store->isFavorite("SAP.DE"));
    ASSERT_TRUE(server.waitFor(1));
    EXPECT_EQ(server.received()[0].body, *store->importMessage());

    // A write that succeeds again saves all that was left in memory.
    Prefs::shared().setPath(dir.filePath("preferences.json"));
    store->setMarket("DE");
    EXPECT_FALSE(store->unsaved());
}

// On a full disk the report says the import is not saved; once the write
// that is tried again lands, neither the banner's text nor the notification
// says so any more.
TEST_F(StoreImportTest, TheReportStopsSayingNotSavedOnceTheWriteLands) {
    FakeNotifications server;
    if (!server.ready()) GTEST_SKIP() << "no dbus-daemon";
    auto store = makeStore();
    QTemporaryDir dir;
    const QString backup = sapBackup(dir);
    ASSERT_FALSE(backup.isEmpty());
    const QString blocker = dir.filePath("full");
    QFile full(blocker);
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));
    full.close();
    env.prefs().retrySoon();
    Prefs::shared().setPath(blocker + "/preferences.json");  // under a file: nothing can be written

    store->importFiles({backup});
    ASSERT_TRUE(spinUntil([&] { return store->importMessage().has_value(); }));
    EXPECT_EQ(*store->importMessage(), "Not saved: the preferences file could not be written.\nImported.");
    ASSERT_TRUE(server.waitFor(1));
    EXPECT_EQ(server.received()[0].body, *store->importMessage());

    ASSERT_TRUE(QFile::remove(blocker));  // room again
    ASSERT_TRUE(spinUntil([&] { return !store->unsaved(); }, 5000));
    EXPECT_EQ(store->importMessage(), "Imported.");
    ASSERT_TRUE(server.waitFor(2));
    EXPECT_EQ(server.received()[1].body, "Imported.");
    EXPECT_EQ(server.received()[1].replacesId, server.received()[0].id);  // in its place, not beside it
    EXPECT_EQ(Prefs(blocker + "/preferences.json").json("items").value_or(QJsonValue()).toArray().size(), 1);
    Prefs::shared().setPath(env.prefs().file());
}

namespace {
// Every service the real market layer may reach, pointed at 127.0.0.1: EODHD
// and the ECB at fakes, the rest at a closed port.
class RealMarketServices {
public:
    RealMarketServices() {
        for (const char* name : kNames)
            previous_.append(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        for (const char* name : kNames) qputenv(name, "http://127.0.0.1:9");
        qputenv("VENDANE_EODHD_URL", QByteArray::fromStdString(eod.url()));
        qputenv("VENDANE_ECB_URL", QByteArray::fromStdString(ecb.url()));
        ecb.reply("GET", kEcbRatesPath, 200, ecbFile("2024-03-04", {{"USD", "1.10"}}), "text/xml");
        ECB::clearCache();
        SymbolInfo::reload();
        // The EODHD key as the keyring would hand it out.
        Market::Sources sources;
        sources.secret = [](const QString& account) -> std::optional<QString> {
            if (account == QLatin1String("eodhd")) return QStringLiteral("test-key");
            return std::nullopt;
        };
        Market::setSources(sources);
    }
    ~RealMarketServices() {
        Market::setSources({});
        ECB::clearCache();
        // Back to what the test run set (nothing reachable).
        for (qsizetype i = 0; i < previous_.size(); ++i) {
            if (previous_[i])
                qputenv(kNames[i], *previous_[i]);
            else
                qunsetenv(kNames[i]);
        }
    }

    FakeService eod;
    FakeService ecb;

private:
    static constexpr const char* kNames[] = {"VENDANE_EODHD_URL",       "VENDANE_ECB_URL",
                                             "VENDANE_FINNHUB_URL",     "VENDANE_COINGECKO_URL",
                                             "VENDANE_OPENFIGI_URL",    "VENDANE_GOOGLE_AUTH_URL",
                                             "VENDANE_GOOGLE_TOKEN_URL", "VENDANE_SHEETS_URL",
                                             "VENDANE_UPDATE_URL"};
    QList<std::optional<QByteArray>> previous_;
};
}  // namespace

TEST_F(StoreImportTest, TransactionListingsAreResolvedThroughTheRealMarketLayer) {
    RealMarketServices services;
    services.eod.reply("GET", "/api/search/DE0007164600", 200,
                       R"([{"Code":"SAP","Exchange":"XETRA","Name":"SAP SE","Type":"Common Stock",)"
                       R"("Country":"Germany","Currency":"EUR","ISIN":"DE0007164600"}])");
    services.eod.reply("GET", "/api/real-time/SAP.XETRA", 200,
                       R"({"code":"SAP.XETRA","timestamp":1709564400,"close":180.5,"previousClose":178})");
    Prefs::shared().setJson("bar", QJsonArray());
    auto store = std::make_unique<Store>(MarketAccess::real());
    store->startPlatform();
    ASSERT_TRUE(spinUntil([&] { return !store->loading(); }, 20000));

    // Latin-1, CRLF, decimal commas, a fee; the second security is unknown everywhere.
    QTemporaryDir dir;
    QFile file(dir.filePath("Depot.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Datum;Typ;ISIN;Name;Anzahl;Kurs;Geb\xFChr;W\xE4hrung\r\n"
               "02.01.2024;Kauf;DE0007164600;SAP SE;10;150,00;5,00;EUR\r\n"
               "03.01.2024;Kauf;XX0000000009;M\xFCller AG;2;10,00;0;EUR\r\n");
    file.close();

    store->importFiles({file.fileName()});
    ASSERT_TRUE(spinUntil([&] { return store->importMessage().has_value(); }, 20000));
    EXPECT_EQ(*store->importMessage(), QString::fromUtf8("Depot – Imported positions: 2\n"
                                                         "Added without price – enter it manually: Müller AG"));

    const QString depot = store->activePortfolio();
    ASSERT_NE(depot, "main");
    const auto sap = store->position(store->item(DetailRef{"SAP.DE", "SAP SE"}), depot);
    ASSERT_TRUE(sap);
    EXPECT_EQ(sap->shares, 10);
    ASSERT_TRUE(sap->buyPrice);
    EXPECT_DOUBLE_EQ(*sap->buyPrice, 150.5);
    EXPECT_EQ(store->quotes().value("SAP.DE").price, 180.5);
    const auto unknown = store->position(store->item(DetailRef{"XX0000000009", ""}), depot);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->buyPrice, 10);

    // The look-ups went over the wire with the stored key.
    bool searched = false;
    for (const RecordedRequest& r : services.eod.requests()) {
        EXPECT_EQ(r.param("api_token"), "test-key") << r.path;
        searched = searched || r.path == "/api/search/DE0007164600";
    }
    EXPECT_TRUE(searched);
    ASSERT_TRUE(spinUntil([&] { return !store->loading(); }, 20000));
}

TEST_F(SlowHoldingsImport, RowsLandTogetherOnceAllAreResolved) {
    store->importFiles({path});
    // Half the rows looked up: neither the lists nor the file have changed.
    ASSERT_TRUE(spinUntil([&] { return market.quoteCalls("R5") > 0; }));
    store->finishSaving();
    EXPECT_EQ(itemChanges, 0);
    EXPECT_EQ(store->items().size(), 2);
    EXPECT_EQ(savedShares(Prefs::shared().path()), before);
    // Meanwhile the file under way is named, in the panel and on disk.
    EXPECT_EQ(store->importing(), "holdings.csv");
    EXPECT_EQ(savedList("importsUnderWay"), QJsonArray{"holdings.csv"});

    ASSERT_TRUE(spinUntil([&] { return store->importMessage().has_value(); }, 20000));
    EXPECT_EQ(*store->importMessage(), "Imported positions: 10");
    EXPECT_FALSE(store->importing());
    store->finishSaving();
    EXPECT_FALSE(savedFile().contains("importsUnderWay"));
    EXPECT_EQ(itemChanges, 1);
    store->finishSaving();
    const QMap<QString, double> saved = savedShares(Prefs::shared().path());
    EXPECT_EQ(saved.size(), 11);
    EXPECT_EQ(saved.value("OLD"), 5);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(saved.value(QString("R%1").arg(i)), 10 + i) << i;
}

// A list long enough to be encoded off the GUI thread lands in one step too.
TEST_F(SlowHoldingsImport, ALongListLandsInOneStepToo) {
    QList<Item> items = store->items();
    for (int i = 0; i < 1200; ++i) items.append(favorite(QString("F%1").arg(i)));
    store->setItems(items);
    store->finishSaving();
    const QMap<QString, double> longBefore = savedShares(Prefs::shared().path());
    ASSERT_EQ(longBefore.size(), 1202);

    store->importFiles({path});
    ASSERT_TRUE(spinUntil([&] { return market.quoteCalls("R5") > 0; }));
    store->finishSaving();
    EXPECT_EQ(savedShares(Prefs::shared().path()), longBefore);

    ASSERT_TRUE(spinUntil([&] { return store->importMessage().has_value(); }, 20000));
    EXPECT_EQ(*store->importMessage(), "Imported positions: 10");
    store->finishSaving();
    const QMap<QString, double> saved = savedShares(Prefs::shared().path());
    EXPECT_EQ(saved.size(), 1211);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(saved.value(QString("R%1").arg(i)), 10 + i) << i;
}

// A transaction export lands the same way: the new depot portfolio, its
// positions and the switch to it come together once every listing is found.
TEST_F(SlowHoldingsImport, ATransactionExportLandsInOneStepToo) {
    QFile file(dir.filePath("Depot.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray csv = "Type;Symbol;Shares;Price\n";
    for (int i = 0; i < 10; ++i) csv += "Buy;R" + QByteArray::number(i) + ";" + QByteArray::number(10 + i) + ";10\n";
    file.write(csv);
    file.close();
    int portfolioChanges = 0;
    QObject::connect(store.get(), &Store::portfoliosChanged, [&] { ++portfolioChanges; });
    const QJsonArray portfoliosBefore = savedList("portfolios");

    store->importFiles({file.fileName()});
    ASSERT_TRUE(spinUntil([&] { return market.quoteCalls("R5") > 0; }));
    store->finishSaving();
    EXPECT_EQ(itemChanges, 0);
    EXPECT_EQ(portfolioChanges, 0);
    EXPECT_EQ(savedList("portfolios"), portfoliosBefore);
    EXPECT_EQ(savedShares(Prefs::shared().path()), before);

    ASSERT_TRUE(spinUntil([&] { return store->importMessage().has_value(); }, 20000));
    EXPECT_EQ(*store->importMessage(), QString::fromUtf8("Depot – Imported positions: 10"));
    EXPECT_EQ(itemChanges, 1);
    store->finishSaving();
    const QString depot = store->activePortfolio();
    EXPECT_EQ(store->portfolios().last().id, depot);
    const QJsonArray portfolios = savedList("portfolios");
    EXPECT_TRUE(std::any_of(portfolios.begin(), portfolios.end(), [&](const QJsonValue& p) {
        return p["id"].toString() == depot && p["name"].toString() == "Depot";
    }));
    int inDepot = 0;
    for (const QJsonValue& item : savedList("items")) inDepot += item["positions"][depot].isObject() ? 1 : 0;
    EXPECT_EQ(inDepot, 10);
}

// The application quit (or was killed) while rows were still being looked
// up: the next start finds the lists as they were.
TEST_F(SlowHoldingsImport, AnImportStoppedMidwayLeavesTheOldLists) {
    store->importFiles({path});
    ASSERT_TRUE(spinUntil([&] { return market.quoteCalls("R5") > 0; }));
    store.reset();
    EXPECT_EQ(savedShares(Prefs::shared().path()), before);
    // The import's pending look-ups end without touching what is gone.
    drain(400);
    Prefs::shared().flush();
    EXPECT_EQ(savedShares(Prefs::shared().path()), before);

    // The next start names the file that was not imported, once.
    store = makeStore();
    EXPECT_EQ(store->unfinishedImport(), QStringList{"holdings.csv"});
    store->finishSaving();
    EXPECT_FALSE(savedFile().contains("importsUnderWay"));
    EXPECT_EQ(makeStore()->unfinishedImport(), QStringList());
}

// A holding whose figures would make infinite or absurd sums is refused.
TEST_F(StoreImportTest, HoldingsWithAbsurdFiguresAreRefused) {
    Prefs::shared().setJson("bar", QJsonArray());
    auto store = makeStore();
    market.quote("BIG", quoteOf(120, 118));
    market.quote("DEAR", quoteOf(120, 118));
    market.quote("FINE", quoteOf(120, 118));
    QTemporaryDir dir;
    QFile file(dir.filePath("holdings.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Symbol;Shares;Buy price\nBIG;1e308;1\nDEAR;2;1e308\nFINE;2;100\n");
    file.close();

    store->importFiles({file.fileName()});
    ASSERT_TRUE(spinUntil([&] { return store->importMessage().has_value(); }));
    EXPECT_EQ(*store->importMessage(),
              "Imported positions: 1\n" + QString::fromUtf8("Not imported – figures out of range:") + " BIG, DEAR");
    EXPECT_FALSE(store->position(store->item(DetailRef{"BIG", ""}), QString("main")));
    EXPECT_FALSE(store->position(store->item(DetailRef{"DEAR", ""}), QString("main")));
    const auto fine = store->position(store->item(DetailRef{"FINE", ""}), QString("main"));
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->shares, 2);
}

namespace {
// OpenFIGI finds nothing and CoinGecko lists a coin under every share's
// ticker ("ROKU-USD Roku Token"), as it does for many.
void coinForEveryName(Market::Sources& sources) {
    sources.figiSearch = asTask([](const QString&) { return QList<SearchResult>(); });
    sources.geckoSearch = asTask([](const QString& query) {
        return QList<SearchResult>{{query + "-USD", query + " Token", "CRYPTOCURRENCY", "CoinGecko"}};
    });
    sources.geckoQuote = asTask([](const QString&) { return quoteOf(0.01, 0.01); });
    sources.geckoPrefetch = asTask([](const QStringList&) {});
}

// Finnhub as the data source, behind its rate limit.
class FinnhubImport : public StoreImportTest {
protected:
    void serve(int perWindow, std::chrono::milliseconds window) {
        finnhub = std::make_unique<FakeFinnhub>(perWindow, window);
        previous_ = qgetenv("VENDANE_FINNHUB_URL");
        qputenv("VENDANE_FINNHUB_URL", QByteArray::fromStdString(finnhub->url()));
        Prefs::shared().setText("dataProvider", "finnhub");
        Prefs::shared().setJson("bar", QJsonArray());
        SymbolInfo::reload();
        Market::Sources sources;
        sources.secret = [](const QString& account) -> std::optional<QString> {
            if (account == QLatin1String("finnhub")) return QStringLiteral("test-key");
            return std::nullopt;
        };
        coinForEveryName(sources);
        Market::setSources(sources);
        store = std::make_unique<Store>(MarketAccess::real());
    }
    void TearDown() override {
        store.reset();
        Market::setSources({});
        if (finnhub) qputenv("VENDANE_FINNHUB_URL", previous_);
    }
    // Imports the file and waits for its report.
    QString import(const QByteArray& csv, int ms = 60000) { return importHoldings(*store, dir, csv, ms); }
    std::optional<Position> position(const QString& symbol) const { return mainPosition(*store, symbol); }

    QTemporaryDir dir;
    std::unique_ptr<FakeFinnhub> finnhub;
    std::unique_ptr<Store> store;

private:
    QByteArray previous_;
};

QByteArray rows(int count, QStringList* symbols) {
    QByteArray csv = "Symbol;Shares\n";
    for (int i = 0; i < count; ++i) {
        const QString symbol = QString("S%1").arg(QChar('A' + i / 26)) + QChar('A' + i % 26);
        symbols->append(symbol);
        csv += symbol.toLatin1() + ";" + QByteArray::number(i + 1) + "\n";
    }
    return csv;
}
}  // namespace

// Finnhub's free plan answers 60 requests a minute: a file of 40 rows asks
// one quote a row and stays within it, each row at its own listing.
TEST_F(FinnhubImport, FortyRowsStayWithinTheFreePlanAtTheirOwnListings) {
    serve(60, std::chrono::minutes(1));
    QStringList symbols;
    const QByteArray csv = rows(40, &symbols);
    for (const QString& s : symbols) finnhub->quote(s, 10, 9);
    EXPECT_EQ(import(csv), "Imported positions: 40");
    EXPECT_EQ(finnhub->refused(), 0);
    for (qsizetype i = 0; i < symbols.size(); ++i) {
        EXPECT_EQ(position(symbols[i]), (Position{double(i + 1), std::nullopt})) << symbols[i].toStdString();
        EXPECT_EQ(store->quotes().value(symbols[i]).price, 10) << symbols[i].toStdString();
    }
}

// A limit met midway is waited out until the reset Finnhub names, and every
// row is still priced at its own listing.
TEST_F(FinnhubImport, ALimitMetMidwayIsWaitedOutUntilItsReset) {
    using namespace std::chrono_literals;
    serve(10, 2s);
    QStringList symbols;
    const QByteArray csv = rows(25, &symbols);
    for (const QString& s : symbols) finnhub->quote(s, 10, 9);
    EXPECT_EQ(import(csv), "Imported positions: 25");
    EXPECT_GT(finnhub->refused(), 0);
    for (const QString& s : symbols) {
        EXPECT_EQ(store->quotes().value(s).price, 10) << s.toStdString();
        EXPECT_FALSE(position(s + "-USD")) << s.toStdString();
    }
}

// A limit that lasts (its reset a day away): the rows are written under
// their own symbols without price and named with the reason; no coin of the
// same ticker takes them. Beside the user's own coin, which any of them may
// stand for, none is written and the coin keeps its position.
TEST_F(FinnhubImport, ALastingLimitLeavesRowsUnderTheirOwnSymbolsAndSaysWhy) {
    using namespace std::chrono_literals;
    serve(0, 24h);
    const QByteArray csv = "Symbol;Shares;Buy price\nROKU;29;\nBTC;327;100\n";
    EXPECT_EQ(import(csv), "Imported positions: 2\n" +
                               QString::fromUtf8("Added without price – the data source's request limit was reached:") +
                               " ROKU, BTC");
    EXPECT_EQ(position("ROKU"), (Position{29, std::nullopt}));
    EXPECT_EQ(position("BTC"), (Position{327, 100.0}));
    EXPECT_FALSE(position("ROKU-USD"));

    store->setItems({holding("BTC-USD", {{"main", Position{2, 10.5}}})});
    store->setImportMessage(std::nullopt);
    EXPECT_EQ(import(csv), "Imported positions: 0\n" +
                               QString::fromUtf8("Not imported – the data source's request limit was reached:") +
                               " ROKU, BTC");
    EXPECT_EQ(store->items(), QList<Item>{holding("BTC-USD", {{"main", Position{2, 10.5}}})});
}

// Finnhub writes US share classes with a dot and states no currency with its
// hits: BRK.B bought in dollars keeps its price, a dollar value becomes its
// shares, and the lists show it in dollars, also when the file comes again.
// A listing whose suffix names no exchange we know takes the currency its
// company profile states before a figure is converted into it.
TEST_F(FinnhubImport, AFigureIsConvertedOnlyIntoTheCurrencyTheListingTrades) {
    FakeService ecb;
    ecb.reply("GET", kEcbRatesPath, 200, ecbFile("2024-03-04", {{"USD", "1.0847"}, {"SGD", "1.45"}}), "text/xml");
    const QByteArray previousEcb = qgetenv("VENDANE_ECB_URL");
    qputenv("VENDANE_ECB_URL", QByteArray::fromStdString(ecb.url()));
    ECB::clearCache();
    serve(100000, std::chrono::minutes(1));
    finnhub->hit("US0846707026", "BRK.B", "BERKSHIRE HATHAWAY INC-CL B");
    finnhub->quote("BRK.B", 466, 460);
    finnhub->hit("SG1L01001701", "D05.SI", "DBS GROUP HOLDINGS LTD");
    finnhub->quote("D05.SI", 36, 35);
    finnhub->profile("D05.SI", "DBS Group Holdings Ltd", "SINGAPORE EXCHANGE", "SGD");
    store->setMarket("US");
    store->setDisplayCurrency("USD");

    const QByteArray trades =
        "Date;Type;ISIN;Name;Shares;Price;Currency\n"
        "2024-01-02;Buy;US0846707026;Berkshire Hathaway Inc;10;400;USD\n"
        "2024-01-03;Buy;SG1L01001701;DBS Group;10;20;EUR\n";
    for (int time = 1; time <= 2; ++time) {
        EXPECT_EQ(import(trades), QString::fromUtf8("holdings – Imported positions: 2")) << "#" << time;
        ASSERT_TRUE(spinUntil([&] { return !store->loading(); }, 20000));
        QString depot;
        for (const Portfolio& p : store->portfolios())
            if (p.name == "holdings") depot = p.id;
        EXPECT_EQ(store->position(store->item(DetailRef{"BRK.B", ""}), depot), (Position{10, 400.0})) << "#" << time;
        const auto dbs = store->position(store->item(DetailRef{"D05.SI", ""}), depot);
        ASSERT_TRUE(dbs) << "#" << time;
        EXPECT_EQ(dbs->shares, 10) << "#" << time;
        EXPECT_NEAR(*dbs->buyPrice, 29, 1e-9) << "#" << time;
        EXPECT_EQ(store->quotes().value("BRK.B").currency, "USD") << "#" << time;
        EXPECT_EQ(store->quotes().value("D05.SI").currency, "SGD") << "#" << time;
        store->setImportMessage(std::nullopt);
    }

    store->setActivePortfolio("main");
    EXPECT_EQ(import("ISIN;Name;Value\nUS0846707026;Berkshire Hathaway;4660\n"), "Imported positions: 1");
    ASSERT_TRUE(position("BRK.B"));
    EXPECT_NEAR(position("BRK.B")->shares, 10, 1e-9);

    qputenv("VENDANE_ECB_URL", previousEcb);
    ECB::clearCache();
}

namespace {
// Google as the only data source, over the fake Sheets service; OpenFIGI
// finds nothing and CoinGecko lists a coin under every ticker, as in the
// Finnhub case above.
class GoogleImport : public StoreImportTest {
protected:
    GoogleImport() {
        GoogleSheet::shared().setSleep([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
        EXPECT_TRUE(Keychain::set(kRefresh, kAccount));
        google.acceptRefresh(kRefresh.toStdString());
        google.listings["NASDAQ:AAPL"] = QJsonObject{{"price", 190.5}, {"currency", "USD"}};
        Prefs::shared().setJson("bar", QJsonArray());
        SymbolInfo::reload();
        Market::Sources sources;
        sources.secret = [](const QString& account) -> std::optional<QString> {
            if (account == kAccount) return kRefresh;
            return std::nullopt;
        };
        coinForEveryName(sources);
        Market::setSources(sources);
        store = std::make_unique<Store>(MarketAccess::real());
    }
    ~GoogleImport() override {
        store.reset();
        Market::setSources({});
        Keychain::set(std::nullopt, kAccount);
        GoogleSheet::shared().reachable();
        GoogleSheet::shared().reset();
        GoogleSheet::shared().setSleep({});
    }
    QString import(const QByteArray& csv) { return importHoldings(*store, dir, csv); }
    std::optional<Position> position(const QString& symbol) const { return mainPosition(*store, symbol); }

    inline static const QString kAccount = QStringLiteral("google.refresh");
    inline static const QString kRefresh = QStringLiteral("1//0rt-stored");
    FakeGoogle google;
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
};
}  // namespace

// The spreadsheet answering with an error the sheet has no word for (a
// renamed price tab), a lasting refusal, or a body that is no object: no
// source answered, so the rows keep their own symbols, named; neither a coin
// of the same ticker nor the user's own coin takes them.
TEST_F(GoogleImport, SpreadsheetFailuresAreNeverReadAsNothingFound) {
    using Answer = std::pair<int, std::string>;
    const struct {
        const char* what;
        std::function<Answer(const httplib::Request&)> answer;
    } cases[] = {
        {"a renamed price tab",
         [](const httplib::Request&) {
             return Answer{400, R"({"error":{"code":400,"message":"Unable to parse range: Kurse!A2:P3",)"
                                R"("status":"INVALID_ARGUMENT"}})"};
         }},
        {"a lasting refusal",
         [](const httplib::Request&) {
             return Answer{403, R"({"error":{"code":403,"message":"The caller does not have permission",)"
                                R"("status":"PERMISSION_DENIED"}})"};
         }},
        {"a body that is no object",
         [](const httplib::Request&) {
             return Answer{200, "[]"};
         }},
    };
    const QByteArray csv = "Symbol;Shares;Buy price\nROKU;29;\nBTC;327;100\n";
    for (const auto& c : cases) {
        GoogleSheet::shared().reachable();
        GoogleSheet::shared().reset();
        store->setItems({});
        google.answerSheets(c.answer);
        EXPECT_EQ(import(csv), "Imported positions: 2\n" +
                                   QString::fromUtf8("Added without price – the data source did not answer:") +
                                   " ROKU, BTC")
            << c.what;
        EXPECT_EQ(position("ROKU"), (Position{29, std::nullopt})) << c.what;
        EXPECT_EQ(position("BTC"), (Position{327, 100.0})) << c.what;
        EXPECT_FALSE(position("ROKU-USD")) << c.what;
        store->setImportMessage(std::nullopt);

        // Beside the user's own coin, which either row may stand for.
        store->setItems({holding("BTC-USD", {{"main", Position{2, 10.5}}})});
        EXPECT_EQ(import(csv), "Imported positions: 0\n" +
                                   QString::fromUtf8("Not imported – the data source did not answer:") + " ROKU, BTC")
            << c.what;
        EXPECT_EQ(store->items(), QList<Item>{holding("BTC-USD", {{"main", Position{2, 10.5}}})}) << c.what;
        store->setImportMessage(std::nullopt);
    }
}
