#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTimer>
#include <limits>
#include <sys/stat.h>

#include "platform/appearance.h"
#include "platform/autostart.h"
#include "platform/hot_key.h"
#include "platform/prefs.h"
#include "records/broker.h"
#include "store_fixture.h"
#include "support/odd_files.h"

namespace {
Prefs& prefs() { return Prefs::shared(); }

QJsonValue json(const char* text) {
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

void writeLoginEntry(const QByteArray& text) {
    QDir().mkpath(QFileInfo(Autostart::path()).absolutePath());
    QFile file(Autostart::path());
    if (file.open(QIODevice::WriteOnly)) file.write(text);
}

using StoreState = StoreTest;
}  // namespace

TEST_F(StoreState, EmptyPreferencesGiveTheDefaults) {
    auto store = makeStore();
    EXPECT_TRUE(store->items().isEmpty());
    ASSERT_EQ(store->indices().size(), 8);
    for (qsizetype i = 0; i < 8; ++i) {
        EXPECT_EQ(store->indices()[i].symbol, Store::defaultIndices()[i].symbol);
        EXPECT_TRUE(store->indices()[i].favorite);
        EXPECT_FALSE(store->indices()[i].pinned);
        EXPECT_TRUE(store->indices()[i].positions.isEmpty());
    }
    EXPECT_EQ(store->portfolios(), (QList<Portfolio>{{"main", "Main"}}));
    EXPECT_EQ(store->activePortfolio(), "all");
    EXPECT_EQ(store->appearance(), "dark");
    EXPECT_EQ(store->refreshInterval(), 30);
    EXPECT_TRUE(store->hotkeyEnabled());
    EXPECT_TRUE(HotKey::shared().wanted());
    EXPECT_EQ(store->language(), "en");
    EXPECT_EQ(store->displayCurrency(), "USD");
    EXPECT_EQ(store->market(), "US");
    EXPECT_TRUE(store->hidden().isEmpty());
    EXPECT_TRUE(store->menuBarSymbols().isEmpty());
    EXPECT_EQ(store->brokerID(), Broker::all().first().id);
    EXPECT_EQ(store->broker(), Broker::all().first());
    EXPECT_EQ(store->fx(), (QHash<QString, double>{{"EUR", 1.0}}));
    // No watch list yet: the welcome is still to come.
    EXPECT_FALSE(prefs().contains("starterDone"));
    EXPECT_FALSE(prefs().contains("introDone"));
    // Open at login is wished for and registered.
    EXPECT_EQ(prefs().boolean("wantsLogin"), true);
    EXPECT_TRUE(QFile::exists(Autostart::path()));
    EXPECT_TRUE(store->launchAtLogin());
    // Nothing else was written back.
    EXPECT_FALSE(prefs().contains("items"));
    EXPECT_FALSE(prefs().contains("interval"));
}

// One bad entry costs only itself: the others stay in use, the bad ones go
// aside for recovery by hand, and the user is told once.
TEST_F(StoreState, UnreadableEntriesAreSetAsideAndTheOthersKept) {
    const QJsonValue badItem = json(R"({"symbol":1})");
    const QJsonValue badAlert = json(R"({"id":"x","symbol":"A","name":"A","kind":"sideways","value":1,"active":true})");
    const QJsonValue badQuote = json(R"({"price":"ten"})");
    prefs().setJson("items", json(R"([{"symbol":"AAPL","name":"Apple"},{"symbol":1},{"symbol":"SAP.DE","name":"SAP"}])"));
    prefs().setJson("alerts", QJsonArray{badAlert});
    prefs().setJson("manualQuotes",
                    json(R"({"FUND":{"price":10,"currency":"EUR","date":0},"BAD":{"price":"ten"}})"));
    auto store = makeStore();
    ASSERT_EQ(store->items().size(), 2);
    EXPECT_EQ(store->items()[0].symbol, "AAPL");
    EXPECT_EQ(store->items()[1].symbol, "SAP.DE");
    EXPECT_TRUE(store->alerts().isEmpty());
    EXPECT_EQ(store->manualQuotes().keys(), QStringList{"FUND"});
    EXPECT_EQ(prefs().raw("items.unreadable"), QJsonArray{badItem});
    EXPECT_EQ(prefs().raw("alerts.unreadable"), QJsonArray{badAlert});
    EXPECT_EQ(prefs().raw("manualQuotes.unreadable"), (QJsonArray{QJsonObject{{"BAD", badQuote}}}));
    EXPECT_EQ(store->unreadableLists(), (QStringList{"items", "alerts", "manualQuotes"}));
    QSignalSpy told(store.get(), &Store::unreadableListsChanged);
    store->dismissUnreadableLists();
    EXPECT_TRUE(store->unreadableLists().isEmpty());
    EXPECT_EQ(told.count(), 1);
    // A stored watch list, even one with a bad entry, means an existing user.
    EXPECT_EQ(prefs().boolean("starterDone"), true);

    // The lists were stored again without them: the next start has nothing
    // to tell, and the kept entries are still there.
    store = makeStore();
    EXPECT_EQ(store->items().size(), 2);
    EXPECT_TRUE(store->unreadableLists().isEmpty());
    EXPECT_EQ(prefs().raw("items.unreadable"), QJsonArray{badItem});

    // A later bad entry joins the earlier one.
    const QJsonValue another = json(R"({"name":"no symbol"})");
    QJsonArray items = prefs().json("items")->toArray();
    items.append(another);
    prefs().setJson("items", items);
    store = makeStore();
    EXPECT_EQ(store->items().size(), 2);
    EXPECT_EQ(prefs().raw("items.unreadable"), (QJsonArray{badItem, another}));
    EXPECT_EQ(store->unreadableLists(), QStringList{"items"});
}

// Values in a form the typed readers refuse (here a bare array, as a hand edit
// or another tool would write it) are kept aside all the same.
TEST_F(StoreState, ListsInAnUnknownFormAreKeptAsideToo) {
    const QJsonValue bare = json(R"([{"symbol":"AAPL","name":"Apple"}])");
    const QJsonValue number = json("7");
    for (const char* key : {"items", "bar", "portfolios", "alerts", "manualQuotes"}) {
        prefs().setRaw(key, bare);
        prefs().setRaw(QString(key) + ".unreadable", QJsonValue::Undefined);
    }
    prefs().setRaw("manualQuotes", number);
    auto store = makeStore(false);
    for (const char* key : {"items", "bar", "portfolios", "alerts"})
        EXPECT_EQ(prefs().raw(QString(key) + ".unreadable"), bare) << key;
    EXPECT_EQ(prefs().raw("manualQuotes.unreadable"), number);
    EXPECT_TRUE(store->items().isEmpty());
    EXPECT_EQ(store->portfolios(), (QList<Portfolio>{{"main", "Main"}}));
    EXPECT_EQ(store->unreadableLists().size(), 5);
    // Told once: the next start finds them aside already.
    EXPECT_TRUE(makeStore(false)->unreadableLists().isEmpty());

    // The next change writes the list in its own form; the kept copy stays.
    store->setItems({favorite("SAP.DE")});
    EXPECT_EQ(prefs().raw("items.unreadable"), bare);
    EXPECT_TRUE(prefs().json("items"));
}

TEST_F(StoreState, StoredValuesOfTheWrongKindReadAsTheirDefaults) {
    prefs().setText("interval", "60");
    prefs().setText("hotkey", "no");
    prefs().setText("wantsLogin", "no");
    prefs().setJson("bar", QJsonArray());
    prefs().setJson("hidden", json(R"(["A", 3])"));
    auto store = makeStore();
    EXPECT_EQ(store->refreshInterval(), 30);
    EXPECT_TRUE(store->hotkeyEnabled());
    EXPECT_TRUE(QFile::exists(Autostart::path()));  // "no" as text still counts as true
    EXPECT_TRUE(store->indices().isEmpty());         // an empty bar is a bar
    EXPECT_TRUE(store->hidden().isEmpty());
}

TEST_F(StoreState, OnlyTheOfferedIntervalsAreUsed) {
    const std::pair<double, double> cases[] = {{15, 15}, {30, 30}, {60, 60}, {300, 300}, {45, 30}, {0, 30}, {-5, 30}};
    for (const auto& [storedValue, expected] : cases) {
        prefs().setNumber("interval", storedValue);
        auto store = makeStore(false);
        EXPECT_EQ(store->refreshInterval(), expected) << storedValue;
        store->setRefreshInterval(storedValue);
        EXPECT_EQ(store->refreshInterval(), expected) << storedValue;
        EXPECT_EQ(store->findChild<QTimer*>()->interval(), int(expected * 1000));
        drain(20);
        spinUntil([&] { return !store->loading(); });
    }
}

TEST_F(StoreState, WithoutTheWishNoLoginEntryIsMade) {
    prefs().setBool("wantsLogin", false);
    auto store = makeStore();
    EXPECT_FALSE(QFile::exists(Autostart::path()));
    EXPECT_FALSE(store->launchAtLogin());
}

TEST_F(StoreState, ALoginFailureReturnsTheSystemsText) {
    QDir(env.configHome()).mkpath(".");
    QFile blocker(env.configHome() + "/autostart");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto store = makeStore();
    const std::optional<QString> error = store->setLaunchAtLogin(true);
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->isEmpty());
    EXPECT_FALSE(store->launchAtLogin());
    EXPECT_EQ(prefs().boolean("wantsLogin"), true);
    EXPECT_EQ(store->setLaunchAtLogin(false), std::nullopt);
    EXPECT_EQ(prefs().boolean("wantsLogin"), false);
}

