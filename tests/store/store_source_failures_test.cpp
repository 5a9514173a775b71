// A source that fails says nothing about what was asked: through the real
// market layer against the services on 127.0.0.1 in their wire formats, an
// import or a refresh never takes a server error, a spent quota or a passing
// limit for an answer.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cctype>
#include <chrono>

#include "market/market.h"
#include "market/market_sources.h"
#include "platform/prefs.h"
#include "sources/ecb.h"
#include "sources/figi.h"
#include "sources/gecko.h"
#include "sources/settings.h"
#include "sources/symbol_info.h"
#include "store/market_access.h"
#include "store_fixture.h"
#include "support/fake_clock.h"
#include "support/fake_eodhd.h"
#include "support/fake_finnhub.h"
#include "support/fake_service.h"

namespace {
const char* const kProblem =
    R"({"type":"about:blank","title":"Service Unavailable","status":503,"detail":"The service is down for maintenance."})";
const QString kUnanswered = QString::fromUtf8("Added without price – the data source did not answer:");
const QString kLimited = QString::fromUtf8("Added without price – the data source's request limit was reached:");
const QString kUnansweredLeftOut = QString::fromUtf8("Not imported – the data source did not answer:");
const QString kLimitedLeftOut = QString::fromUtf8("Not imported – the data source's request limit was reached:");

// Every service the market layer may reach points at a fake on 127.0.0.1:
// EODHD, Finnhub, CoinGecko and OpenFIGI; Google at a closed port.
class SourceFailures : public StoreTest {
protected:
    void SetUp() override {
        for (const char* name : kNames)
            previous_.append(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        for (const char* name : kNames) qputenv(name, "http://127.0.0.1:9");
        qputenv("VENDANE_EODHD_URL", QByteArray::fromStdString(eodhd.url()));
        qputenv("VENDANE_FINNHUB_URL", QByteArray::fromStdString(finnhub.url()));
        qputenv("VENDANE_COINGECKO_URL", QByteArray::fromStdString(gecko.url()));
        qputenv("VENDANE_OPENFIGI_URL", QByteArray::fromStdString(figi.url()));
        // CoinGecko lists a coin under every ticker, as it does for many.
        gecko.on("GET", "/api/v3/search", [](const httplib::Request& req, httplib::Response& res) {
            const std::string q = req.get_param_value("query");
            std::string lower = q;
            for (char& c : lower) c = char(std::tolower(c));
            res.set_content(R"({"coins":[{"id":")" + lower + R"(-token","symbol":")" + q + R"(","name":")" + q +
                                R"( Token"}],"exchanges":[],"categories":[]})",
                            "application/json");
        });
        gecko.reply("GET", "/api/v3/simple/price", 200,
                    R"({"bitcoin":{"usd":60000,"usd_24h_change":1.5},"roku-token":{"usd":0.01,"usd_24h_change":0}})");
        figi.reply("POST", "/v3/search", 200, R"({"data":[]})");
        figi.reply("POST", "/v3/mapping", 200, R"([{"warning":"No identifier found."}])");
        ECB::clearCache();
        Gecko::clearCaches();
        FIGI::clearCache();
        SymbolInfo::reload();
        Market::issue.set(std::nullopt);
        Prefs::shared().setJson("bar", QJsonArray());
    }
    void TearDown() override {
        store.reset();
        Market::setSources({});
        Market::issue.set(std::nullopt);
        Gecko::clearCaches();
        FIGI::clearCache();
        for (qsizetype i = 0; i < previous_.size(); ++i) {
            if (previous_[i])
                qputenv(kNames[i], *previous_[i]);
            else
                qunsetenv(kNames[i]);
        }
    }

    // The provider's key as the keyring would hand it out ("" for none).
    void start(const QString& provider) {
        Prefs::shared().setText("dataProvider", provider.isEmpty() ? QStringLiteral("eodhd") : provider);
        Market::Sources sources;
        sources.secret = [provider](const QString& account) -> std::optional<QString> {
            if (!provider.isEmpty() && account == provider) return QStringLiteral("test-key");
            return std::nullopt;
        };
        Market::setSources(sources);
        store = std::make_unique<Store>(MarketAccess::real());
        store->startPlatform();
        drain(20);
        ASSERT_TRUE(spinUntil([&] { return !store->loading(); }, 20000));
    }

    // A refresh of what the store holds, finished.
    void refresh() {
        ASSERT_TRUE(spinUntil([&] { return !store->loading(); }, 20000));
        awaitTask(store->refresh());
    }

    // Imports the file and waits for its report.
    QString import(const QByteArray& csv) { return importHoldings(*store, dir, csv); }

    std::optional<Position> position(const QString& symbol) const { return mainPosition(*store, symbol); }

    FakeEodhd eodhd;
    FakeFinnhub finnhub;
    FakeService gecko;
    FakeService figi;
    QTemporaryDir dir;
    std::unique_ptr<Store> store;

