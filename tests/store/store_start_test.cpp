// What a start asks of the keyring, the login entry and the preferences file.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <sys/stat.h>

#include "market/market_sources.h"
#include "platform/autostart.h"
#include "sources/keychain.h"
#include "store_fixture.h"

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
