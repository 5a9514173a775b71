// What a start asks of the keyring, the login entry and the preferences file.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QTest>
#include <QJsonArray>
#include <sys/stat.h>

#include "market/market_sources.h"
#include "panel/core/listing_row.h"
#include "platform/autostart.h"
#include "sources/keychain.h"
#include "store_fixture.h"
#include "support/private_bus.h"
#include "support/private_keyring.h"

namespace {
Prefs& prefs() { return Prefs::shared(); }

// A file's identity: a replaced file (as an atomic save makes) gets a new one.
std::pair<ino_t, timespec> identity(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {0, {}};
    return {st.st_ino, st.st_mtim};
}
bool same(const std::pair<ino_t, timespec>& a, const std::pair<ino_t, timespec>& b) {
    return a.first == b.first && a.second.tv_sec == b.second.tv_sec && a.second.tv_nsec == b.second.tv_nsec;
}

void writeEntry(const QByteArray& text) {
    QDir().mkpath(QFileInfo(Autostart::path()).absolutePath());
    QFile file(Autostart::path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QByteArray entryText() {
    QFile file(Autostart::path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using StoreStart = StoreTest;

// Starts this test program as a child on the given bus, running the one case
// `filter` in the role `role`.
bool startChild(QProcess& child, const QProcessEnvironment& env, const char* role, const char* filter) {
    QProcessEnvironment e = env;
    e.insert("VENDANE_STORE_CHILD", role);
    child.setProcessEnvironment(e);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    return child.waitForStarted(10000);
}

// Waits for the child's end while this thread keeps the bus served.
bool childPassed(QProcess& child) {
    if (!QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 90000)) return false;
    const QByteArray output = child.readAll();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    return child.exitCode() == 0;
}

// Waits until the child says it wants a keyring.
bool childWantsKeyring(QProcess& child) {
    QByteArray seen;
    const bool wanted = QTest::qWaitFor(
        [&] {
            seen += child.readAll();
            return seen.contains("keyring wanted") || child.state() == QProcess::NotRunning;
        },
        90000);
    EXPECT_TRUE(seen.contains("keyring wanted")) << seen.toStdString();
    return wanted && seen.contains("keyring wanted");
}

// A private bus with a throw-away home and runtime folder for a child.
QProcessEnvironment childEnvironment(const PrivateBus& bus, const QTemporaryDir& home) {
    QProcessEnvironment env = bus.childEnvironment(home.path());
    QDir(home.path()).mkdir("runtime");
    QFile::setPermissions(home.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    return env;
}
}  // namespace

TEST_F(StoreStart, ARefreshOfFiftySymbolsAsksTheKeyringNothing) {
    // The real market layer, asking for the keys on every quote as it does.
    std::atomic<int> keyLookups{0};
    Market::Sources counting;
    counting.secret = [&keyLookups](const QString& account) {
        ++keyLookups;
        return Keychain::get(account);
    };
    Market::setSources(counting);
    QList<Item> items;
    for (int i = 0; i < 50; ++i) items << favorite(QStringLiteral("SYM%1.US").arg(i));
    prefs().setJson("bar", QJsonArray());
    Store store(MarketAccess::real());
    store.startPlatform();
    store.setItems(items);
    ASSERT_TRUE(spinUntil([&] { return Keychain::loaded() && !store.loading(); }));

    const int before = Keychain::keyringCalls();
    const int lookupsBefore = keyLookups;
    auto refreshing = store.refresh();
    ASSERT_TRUE(spinUntil([&] { return refreshing.isReady(); }));
    EXPECT_GE(keyLookups - lookupsBefore, 50);  // the router did ask for keys...
    EXPECT_EQ(Keychain::keyringCalls(), before);  // ...and the keyring heard none of it
    Market::setSources({});
}

TEST_F(StoreStart, TheLoginEntryFollowsTheUsersChoice) {
    const QByteArray disabledByDesktop[] = {
        "[Desktop Entry]\nType=Application\nExec=vendane\nHidden=true\n",
        "[Desktop Entry]\nType=Application\nExec=vendane\nX-GNOME-Autostart-enabled=false\n",
    };
    for (const QByteArray& text : disabledByDesktop) {
        prefs().setBool("wantsLogin", true);
        writeEntry(text);
        auto store = makeStore();
        // Switched off in the desktop's settings: that is the user's answer.
        EXPECT_EQ(prefs().boolean("wantsLogin"), false) << text.constData();
        EXPECT_EQ(entryText(), text);
        EXPECT_FALSE(store->launchAtLogin());
        // And it stays so at the next start.
        store = makeStore();
        EXPECT_EQ(entryText(), text);
        EXPECT_FALSE(store->launchAtLogin());
        QFile::remove(Autostart::path());
    }

    // Never asked: registered, and the wish stored.
    prefs().remove("wantsLogin");
    auto store = makeStore();
    EXPECT_EQ(prefs().boolean("wantsLogin"), true);
    EXPECT_TRUE(store->launchAtLogin());
    // Asked before: the entry that is there stays untouched.
    const auto before = identity(Autostart::path());
    store = makeStore();
    EXPECT_TRUE(same(identity(Autostart::path()), before));
    EXPECT_TRUE(store->launchAtLogin());
    // Switched off here: the entry goes and stays gone.
    store->setLaunchAtLogin(false);
    store = makeStore();
    EXPECT_FALSE(QFile::exists(Autostart::path()));
    EXPECT_EQ(prefs().boolean("wantsLogin"), false);
}

TEST_F(StoreStart, AStartThatChangesNothingLeavesThePreferencesFileAlone) {
    prefs().setJson("items", QJsonArray());
    auto first = makeStore();  // a first start records what it must
    first.reset();
    const auto before = identity(prefs().path());
    ASSERT_NE(before.first, ino_t(0));
    auto again = makeStore();
    EXPECT_TRUE(same(identity(prefs().path()), before));
}

// Runs only as the child of the next test: its keyring first never answers,
// then gives way to one that does.
TEST_F(StoreStart, KeyringComesBackChild) {
    if (qgetenv("VENDANE_STORE_CHILD") != "keyring") GTEST_SKIP() << "child of the test below";
    prefs().setJson("bar", QJsonArray());
    prefs().setNumber("interval", 300);  // no timer tick comes within the test
    prefs().setJson("items", QJsonArray{QJsonObject{{"symbol", "EURUSD=X"}, {"name", "EUR/USD"}}});
    market.quote("EURUSD=X", quoteOf(1.08, 1.07, "USD"));
    market.issue(MarketError(MarketError::noSource));
    QElapsedTimer clock;
    clock.start();
    auto store = makeStore(false);

    // The key-less quote comes while the keyring still holds its question,
    // and the banner names the keyring, not a missing source.
    ASSERT_TRUE(spinUntil([&] { return store->quotes().contains("EURUSD=X") && !store->loading(); }));
    EXPECT_LT(clock.elapsed(), 15000);  // the keyring's own time-outs would take minutes
    EXPECT_EQ(store->dataIssue(), MarketError(MarketError::keyringUnread));
    EXPECT_FALSE(store->googleConnected());

    // The keyring service comes back: the key is read and used at once, not
    // at the next start.
    ASSERT_TRUE(spinUntil([&] { return Keychain::unreadable(); }));
    market.reset();
    market.issue(std::nullopt);
    std::printf("keyring wanted\n");
    std::fflush(stdout);
    ASSERT_TRUE(spinUntil([&] { return Keychain::loaded(); }, 60000));
    clock.restart();
    ASSERT_TRUE(spinUntil([&] { return market.quoteCalls("EURUSD=X") > 0 && !store->loading(); }));
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_EQ(Keychain::get("finnhub"), QStringLiteral("k-123"));
    EXPECT_EQ(store->dataIssue(), std::nullopt);
}

// Runs only as a helper of the next test: stores the key in its keyring.
TEST(StoreKeyringHelper, StoresAKey) {
    if (qgetenv("VENDANE_STORE_CHILD") != "store-key") GTEST_SKIP() << "helper of the test below";
    EXPECT_TRUE(Keychain::set(QStringLiteral("k-123"), "finnhub"));
}

TEST(StoreKeyring, AHangingKeyringHoldsNoQuoteAndIsReadAgainWhenItReturns) {
    PrivateBus bus;
    if (!bus.ready()) GTEST_SKIP() << "no dbus-daemon";
    QTemporaryDir home;
    const QProcessEnvironment env = childEnvironment(bus, home);

    // A key stored in the keyring beforehand.
    {
        PrivateKeyring keyring(bus, env);
        ASSERT_TRUE(keyring.start());
        QProcess helper;
        ASSERT_TRUE(startChild(helper, env, "store-key", "StoreKeyringHelper.StoresAKey"));
        ASSERT_TRUE(childPassed(helper));
        ASSERT_TRUE(keyring.stop());
    }

    SilentService silent = SilentService::secrets();
    ASSERT_TRUE(silent.serve(bus.bus()));
    QProcess child;
    ASSERT_TRUE(startChild(child, env, "keyring", "StoreStart.KeyringComesBackChild"));
    ASSERT_TRUE(childWantsKeyring(child));
    silent.leave(bus.bus());
    PrivateKeyring keyring(bus, env);
    ASSERT_TRUE(keyring.start());
    EXPECT_TRUE(childPassed(child));
    if (child.state() != QProcess::NotRunning) child.kill();
    child.waitForFinished(10000);
}

// Runs only as the child of the next test, on a desktop whose keyring cannot
// be read. The sources of its listings need a key.
TEST_F(StoreStart, UnreadableKeyringChild) {
    if (qgetenv("VENDANE_STORE_CHILD") != "unreadable") GTEST_SKIP() << "child of the test below";
    const QStringList symbols{"AAPL", "MSFT", "SAP.DE"};
    QJsonArray items;
    for (const QString& symbol : symbols) {
        items.append(QJsonObject{{"symbol", symbol}, {"name", symbol}});
        market.quote(symbol, MarketError::noSource);
    }
    prefs().setJson("bar", QJsonArray());
    prefs().setNumber("interval", 300);  // no timer tick comes within the test
    prefs().setJson("items", items);
    market.issue(MarketError(MarketError::noSource));
    auto store = makeStore(false);
    const auto rows = [&] {
        QList<Row::Right> rights;
        for (const Item& item : store->items()) rights.append(Row::listing(*store, item, false, 0, false).right);
        return rights;
    };
    const QList<Row::Right> noQuote(symbols.size(), Row::Right::noQuote);

    // Once the keyring has failed to answer, the rows show that they have no
    // quote instead of loading, and the banner names the keyring.
    ASSERT_TRUE(spinUntil([&] { return Keychain::unreadable() && !store->loading() && rows() == noQuote; }, 60000))
        << "unreadable " << Keychain::unreadable() << ", loading " << store->loading() << ", rows loading "
        << rows().count(Row::Right::loading);
    EXPECT_EQ(store->dataIssue(), MarketError(MarketError::keyringUnread));

    // A keyring that answers gives them their prices.
    for (const QString& symbol : symbols) market.quote(symbol, quoteOf(100, 99));
    market.issue(std::nullopt);
    std::printf("keyring wanted\n");
    std::fflush(stdout);
    ASSERT_TRUE(spinUntil([&] { return Keychain::loaded(); }, 60000));
    ASSERT_TRUE(spinUntil([&] { return rows() == QList<Row::Right>(symbols.size(), Row::Right::value); }, 60000));
    EXPECT_TRUE(store->noQuote().isEmpty());
    EXPECT_EQ(store->dataIssue(), std::nullopt);
}

// A desktop without a Secret Service, or with one that never answers: rows
// whose source only a key could give do not load for good, and take their
// prices once a keyring answers.
TEST(StoreKeyring, RowsWaitingForAKeyDoNotLoadForGoodWhileTheKeyringCannotBeRead) {
    for (const bool hanging : {false, true}) {
        SCOPED_TRACE(hanging ? "a keyring that never answers" : "no keyring");
        PrivateBus bus;
        if (!bus.ready()) GTEST_SKIP() << "no dbus-daemon";
        QTemporaryDir home;
        const QProcessEnvironment env = childEnvironment(bus, home);
        std::unique_ptr<SilentService> silent;
        if (hanging) {
            silent.reset(new SilentService(SilentService::secrets()));
            ASSERT_TRUE(silent->serve(bus.bus()));
        }
        QProcess child;
        ASSERT_TRUE(startChild(child, env, "unreadable", "StoreStart.UnreadableKeyringChild"));
        ASSERT_TRUE(childWantsKeyring(child));
        if (silent) silent->leave(bus.bus());
        PrivateKeyring keyring(bus, env);
        ASSERT_TRUE(keyring.start());
        EXPECT_TRUE(childPassed(child));
        if (child.state() != QProcess::NotRunning) child.kill();
        child.waitForFinished(10000);
    }
}