private:
    static constexpr const char* kNames[] = {
        "VENDANE_EODHD_URL",        "VENDANE_ECB_URL",      "VENDANE_FINNHUB_URL",
        "VENDANE_COINGECKO_URL",    "VENDANE_OPENFIGI_URL", "VENDANE_GOOGLE_AUTH_URL",
        "VENDANE_GOOGLE_TOKEN_URL", "VENDANE_SHEETS_URL",   "VENDANE_UPDATE_URL"};
    QList<std::optional<QByteArray>> previous_;
};
}  // namespace

// Finnhub down behind a proxy that answers 503 with a problem object (or an
// empty one): no row becomes the coin that shares its ticker, and the report
// says the source did not answer. In an empty portfolio each row stays under
// its own symbol; beside the user's own coin, which any row may stand for,
// none is written and the coin keeps its position.
TEST_F(SourceFailures, AServerErrorOfFinnhubLeavesEveryRowUnderItsOwnSymbol) {
    for (const char* body : {kProblem, "{}"}) {
        SCOPED_TRACE(body);
        start("finnhub");
        finnhub.failWith(503, body, "application/problem+json");
        store->setItems({});
        const QByteArray csv = "Symbol;Shares;Buy price\nROKU;29;\nIBM;5;\nBTC;1;100\n";
        EXPECT_EQ(import(csv), "Imported positions: 3\n" + kUnanswered + " ROKU, IBM, BTC");
        EXPECT_EQ(position("ROKU"), (Position{29, std::nullopt}));
        EXPECT_EQ(position("IBM"), (Position{5, std::nullopt}));
        EXPECT_EQ(position("BTC"), (Position{1, 100.0}));
        EXPECT_FALSE(position("ROKU-USD"));
        EXPECT_FALSE(position("IBM-USD"));
        ASSERT_TRUE(spinUntil([&] { return !store->loading(); }, 20000));

        store->setItems({holding("BTC-USD", {{"main", Position{2, 10.5}}})});
        store->setImportMessage(std::nullopt);
        EXPECT_EQ(import(csv), "Imported positions: 0\n" + kUnansweredLeftOut + " ROKU, IBM, BTC");
        EXPECT_EQ(store->items(), QList<Item>{holding("BTC-USD", {{"main", Position{2, 10.5}}})});
        ASSERT_TRUE(spinUntil([&] { return !store->loading(); }, 20000));
        store.reset();
    }
}

// OpenFIGI's mapping fails for the ISIN: the row is not looked up by its name
// instead (which finds the US depositary receipt), it stays under its ISIN.
TEST_F(SourceFailures, AServerErrorOfOpenFigiIsNoReasonToSearchByName) {
    figi.reply("POST", "/v3/mapping", 500, R"({"error":"Internal Server Error"})");
    figi.reply("POST", "/v3/search", 200,
               R"({"data":[{"figi":"BBG000BT4FC2","name":"SAP SE-SPONSORED ADR","ticker":"SAP","exchCode":"US",)"
               R"("securityType":"ADR","marketSector":"Equity","securityType2":"Depositary Receipt"}]})");
    finnhub.quote("SAP", 210, 208);
    start("finnhub");
    EXPECT_EQ(import("ISIN;Name;Shares\nDE0007164600;SAP SE;3\n"),
              "Imported positions: 1\n" + kUnanswered + " DE0007164600");
    EXPECT_EQ(position("DE0007164600"), (Position{3, std::nullopt}));
    EXPECT_FALSE(position("SAP"));
    ASSERT_TRUE(spinUntil([&] { return !store->loading(); }, 20000));
}