TEST_F(StoreState, EachAssignmentIsSavedAtOnceAlsoWhenUnchanged) {
    auto store = makeStore();
    store->setActivePortfolio("main");
    EXPECT_EQ(prefs().text("activePortfolio"), "main");
    store->setAppearance("light");
    EXPECT_EQ(prefs().text("appearance"), "light");
    store->setRefreshInterval(60);
    EXPECT_EQ(prefs().number("interval"), 60);
    store->setMenuBarSymbols({"^GDAXI", "BTC-USD"});
    EXPECT_EQ(prefs().json("menuBarSymbols"), json(R"(["^GDAXI","BTC-USD"])"));
    store->setHotkeyEnabled(false);
    EXPECT_EQ(prefs().boolean("hotkey"), false);
    EXPECT_FALSE(HotKey::shared().wanted());
    store->setHotkeyEnabled(true);
    store->setMarket("DE");
    EXPECT_EQ(prefs().text("market"), "DE");
    store->setHidden({"AAPL"});
    EXPECT_EQ(prefs().json("hidden"), json(R"(["AAPL"])"));
    store->setDisplayCurrency("EUR");
    EXPECT_EQ(prefs().text("currency"), "EUR");
    store->setBrokerID(Broker::all().last().id);
    EXPECT_EQ(prefs().text("broker"), Broker::all().last().id);
    EXPECT_EQ(store->broker(), Broker::all().last());
    store->setItems({favorite("AAPL", "Apple")});
    EXPECT_EQ(prefs().json("items"), json(R"([{"symbol":"AAPL","name":"Apple","favorite":true,"pinned":false,"positions":{}}])"));
    store->setPortfolios({{"main", "Depot"}});
    EXPECT_EQ(prefs().json("portfolios"), json(R"([{"id":"main","name":"Depot"}])"));

    // The same value again is still written.
    prefs().remove("market");
    store->setMarket("DE");
    EXPECT_EQ(prefs().text("market"), "DE");

    // A new store reads all of it back.
    auto again = makeStore();
    EXPECT_EQ(again->activePortfolio(), "main");
    EXPECT_EQ(again->appearance(), "light");
    EXPECT_EQ(again->refreshInterval(), 60);
    EXPECT_EQ(again->menuBarSymbols(), (QStringList{"^GDAXI", "BTC-USD"}));
    EXPECT_EQ(again->market(), "DE");
    EXPECT_EQ(again->hidden(), QSet<QString>{"AAPL"});
    EXPECT_EQ(again->displayCurrency(), "EUR");
    EXPECT_EQ(again->brokerID(), Broker::all().last().id);
    again->setBrokerID("no such broker");
    EXPECT_EQ(again->broker(), Broker::all().first());
    EXPECT_EQ(again->items(), store->items());
}

