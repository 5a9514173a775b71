#include <QSignalSpy>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <csignal>
#include <sys/resource.h>

#include "platform/clock.h"
#include "platform/prefs.h"
#include "store_fixture.h"

namespace {
class StoreBackup : public StoreWithoutBar {
protected:
    void fill() {
        store->setItems({Item{"AAPL", "Apple", true, true, {{"main", {10, 95.5}}, {"p2", {2, std::nullopt}}}}});
        store->setIndices({favorite("^GSPC", "S&P 500")});
        store->setPortfolios({{"main", "Main"}, {"p2", "Pension"}});
        PriceAlert a;
        a.id = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
        a.symbol = "AAPL";
        a.name = "Apple";
        a.kind = PriceAlert::Kind::below;
        a.value = 150.25;
        store->setAlerts({a});
    }
};
}  // namespace

TEST_F(StoreBackup, TheWrittenForm) {
    fill();
    const QByteArray data = *store->exportData();
    const QByteArray expected = R"({
    "alerts": [
        {
            "active": true,
            "id": "0F8FAD5B-D9CB-469F-A165-70867728950E",
            "kind": "below",
            "name": "Apple",
            "symbol": "AAPL",
            "value": 150.25
        }
    ],
    "bar": [
        {
            "favorite": true,
            "name": "S&P 500",
            "pinned": false,
            "positions": {
            },
            "symbol": "^GSPC"
        }
    ],
    "items": [
        {
            "favorite": true,
            "name": "Apple",
            "pinned": true,
            "positions": {
                "main": {
                    "buyPrice": 95.5,
                    "shares": 10
                },
                "p2": {
                    "shares": 2
                }
            },
            "symbol": "AAPL"
        }
    ],
    "portfolios": [
        {
            "id": "main",
            "name": "Main"
        },
        {
            "id": "p2",
            "name": "Pension"
        }
    ]
}
)";
    EXPECT_EQ(QString::fromUtf8(data), QString::fromUtf8(expected));
}

TEST_F(StoreBackup, ExportThenRestore) {
    fill();
    const QDateTime now = Clock::now();
    store->setManualQuotes({{"FUND", ManualQuote{10, "EUR", now, {}, {}, {}}}});
    store->setActivePortfolio("p2");
    const QByteArray data = *store->exportData();
    const auto items = store->items();
    const auto bar = store->indices();
    const auto portfolios = store->portfolios();
    const auto alerts = store->alerts();

    store->setItems({});
    store->setIndices({});
    store->setPortfolios({{"main", "Main"}});
    store->setAlerts({});
    QSignalSpy refreshes(store.get(), &Store::loadingChanged);
    ASSERT_TRUE(store->importData(data));
    EXPECT_EQ(store->items(), items);
    EXPECT_EQ(store->indices(), bar);
    EXPECT_EQ(store->portfolios(), portfolios);
    EXPECT_EQ(store->alerts(), alerts);
    EXPECT_EQ(store->activePortfolio(), "all");
    EXPECT_TRUE(store->manualQuotes().contains("FUND"));  // not part of a backup
    EXPECT_GE(refreshes.count(), 1);                       // a refresh follows
    spinUntil([&] { return !store->loading(); });
    // Each list is saved.
    auto again = makeStore();
    EXPECT_EQ(again->items(), items);
    EXPECT_EQ(again->alerts(), alerts);
}