// EODHD's server error and its spent daily quota each name their rows for
// what they are, ISIN rows (a search) and symbol rows (a quote) alike.
TEST_F(SourceFailures, EodhdsServerErrorsAndSpentQuotaAreNamedForWhatTheyAre) {
    // Midday UTC: the quota's end is half a day away, not waited for.
    FakeClock clock(QDateTime(QDate(2024, 3, 4), QTime(12, 0), Qt::UTC));
    const struct {
        int status;
        const char* body;
        const char* type;
        QString note;
    } cases[] = {
        {500, R"({"message":"Server Error"})", "application/json", kUnanswered},
        {402, FakeEodhd::kQuotaSpent, "text/html", kLimited},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        start("eodhd");
        store->setItems({});
        eodhd.failAll(c.status, c.body, c.type);
        EXPECT_EQ(import("Symbol;ISIN;Shares\n;DE0007164600;3\nSAP.DE;;2\n"),
                  "Imported positions: 2\n" + c.note + " DE0007164600, SAP.DE");
        EXPECT_EQ(position("DE0007164600"), (Position{3, std::nullopt}));
        EXPECT_EQ(position("SAP.DE"), (Position{2, std::nullopt}));
        ASSERT_TRUE(spinUntil([&] { return !store->loading(); }, 20000));
        store.reset();
    }
}

// CoinGecko down at a start: the coin has no quote yet, but it is not a coin
// without quote (which would offer a price by hand); the banner says the
// sources do not answer.
TEST_F(SourceFailures, CoinGeckosServerErrorIsNoCoinWithoutQuote) {
    gecko.reply("GET", "/api/v3/simple/price", 503,
                R"({"status":{"error_code":503,"error_message":"The service is temporarily unavailable."}})");
    store = nullptr;
    Prefs::shared().setJson("items", QJsonArray{*holding("BTC-USD", {{"main", Position{2, 10.5}}}).toJson()});
    start("");
    refresh();
    EXPECT_GT(gecko.count(), 0u);
    EXPECT_FALSE(store->noQuote().contains("BTC-USD"));
    EXPECT_FALSE(store->quotes().contains("BTC-USD"));
    EXPECT_EQ(store->dataIssue(), MarketError(MarketError::unreachable));
}

// Finnhub's free plan counts per minute: a refresh past it says the limit is
// brief; a limit whose end is a day away still says the day is spent.
TEST_F(SourceFailures, ALimitThatEndsWithinAMinuteIsToldAsBrief) {
    using namespace std::chrono_literals;
    const struct {
        std::chrono::milliseconds window;
        QString message;
    } cases[] = {
        {1min, MarketError::passingLimitMessage()},
        {24h, MarketError::message(MarketError::limit)},
    };
    for (const auto& c : cases) {
        FakeFinnhub limited(0, c.window);
        qputenv("VENDANE_FINNHUB_URL", QByteArray::fromStdString(limited.url()));
        Prefs::shared().setJson("items", QJsonArray{*favorite("AAPL").toJson(), *favorite("MSFT").toJson()});
        start("finnhub");
        refresh();
        ASSERT_TRUE(store->dataIssue());
        EXPECT_EQ(store->dataIssue()->kind(), MarketError::limit);
        EXPECT_EQ(store->dataIssue()->message(), c.message);
        EXPECT_GT(limited.refused(), 0);
        store.reset();
    }
}

// One request of a source that answered the others failed on its own: the
// next refresh asks again, the update time moves and no banner says the
// sources are silent. A source that answered none of the prices shown is out:
// the time holds and the banner says so.
TEST_F(SourceFailures, OneRequestLostIsNoOutageOfItsSource) {
    FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(15, 0), Qt::UTC));  // New York trading
    const QStringList symbols{"AAPL", "MSFT", "NVDA"};
    QJsonArray items;
    for (const QString& s : symbols) {
        finnhub.quote(s, 100, 99);
        items.append(*favorite(s).toJson());
    }
    Prefs::shared().setJson("items", items);
    start("finnhub");
    refresh();
    ASSERT_EQ(store->quotes().size(), symbols.size());
    ASSERT_EQ(store->dataIssue(), std::nullopt);

    const struct {
        QStringList dropped;
        bool outage;
    } cases[] = {{{"MSFT"}, false}, {symbols, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dropped.join(',').toStdString());
        for (const QString& s : c.dropped) finnhub.drop(s);
        const std::optional<QDateTime> before = store->lastUpdate();
        clock.advance(30);
        refresh();
        if (c.outage) {
            EXPECT_EQ(store->lastUpdate(), before);
            EXPECT_EQ(store->dataIssue(), MarketError(MarketError::unreachable));
        } else {
            EXPECT_EQ(store->lastUpdate(), clock.now());
            EXPECT_EQ(store->dataIssue(), std::nullopt);
        }
        EXPECT_EQ(store->quotes().size(), symbols.size());
        for (const QString& s : c.dropped) finnhub.drop(s, false);
        clock.advance(30);
        refresh();
        EXPECT_EQ(store->lastUpdate(), clock.now());
        EXPECT_EQ(store->dataIssue(), std::nullopt);
    }
}