TEST_F(StoreState, LanguageAndAppearanceApplyAtOnce) {
    prefs().setText("lang", "de");
    prefs().setText("appearance", "light");
    auto store = makeStore();
    EXPECT_EQ(Languages::lang(), "de");
    EXPECT_EQ(Appearance::mode(), "light");
    store->setLanguage("fr");
    EXPECT_EQ(Languages::lang(), "fr");
    EXPECT_EQ(prefs().text("lang"), "fr");
    store->setAppearance("system");
    EXPECT_EQ(Appearance::mode(), "system");
}

TEST_F(StoreState, ProviderChangeEmptiesQuotesAndRefreshesGoogleOnlyOnAChange) {
    market.quote("AAPL", quoteOf(100, 99));
    prefs().setJson("items", json(R"([{"symbol":"AAPL","name":"Apple"}])"));
    prefs().setJson("bar", QJsonArray());
    auto store = makeStore();
    ASSERT_TRUE(store->quotes().contains("AAPL"));

    QSignalSpy refreshes(store.get(), &Store::loadingChanged);
    store->setDataProvider(DataProvider::eodhd);  // same value: still acts
    EXPECT_EQ(prefs().text("dataProvider"), "eodhd");
    EXPECT_GE(refreshes.count(), 1);  // a refresh started (it may even be done)
    ASSERT_TRUE(spinUntil([&] { return !store->loading(); }));
    EXPECT_EQ(market.quoteCalls("AAPL"), 1);

    market.reset();
    const bool connected = store->googleConnected();
    refreshes.clear();
    store->setGoogleConnected(connected);  // no change: nothing happens
    EXPECT_EQ(refreshes.count(), 0);
    store->setGoogleConnected(!connected);
    EXPECT_GE(refreshes.count(), 1);
    ASSERT_TRUE(spinUntil([&] { return !store->loading(); }));
    EXPECT_EQ(market.quoteCalls("AAPL"), 1);
}