TEST_F(StoreBackup, RestoreSpecialCases) {
    ASSERT_TRUE(store->importData(R"({"items":[{"symbol":"SAP.DE","name":"SAP","shares":10,"buyPrice":95.5}],
                                      "bar":[],"portfolios":[],"alerts":[]})"));
    EXPECT_EQ(store->portfolios(), (QList<Portfolio>{{"main", "Main"}}));
    ASSERT_EQ(store->items().size(), 1);
    EXPECT_EQ(store->items()[0].positions, (QMap<QString, Position>{{"main", {10, 95.5}}}));

    const QList<Item> before = store->items();
    // The message names the first element that could not be read.
    const struct {
        const char* data;
        const char* rejection;
    } bad[] = {
        {"not json", "This file is not a Vendane backup."},
        {R"([])", "This file is not a Vendane backup."},
        {R"({"items":[],"bar":[],"portfolios":[]})", "This file is not a Vendane backup (alerts: missing)."},
        {R"({"items":{},"bar":[],"portfolios":[],"alerts":[]})", "This file is not a Vendane backup (items: not a list)."},
        {R"({"items":[],"bar":[{"symbol":"^GDAXI","name":"DAX"},7],"portfolios":[],"alerts":[]})",
         "This file is not a Vendane backup (bar, entry 2: not a record)."},
        {R"({"items":[{"symbol":"A","name":"A","positions":{"main":{"shares":"10"}}}],"bar":[],"portfolios":[],
            "alerts":[]})",
         "This file is not a Vendane backup (items, entry 1: unreadable positions)."},
        {R"({"items":[],"bar":[],"portfolios":[{"id":"main"}],"alerts":[]})",
         "This file is not a Vendane backup (portfolios, entry 1: no name)."},
        {R"({"items":[],"bar":[],"portfolios":[],"alerts":[
            {"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","symbol":"A","name":"A","kind":"above","value":1,"active":true},
            {"id":"1F8FAD5B-D9CB-469F-A165-70867728950E","symbol":"A","name":"A","kind":"move","value":1,"active":true},
            {"symbol":"A","name":"A","kind":"sideways","value":1,"active":true}]})",
         "This file is not a Vendane backup (alerts, entry 3: no id)."},
        {R"({"items":[],"bar":[],"portfolios":[],"alerts":[{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E",
            "symbol":"A","name":"A","kind":"sideways","value":1,"active":true}]})",
         "This file is not a Vendane backup (alerts, entry 1: unreadable kind)."},
    };
    for (const auto& c : bad) {
        QString rejection;
        EXPECT_FALSE(store->importData(c.data, &rejection)) << c.data;
        EXPECT_EQ(rejection, c.rejection) << c.data;
        EXPECT_EQ(store->items(), before);
    }
}

TEST_F(StoreBackup, AnEmptyStoreStillWritesEveryList) {
    store->setItems({});
    const QJsonObject doc = QJsonDocument::fromJson(*store->exportData()).object();
    EXPECT_EQ(doc.keys(), (QStringList{"alerts", "bar", "items", "portfolios"}));
    EXPECT_EQ(doc["items"], QJsonArray());
    EXPECT_EQ(doc["bar"], QJsonArray());
    EXPECT_EQ(doc["alerts"], QJsonArray());
}

TEST_F(StoreBackup, AFailedWriteKeepsTheEarlierFile) {
    fill();
    const QString path = env.prefs().dir() + "/Vendane-Backup.json";
    ASSERT_EQ(store->writeBackup(path), std::nullopt);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray earlier = file.readAll();
    file.close();
    EXPECT_EQ(earlier, *store->exportData());

    // The next backup is larger than the process may write: the write fails
    // half-way, and the earlier file must stay whole.
    QList<Item> many;
    for (int i = 0; i < 200; ++i) many << favorite(QString("SYM%1").arg(i));
    store->setItems(many);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = rlim_t(earlier.size() + 100);
    setrlimit(RLIMIT_FSIZE, &small);
    const std::optional<QString> error = store->writeBackup(path);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), earlier);
    // Nothing half-written stays beside it.
    EXPECT_EQ(QDir(env.prefs().dir()).entryList({"Vendane-Backup.json.*"}), QStringList());
}

TEST_F(StoreBackup, ABackupRemovesTheTemporaryFileAKilledOneLeft) {
    fill();
    const QString path = env.prefs().dir() + "/Vendane-Backup.json";
    QFile left(path + ".partial-Zx81Qa");
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write("{\"items\": [");
    left.flush();
    ASSERT_TRUE(left.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60), QFileDevice::FileModificationTime));
    left.close();
    ASSERT_EQ(store->writeBackup(path), std::nullopt);
    EXPECT_FALSE(left.exists());
    EXPECT_TRUE(QFile::exists(path));
}