namespace {
// Apple and Microsoft by ISIN, as OpenFIGI maps them and Finnhub quotes them.
const char* const kTransactions =
    "Date;Type;ISIN;Name;Shares;Price;Currency\n"
    "2024-01-02;Buy;US0378331005;Apple;3;150;USD\n"
    "2024-01-03;Buy;US5949181045;Microsoft;2;300;USD\n";
const char* const kHoldings =
    "ISIN;Name;Shares;Buy price;Portfolio\n"
    "US0378331005;Apple;3;150;Main\n"
    "US5949181045;Microsoft;2;300;Main\n";

// How the services meet a re-import.
enum class Sources { answering, refusing, limited };

// The services of SourceFailures with OpenFIGI mapping the two ISINs, and
// each of Finnhub, OpenFIGI and CoinGecko answering, refusing the
// connection or answering 429 past the day's limit, as chosen.
class ReImport : public SourceFailures {
protected:
    void SetUp() override {
        SourceFailures::SetUp();
        figi.on("POST", "/v3/mapping", [](const httplib::Request& req, httplib::Response& res) {
            const QJsonObject job = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).array()[0].toObject();
            const QHash<QString, QPair<const char*, const char*>> listings{
                {"US0378331005", {"AAPL", "APPLE INC"}}, {"US5949181045", {"MSFT", "MICROSOFT CORP"}}};
            const auto listing = listings.constFind(job["idValue"].toString());
            if (listing == listings.cend()) {
                res.set_content(R"([{"warning":"No identifier found."}])", "application/json");
                return;
            }
            res.set_content(std::string(R"([{"data":[{"figi":"BBG000B9XRY4","name":")") + listing->second +
                                R"(","ticker":")" + listing->first +
                                R"(","exchCode":"US","compositeFIGI":"BBG000B9XRY4","securityType":"Common Stock",)"
                                R"("marketSector":"Equity","shareClassFIGI":"BBG001S5N8V8",)"
                                R"("securityType2":"Common Stock","securityDescription":")" +
                                listing->first + R"("}]}])",
                            "application/json");
        });
        figiLimited.on("POST", "/v3/mapping", limit("ratelimit-reset", "Too Many Requests", "text/plain"));
        figiLimited.on("POST", "/v3/search", limit("ratelimit-reset", "Too Many Requests", "text/plain"));
        const char* coinLimit = R"({"status":{"error_code":429,"error_message":"You've exceeded the Rate Limit."}})";
        geckoLimited.on("GET", "/api/v3/search", limit("retry-after", coinLimit, "application/json"));
        geckoLimited.on("GET", "/api/v3/simple/price", limit("retry-after", coinLimit, "application/json"));
        plenty.quote("AAPL", 190, 188);
        plenty.quote("MSFT", 410, 405);
        plenty.profile("AAPL", "Apple Inc", "NASDAQ NMS - GLOBAL MARKET");
        plenty.profile("MSFT", "Microsoft Corp", "NASDAQ NMS - GLOBAL MARKET");
    }

    // A limit whose end is an hour away: no import waits for it.
    static FakeService::Handler limit(const char* header, const char* body, const char* type) {
        return [=](const httplib::Request&, httplib::Response& res) {
            res.status = 429;
            res.set_header(header, "3600");
            res.set_content(body, type);
        };
    }

    void use(Sources sources) {
        const auto at = [](const std::string& url) { return QByteArray::fromStdString(url); };
        const QByteArray closed = "http://127.0.0.1:9";
        const bool answering = sources == Sources::answering;
        const bool limited = sources == Sources::limited;
        qputenv("VENDANE_FINNHUB_URL", answering ? at(plenty.url()) : limited ? at(spent.url()) : closed);
        qputenv("VENDANE_OPENFIGI_URL", answering ? at(figi.url()) : limited ? at(figiLimited.url()) : closed);
        qputenv("VENDANE_COINGECKO_URL", answering ? at(gecko.url()) : limited ? at(geckoLimited.url()) : closed);
        // As after a restart: nothing found before is at hand.
        FIGI::clearCache();
        Gecko::clearCaches();
    }

    // Imports the file with the sources as chosen; waits for the refresh
    // the import starts and the dividend load that follows it.
    QString reImport(const QByteArray& csv, Sources sources) {
        use(sources);
        store->setImportMessage(std::nullopt);
        const QString report = import(csv);
        spinUntil([&] { return !store->loading() && !store->loadingDividends(); }, 20000);
        return report;
    }

    // Every position the store holds, as "SYMBOL shares @ buy price".
    QStringList held() const {
        QStringList out;
        for (const Item& item : store->items())
            for (const Position& p : item.positions)
                out << item.symbol + " " + QString::number(p.shares) + " @ " +
                           (p.buyPrice ? QString::number(*p.buyPrice) : QStringLiteral("-"));
        return out;
    }

    FakeFinnhub plenty{100000};
    FakeFinnhub spent{0, std::chrono::hours(24)};
    FakeService figiLimited;
    FakeService geckoLimited;
};