TEST_F(StoreState, NumbersThatAreNotFiniteNeverEnterTheLists) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    auto store = makeStore();
    Item item = favorite("AAPL");
    item.positions.insert("main", {nan, 10});
    item.positions.insert("p2", {5, inf});
    store->setItems({item});
    ASSERT_EQ(store->items().size(), 1);
    EXPECT_EQ(store->items()[0].positions, (QMap<QString, Position>{{"p2", {5, std::nullopt}}}));
    EXPECT_TRUE(prefs().json("items").has_value());

    PriceAlert alert;
    alert.symbol = "AAPL";
    alert.value = nan;
    store->addAlert(alert);
    EXPECT_TRUE(store->alerts().isEmpty());
    EXPECT_FALSE(store->setQuote("AAPL", quoteOf(inf, 1)));
    EXPECT_FALSE(store->quotes().contains("AAPL"));
}

TEST_F(StoreState, AListThatCannotBeWrittenIsReported) {
    auto store = makeStore();
    QSignalSpy failed(store.get(), &Store::saveFailed);
    // A folder where the preferences file should be: nothing can be written.
    const QString path = env.prefs().dir() + "/blocked";
    QDir().mkpath(path + "/preferences.json");
    Prefs::shared().setPath(path + "/preferences.json");
    store->setItems({favorite("AAPL")});
    Prefs::shared().setPath(env.prefs().file());
    // Written on the preferences' own thread: the report comes a moment later.
    ASSERT_TRUE(spinUntil([&] { return failed.count() > 0; }));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), "items");
}

TEST_F(StoreState, TheEarlierBuildsPreferencesAreCopiedOnce) {
    const QString earlier = env.configHome() + "/tallyra/preferences.json";
    {
        QDir().mkpath(env.configHome() + "/tallyra");
        Prefs old(earlier);
        old.setJson("items", json(R"([{"symbol":"SAP.DE","name":"SAP"}])"));
        old.setText("lang", "de");
        old.setNumber("interval", 60);
        old.setBool("NSWindowFrame", true);
        old.setText("AppleLanguages", "de");
    }
    const QByteArray before = [&] {
        QFile f(earlier);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_EQ(Store::earlierPreferencesPath(), earlier);
    Store::migrateFromTallyra();
    EXPECT_EQ(prefs().boolean("migratedTallyra"), true);
    EXPECT_EQ(prefs().text("lang"), "de");
    EXPECT_EQ(prefs().number("interval"), 60);
    EXPECT_FALSE(prefs().contains("NSWindowFrame"));
    EXPECT_FALSE(prefs().contains("AppleLanguages"));
    QFile f(earlier);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);  // the earlier file is left as it was

    // The copied watch list makes this an existing user.
    auto store = makeStore();
    ASSERT_EQ(store->items().size(), 1);
    EXPECT_EQ(store->items()[0].symbol, "SAP.DE");
    EXPECT_EQ(store->language(), "de");
    EXPECT_EQ(prefs().boolean("starterDone"), true);

    // Once only: a later change there is not copied again.
    prefs().setText("lang", "en");
    Store::migrateFromTallyra();
    EXPECT_EQ(prefs().text("lang"), "en");
}

// Only a regular file of the earlier build's is read: a named pipe there
// holds up no start and stays as it was.
TEST_F(StoreState, ANamedPipeForTheEarlierBuildsPreferencesHoldsNothingUp) {
    const QString earlier = env.configHome() + "/tallyra/preferences.json";
    ASSERT_TRUE(QDir().mkpath(env.configHome() + "/tallyra"));
    const std::optional<QStringList> pipes = makeOddFile(OddFile::pipe, earlier);
    ASSERT_TRUE(pipes);
    EXPECT_TRUE(returnsWithin([] { Store::migrateFromTallyra(); }, *pipes));
    EXPECT_EQ(prefs().boolean("migratedTallyra"), true);
    EXPECT_TRUE(isOddFile(OddFile::pipe, earlier));
}

