// What a start asks of the keyring, the login entry and the preferences file.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QTest>
#include <QJsonArray>
#include <sys/stat.h>

#include "market/market_sources.h"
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
    QProcessEnvironment env = bus.childEnvironment(home.path());
    QDir(home.path()).mkdir("runtime");
    QFile::setPermissions(home.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    const auto run = [&](QProcess& child, const char* role, const char* filter) {
        QProcessEnvironment e = env;
        e.insert("VENDANE_STORE_CHILD", role);
        child.setProcessEnvironment(e);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
        return child.waitForStarted(10000);
    };
    const auto passed = [](QProcess& child) {
        if (!QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 90000)) return false;
        const QByteArray output = child.readAll();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        return child.exitCode() == 0;
    };

    // A key stored in the keyring beforehand.
    {
        PrivateKeyring keyring(bus, env);
        ASSERT_TRUE(keyring.start());
        QProcess helper;
        ASSERT_TRUE(run(helper, "store-key", "StoreKeyringHelper.StoresAKey"));
        ASSERT_TRUE(passed(helper));
        ASSERT_TRUE(keyring.stop());
    }

    SilentService silent = SilentService::secrets();
    ASSERT_TRUE(silent.serve(bus.bus()));
    QProcess child;
    ASSERT_TRUE(run(child, "keyring", "StoreStart.KeyringComesBackChild"));
    QByteArray seen;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            seen += child.readAll();
            return seen.contains("keyring wanted") || child.state() == QProcess::NotRunning;
        },
        60000))
        << seen.toStdString();
    ASSERT_TRUE(seen.contains("keyring wanted")) << seen.toStdString();
    silent.leave(bus.bus());
    PrivateKeyring keyring(bus, env);
    ASSERT_TRUE(keyring.start());
    EXPECT_TRUE(passed(child));
    if (child.state() != QProcess::NotRunning) child.kill();
    child.waitForFinished(10000);
}