const QString kApple = "AAPL 3 @ 150";
const QString kMicrosoft = "MSFT 2 @ 300";
}  // namespace

// Imported with every service answering, the file lands on AAPL and MSFT;
// imported again after a restart while none answers (no connection, or 429
// past the day's limit) each holding stays on its listing, neither moved
// onto its ISIN nor held twice; and so once they answer again.
TEST_F(ReImport, WithoutAnswersEachHoldingStaysOnItsListing) {
    const struct {
        const char* file;
        const char* csv;
        QString report;
    } files[] = {
        {"transactions", kTransactions, QString::fromUtf8("holdings – Imported positions: 2")},
        {"holdings", kHoldings, "Imported positions: 2"},
    };
    for (const auto& f : files) {
        for (const Sources sources : {Sources::refusing, Sources::limited}) {
            SCOPED_TRACE(std::string(f.file) + (sources == Sources::limited ? " at a limit" : " refused"));
            Settings::importedListings.remove();
            start("finnhub");
            store->setItems({});
            EXPECT_EQ(reImport(f.csv, Sources::answering), f.report);
            EXPECT_EQ(held(), (QStringList{kApple, kMicrosoft}));
            EXPECT_EQ(Settings::importedListings.get(),
                      (QJsonObject{{"US0378331005", "AAPL"}, {"US5949181045", "MSFT"}}));

            // Started again while the services are out of reach: what the
            // first import found is in the preferences, not in memory.
            store.reset();
            use(sources);
            start("finnhub");
            EXPECT_EQ(reImport(f.csv, sources), f.report);
            EXPECT_EQ(held(), (QStringList{kApple, kMicrosoft}));

            EXPECT_EQ(reImport(f.csv, Sources::answering), f.report);
            EXPECT_EQ(held(), (QStringList{kApple, kMicrosoft}));
            store.reset();
        }
    }
}

// A row that gives the symbol of a listing the portfolio holds beside its
// ISIN stays on that listing whatever the services do.
TEST_F(ReImport, ARowGivingTheSymbolHeldStaysOnIt) {
    for (const Sources sources : {Sources::refusing, Sources::limited, Sources::answering}) {
        SCOPED_TRACE(int(sources));
        Settings::importedListings.remove();
        start("finnhub");
        store->setItems({holding("AAPL", {{"main", Position{2, 10.5}}})});
        EXPECT_EQ(reImport("Symbol;ISIN;Name;Shares;Buy price\nAAPL;US0378331005;Apple;4;150\n", sources),
                  "Imported positions: 1");
        EXPECT_EQ(held(), QStringList{"AAPL 4 @ 150"});
        store.reset();
    }
}

// What an import during an outage left under the ISINs is gone once the
// file is imported with the services answering: each holding once.
TEST_F(ReImport, AnAnsweredImportLeavesNothingUnderAnIsin) {
    start("finnhub");
    store->setItems({holding("AAPL", {{"main", Position{3, 150.0}}}), holding("MSFT", {{"main", Position{2, 300.0}}}),
                     holding("US0378331005", {{"main", Position{3, 150.0}}}),
                     holding("US5949181045", {{"main", Position{2, 300.0}}})});
    EXPECT_EQ(reImport(kHoldings, Sources::answering), "Imported positions: 2");
    EXPECT_EQ(held(), (QStringList{kApple, kMicrosoft}));
}