// A damaged file took the flag with it; copying again would bring the old
// watch list back over the user's own newer data.
TEST_F(StoreState, AfterADamagedFileTheEarlierBuildIsNotCopiedAgain) {
    const QString earlier = env.configHome() + "/tallyra/preferences.json";
    QDir().mkpath(env.configHome() + "/tallyra");
    Prefs(earlier).setJson("items", json(R"([{"symbol":"OLD","name":"Old"}])"));
    {
        QFile damaged(env.prefs().file());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(R"({"migratedTallyra": true, "items": {"$json": [)");
    }
    prefs().setPath(env.prefs().file());
    const std::optional<QString> aside = prefs().damagedCopy();
    ASSERT_TRUE(aside);
    Store::migrateFromTallyra();
    EXPECT_FALSE(prefs().contains("items"));
    EXPECT_EQ(prefs().boolean("migratedTallyra"), true);

    // The store says once where the damaged copy lies.
    auto store = makeStore();
    EXPECT_TRUE(store->items().isEmpty());
    EXPECT_EQ(store->damagedPreferences(), aside);
    EXPECT_TRUE(QFile::exists(*aside));
    QSignalSpy told(store.get(), &Store::damagedPreferencesChanged);
    store->dismissDamagedPreferences();
    store->dismissDamagedPreferences();
    EXPECT_EQ(store->damagedPreferences(), std::nullopt);
    EXPECT_EQ(told.count(), 1);

    // A sound file says nothing.
    prefs().setPath(env.prefs().file());
    EXPECT_EQ(makeStore()->damagedPreferences(), std::nullopt);
}

// Whatever the damage, the user hears of it with the kept copy's name, the
// copy is the user's alone, and the defaults taking the file's place change
// nothing about opening at login: the entry stays as the user left it.
TEST_F(StoreState, ADamagedFileIsToldAndItsDefaultsLeaveTheLoginEntryAlone) {
    const QByteArray damaged[] = {
        R"({"wantsLogin": false, "items": {"$json": [{"symbol": "AA)",  // truncated
        "",
        QByteArray("\x00\x9f\x92\x96\xff\xfe binary", 13),
        QByteArray(100000, '[') + QByteArray(100000, ']'),  // deeper than any reader goes
    };
    for (const bool entry : {false, true}) {
        for (const QByteArray& bytes : damaged) {
            SCOPED_TRACE(bytes.left(40).toStdString() + (entry ? " with a login entry" : ""));
            QFile::remove(Autostart::path());
            if (entry) writeLoginEntry("[Desktop Entry]\nType=Application\nExec=vendane\n");
            {
                QFile file(env.prefs().file());
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(bytes);
                file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther);
            }
            prefs().setPath(env.prefs().file());
            auto store = makeStore();
            const std::optional<QString> aside = store->damagedPreferences();
            ASSERT_TRUE(aside);
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(*aside).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            EXPECT_EQ(QFile::exists(Autostart::path()), entry);
            EXPECT_EQ(store->launchAtLogin(), entry);
            EXPECT_EQ(prefs().boolean("wantsLogin"), entry);

            // And so at the next start, from the file as it now stands.
            prefs().setPath(env.prefs().file());
            store = makeStore();
            EXPECT_EQ(store->damagedPreferences(), std::nullopt);
            EXPECT_EQ(QFile::exists(Autostart::path()), entry);
        }
    }
}

TEST_F(StoreState, AnExistingWatchListStopsTheCopyButSetsTheFlag) {
    const QString earlier = env.configHome() + "/tallyra/preferences.json";
    QDir().mkpath(env.configHome() + "/tallyra");
    Prefs(earlier).setText("lang", "de");
    prefs().setJson("items", QJsonArray());
    Store::migrateFromTallyra();
    EXPECT_EQ(prefs().boolean("migratedTallyra"), true);
    EXPECT_FALSE(prefs().contains("lang"));

    // The earlier build itself copies nothing, not even the flag.
    TempPrefs own;
    Prefs::shared().setPath(earlier);
    Store::migrateFromTallyra(earlier);
    EXPECT_FALSE(Prefs::shared().contains("migratedTallyra"));
}