namespace {
// The depot's newer export: Microsoft sold, a security no source knows.
const char* const kLaterTransactions =
    "Date;Type;ISIN;Name;Shares;Price;Currency\n"
    "2024-01-02;Buy;US0378331005;Apple;3;150;USD\n"
    "2024-01-03;Buy;US5949181045;Microsoft;2;300;USD\n"
    "2024-03-01;Sell;US5949181045;Microsoft;2;320;USD\n"
    "2024-04-01;Buy;XS0000000001;Neu AG;4;10;USD\n";
}  // namespace

// The depot holds Apple and Microsoft, and its newer export, which shows
// Microsoft sold, comes while no source answers. Where the positions came
// from a holdings list or a restored backup, no listing is remembered for
// the ISINs: nothing ties the depot's positions to the rows, so the depot
// stays exactly as it was and the report says why. After an earlier export
// the ISINs are tied, and the depot becomes the file's result.
TEST_F(ReImport, ASoldSecurityIsNeverKeptBesideTheFilesOtherChanges) {
    enum class From { holdingsList, restore, earlierExport };
    const QString left =
        QString::fromUtf8("holdings – Left as it was. Import the file again once the data source answers.\n");
    for (const From from : {From::holdingsList, From::restore, From::earlierExport}) {
        for (const Sources sources : {Sources::refusing, Sources::limited}) {
            SCOPED_TRACE(int(from) * 10 + int(sources));
            Settings::importedListings.remove();
            start("finnhub");
            store->setItems({});
            if (from == From::earlierExport) {
                EXPECT_EQ(reImport(kTransactions, Sources::answering),
                          QString::fromUtf8("holdings – Imported positions: 2"));
            } else {
                EXPECT_EQ(reImport("Symbol;Shares;Buy price;Portfolio\nAAPL;3;150;holdings\nMSFT;2;300;holdings\n",
                                   Sources::answering),
                          "Imported positions: 2");
            }
            if (from == From::restore) {
                const std::optional<QByteArray> backup = store->exportData();
                ASSERT_TRUE(backup);
                store->setItems({});
                ASSERT_TRUE(store->importData(*backup));
                spinUntil([&] { return !store->loading() && !store->loadingDividends(); }, 20000);
            }
            ASSERT_EQ(held(), (QStringList{kApple, kMicrosoft}));

            const QString report = reImport(kLaterTransactions, sources);
            if (from == From::earlierExport) {
                EXPECT_EQ(report, QString::fromUtf8("holdings – Imported positions: 2\n") +
                                      (sources == Sources::limited ? kLimited : kUnanswered) + " Neu AG");
                EXPECT_EQ(held(), (QStringList{kApple, "XS0000000001 4 @ 10"}));
            } else {
                EXPECT_EQ(report, left + (sources == Sources::limited ? kLimitedLeftOut : kUnansweredLeftOut) +
                                      " Apple, Neu AG");
                EXPECT_EQ(held(), (QStringList{kApple, kMicrosoft}));
            }
            store.reset();
        }
    }
}

// Positions restored from a backup, then the holdings list by ISIN imported
// again while no source answers: no row can be tied to what is held, so no
// row is written beside it; once the sources answer, each lands once.
TEST_F(ReImport, ARestoreThenAReImportWithoutAnswersDoublesNothing) {
    Settings::importedListings.remove();
    start("finnhub");
    store->setItems({holding("AAPL", {{"main", Position{3, 150.0}}}), holding("MSFT", {{"main", Position{2, 300.0}}})});
    const std::optional<QByteArray> backup = store->exportData();
    ASSERT_TRUE(backup);
    store->setItems({});
    ASSERT_TRUE(store->importData(*backup));
    for (int time = 1; time <= 2; ++time) {
        EXPECT_EQ(reImport(kHoldings, Sources::refusing),
                  "Imported positions: 0\n" + kUnansweredLeftOut + " US0378331005, US5949181045")
            << time;
        EXPECT_EQ(held(), (QStringList{kApple, kMicrosoft})) << time;
    }
    EXPECT_EQ(reImport(kHoldings, Sources::answering), "Imported positions: 2");
    EXPECT_EQ(held(), (QStringList{kApple, kMicrosoft}));
}
