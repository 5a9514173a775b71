// The data-source page against a keyring that stalls or goes away during a
// save. Each case pauses or ends a keyring daemon, so it runs as a child of
// its own test, on a D-Bus session and a keyring of its own.
#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/pool.h"
#include "settings/core/data_source_model.h"
#include "settings_fixture.h"
#include "sources/keychain.h"
#include "support/private_bus.h"
#include "support/private_keyring.h"
#include "support/prompting_keyring.h"

namespace {
const char* const kChild = "VENDANE_KEYRING_STALL";
const QString kNotSaved = QStringLiteral("The system keyring is not available; the key was not saved.");
const QString kWorks = QStringLiteral("Key works.");
// Quick enough that a reading back gives up within seconds.
constexpr Keychain::ReadBackPacing kQuickPacing{200, 1000, 8000};
// Gives up after its first try when nothing shows what the keyring holds.
constexpr Keychain::ReadBackPacing kOneTry{200, 1000, 1000};
// A bound on the calls one failed save makes with that pacing: the write, and
// the readings back it leaves room for (ten), with room to spare.
constexpr int kMostCalls = 16;

// Runs this program's case `name` as a child whose kChild is `mode`.
void runChild(const char* name, const char* mode) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChild), QString::fromLatin1(mode));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=KeyringStallTest.") + QString::fromLatin1(name)});
    ASSERT_TRUE(child.waitForStarted(10000));
    const bool ended = child.waitForFinished(110000);
    if (!ended) child.kill();
    child.waitForFinished(10000);
    const QByteArray output = child.readAll();
    EXPECT_TRUE(ended) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
}  // namespace

class KeyringStallTest : public SettingsTest {
protected:
    // Puts this process on a bus of its own, before anything here has asked
    // for the keyring, and makes a keyring daemon ready to start on it.
    bool useOwnBus() {
        if (!bus.ready() || QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
            return false;
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
        QProcessEnvironment env = bus.childEnvironment(home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        keyring = std::make_unique<PrivateKeyring>(bus, env);
        return true;
    }
    // Saves a key that the provider accepts.
    void save(DataSourceModel& model, const QString& key) {
        model.setKey(key);
        model.save();
    }
    // A bus and a keyring of this case's own, holding the key "old".
    bool startWithOldKey() { return useOwnBus() && keyring->start() && Keychain::set(QStringLiteral("old"), "eodhd"); }
    // Saves "good" while the keyring is paused, until the save is given up.
    void saveWhilePaused(DataSourceModel& model) {
        keyring->pause();
        save(model, "good");
        ASSERT_TRUE(spinUntil([&] { return !model.testing(); }, Keychain::answerMs + 30000));
        EXPECT_EQ(model.status(), kNotSaved);
    }

    // After a failed save: the keyring has been asked a bounded number of
    // times since `before`, and is asked no more.
    void expectLeftAlone(int before) {
        const int asked = Keychain::keyringCalls() - before;
        EXPECT_GT(asked, 0);
        EXPECT_LE(asked, kMostCalls);
        drain(3 * kQuickPacing.longestMs);
        EXPECT_EQ(Keychain::keyringCalls() - before, asked);
    }

    // A save of "good" over the stored "old" that the keyring never took:
    // once the keyring is left alone, the page says so and keeps "old".
    void expectOldKeyKept(const DataSourceModel& model, int before) {
        QFuture<std::optional<QString>> held = Keychain::held("eodhd");
        ASSERT_TRUE(spinUntil([&] { return held.isFinished(); }, 60000));
        EXPECT_EQ(held.result(), "old");
        expectLeftAlone(before);
        EXPECT_EQ(model.status(), kNotSaved);
        EXPECT_EQ(model.key(), "good");
        EXPECT_EQ(model.keyStored(), true);
        EXPECT_EQ(Keychain::get("eodhd"), "old");
    }

    // The keyring woke and did the store of "good": the page, the copy every
    // request reads its key from and the keyring agree.
    void expectNewKeyWorks(const DataSourceModel& model, const Store& store) {
        ASSERT_TRUE(spinUntil([&] { return model.ok(); }, 60000)) << model.status().value_or("").toStdString();
        EXPECT_EQ(model.status(), kWorks);
        EXPECT_EQ(model.key(), "");
        EXPECT_EQ(Keychain::get("eodhd"), "good");
        EXPECT_EQ(Keychain::fromKeyring("eodhd"), "good");
        EXPECT_EQ(store.dataProvider(), DataProvider::eodhd);
    }

    PrivateBus bus;
    QTemporaryDir home;
    std::unique_ptr<PrivateKeyring> keyring;
    FakeProviders providers;
};

// Runs only as the child of the test below.
TEST_F(KeyringStallTest, PausedChild) {
    if (qgetenv(kChild) != "paused") GTEST_SKIP() << "child of KeyringStall.PausedDuringASave";
    ASSERT_TRUE(startWithOldKey());
    auto store = makeStore();
    DataSourceModel model(*store);

    // Given up after its time: the page says so and is free again.
    ASSERT_NO_FATAL_FAILURE(saveWhilePaused(model));
    EXPECT_TRUE(model.canSave());

    // The keyring wakes and does the store it was asked for: the page, the
    // copy every request reads its key from and the keyring agree.
    keyring->resume();
    ASSERT_NO_FATAL_FAILURE(expectNewKeyWorks(model, *store));
    EXPECT_TRUE(spinUntil([&] { return model.keyStored() == true; }));
}

// Runs only as the child of the test below.
TEST_F(KeyringStallTest, PausedPastTheReadingBackChild) {
    if (qgetenv(kChild) != "paused long") GTEST_SKIP() << "child of KeyringStall.PausedLongDuringASaveWithThePageOpen";
    ASSERT_TRUE(startWithOldKey());
    auto store = makeStore();
    DataSourceModel model(*store);
    Keychain::setReadBackPacing(kOneTry);
    model.shown();
    ASSERT_NO_FATAL_FAILURE(saveWhilePaused(model));

    // Paused for far longer than the reading back goes on with no page open.
    drain(3 * Keychain::answerMs);
    EXPECT_EQ(model.status(), kNotSaved);
    EXPECT_EQ(Keychain::get("eodhd"), "old");

    // It wakes and does the store: the page, the copy and the keyring agree.
    keyring->resume();
    ASSERT_NO_FATAL_FAILURE(expectNewKeyWorks(model, *store));
}

// Runs only as the child of the test below.
TEST_F(KeyringStallTest, OpenedAgainChild) {
    const QByteArray mode = qgetenv(kChild);
    if (mode != "shown again" && mode != "built again")
        GTEST_SKIP() << "child of KeyringStall.WokenWhileThePageWasClosed";
    ASSERT_TRUE(startWithOldKey());
    auto store = makeStore();
    auto model = std::make_unique<DataSourceModel>(*store);
    Keychain::setReadBackPacing(kQuickPacing);
    model->shown();
    const int before = Keychain::keyringCalls();
    ASSERT_NO_FATAL_FAILURE(saveWhilePaused(*model));

    // The page closes during the stall: the keyring is left alone.
    model->hidden();
    ASSERT_NO_FATAL_FAILURE(expectOldKeyKept(*model, before));

    // It wakes and does the store while the page is closed.
    keyring->resume();
    ASSERT_TRUE(spinUntil([] {
        drain(200);
        return Keychain::fromKeyring("eodhd") == "good";
    }));
    EXPECT_EQ(Keychain::get("eodhd"), "old");

    // Opened again, the page asks the keyring again, and all agree.
    if (mode == "shown again") {
        model->shown();
        ASSERT_TRUE(spinUntil([&] { return model->ok(); }, 60000)) << model->status().value_or("").toStdString();
        EXPECT_EQ(model->status(), kWorks);
        EXPECT_EQ(model->key(), "");
    } else {
        model.reset();
        DataSourceModel page(*store);
        page.shown();
        ASSERT_TRUE(spinUntil([] { return Keychain::get("eodhd") == "good"; }, 60000));
        EXPECT_TRUE(spinUntil([&] { return page.keyStored() == true; }));
        EXPECT_EQ(page.status(), std::nullopt);
    }
    EXPECT_EQ(Keychain::get("eodhd"), "good");
    EXPECT_EQ(store->dataProvider(), DataProvider::eodhd);
}

// Runs only as the child of the test below.
TEST_F(KeyringStallTest, EndedWhilePausedChild) {
    if (qgetenv(kChild) != "ended") GTEST_SKIP() << "child of KeyringStall.EndedWhilePausedDuringASave";
    ASSERT_TRUE(startWithOldKey());
    auto store = makeStore();
    DataSourceModel model(*store);
    ASSERT_NO_FATAL_FAILURE(saveWhilePaused(model));

    // The daemon ends before it did the store; the next one, on the same
    // files, holds the old key, and the page goes on saying so.
    ASSERT_TRUE(keyring->kill());
    ASSERT_TRUE(keyring->start());
    QFuture<std::optional<QString>> held = Keychain::held("eodhd");
    ASSERT_TRUE(spinUntil([&] { return held.isFinished(); }, 60000));
    EXPECT_EQ(held.result(), "old");
    drain(100);
    EXPECT_EQ(model.status(), kNotSaved);
    EXPECT_EQ(model.key(), "good");
    EXPECT_EQ(Keychain::get("eodhd"), "old");
    EXPECT_EQ(Keychain::fromKeyring("eodhd"), "old");

    // Saving again reaches the new daemon.
    model.save();
    ASSERT_TRUE(spinUntil([&] { return !model.testing() && model.ok(); }, Keychain::answerMs + 30000))
        << model.status().value_or("").toStdString();
    EXPECT_EQ(Keychain::fromKeyring("eodhd"), "good");
}

// Runs only as the child of the test below.
TEST_F(KeyringStallTest, GoneWithItsPromptOpenChild) {
    if (qgetenv(kChild) != "gone") GTEST_SKIP() << "child of KeyringStall.GoneWithItsPromptOpen";
    ASSERT_TRUE(useOwnBus());
    PromptingKeyring locked;
    ASSERT_TRUE(locked.serve(bus.bus()));
    auto store = makeStore();
    DataSourceModel model(*store);

    save(model, "good");
    ASSERT_TRUE(spinUntil([&] { return locked.prompts() > 0; }));
    // The store that waits on the prompt is given up in time...
    ASSERT_TRUE(spinUntil([&] { return !model.testing(); }, Keychain::answerMs + 20000));
    EXPECT_EQ(model.status(), kNotSaved);
    EXPECT_TRUE(model.canSave());
    // ...and holds back nothing after it, though it still waits. (This
    // thread serves the keyring: it asks from another.)
    QFuture<bool> other = Pool::run([] { return Keychain::set(std::nullopt, "test.other"); });
    ASSERT_TRUE(spinUntil([&] { return other.isFinished(); }));
    EXPECT_TRUE(other.result());

    // The daemon goes away with its prompt open.
    locked.leave(bus.bus());
    // A keyring comes back: the next save is stored, and used.
    ASSERT_TRUE(keyring->start());
    model.save();
    ASSERT_TRUE(spinUntil([&] { return !model.testing() && model.status(); }, Keychain::answerMs + 30000));
    EXPECT_EQ(model.status(), kWorks);
    EXPECT_EQ(Keychain::fromKeyring("eodhd"), "good");
    EXPECT_EQ(Keychain::get("eodhd"), "good");
}

// Runs only as the child of the test below.
TEST_F(KeyringStallTest, NoneOnTheBusChild) {
    if (qgetenv(kChild) != "none") GTEST_SKIP() << "child of KeyringGone.NoneOnTheBusWhenAKeyIsSaved";
    ASSERT_TRUE(useOwnBus());
    Keychain::setReadBackPacing(kQuickPacing);

    const int before = Keychain::keyringCalls();
    EXPECT_FALSE(Keychain::set(QStringLiteral("good"), "eodhd"));
    QFuture<std::optional<QString>> held = Keychain::held("eodhd");
    ASSERT_TRUE(spinUntil([&] { return held.isFinished(); }, 60000));
    EXPECT_EQ(held.result(), std::nullopt);
    expectLeftAlone(before);

    // The next save asks again, and is left in the same way.
    const int again = Keychain::keyringCalls();
    EXPECT_FALSE(Keychain::set(QStringLiteral("good"), "eodhd"));
    held = Keychain::held("eodhd");
    ASSERT_TRUE(spinUntil([&] { return held.isFinished(); }, 60000));
    EXPECT_EQ(held.result(), std::nullopt);
    expectLeftAlone(again);
}

// Runs only as the child of the test below.
TEST_F(KeyringStallTest, EndedBeforeChild) {
    if (qgetenv(kChild) != "ended before") GTEST_SKIP() << "child of KeyringGone.EndedBeforeASave";
    ASSERT_TRUE(startWithOldKey());
    auto store = makeStore();
    DataSourceModel model(*store);
    Keychain::setReadBackPacing(kQuickPacing);
    ASSERT_TRUE(keyring->stop());

    const int before = Keychain::keyringCalls();
    save(model, "good");
    ASSERT_TRUE(spinUntil([&] { return !model.testing(); }, Keychain::answerMs + 30000));
    EXPECT_EQ(model.status(), kNotSaved);
    expectOldKeyKept(model, before);
}

// Runs only as the child of the test below.
TEST_F(KeyringStallTest, EndedWhilePausedForGoodChild) {
    if (qgetenv(kChild) != "ended for good") GTEST_SKIP() << "child of KeyringGone.EndedWhilePausedDuringASave";
    ASSERT_TRUE(startWithOldKey());
    auto store = makeStore();
    DataSourceModel model(*store);
    Keychain::setReadBackPacing(kQuickPacing);

    const int before = Keychain::keyringCalls();
    ASSERT_NO_FATAL_FAILURE(saveWhilePaused(model));
    ASSERT_TRUE(keyring->kill());
    expectOldKeyKept(model, before);
}

// A keyring paused for longer than its time while a new key is saved, then
// woken: the page first says the key was not saved, then that it works, and
// the key in use is the one the keyring holds.
TEST(KeyringStall, PausedDuringASave) { runChild("PausedChild", "paused"); }

// The same with the page open, but the keyring wakes only long after the
// reading back would have given up on it with the page closed: the page still
// ends on "Key works." and the key in use is the new one.
TEST(KeyringStall, PausedLongDuringASaveWithThePageOpen) { runChild("PausedPastTheReadingBackChild", "paused long"); }

// The page closes during the stall, the reading back gives up, and the
// keyring then does the store: opening the page again, the same or one built
// anew, asks the keyring again, and the page and the key in use follow it.
TEST(KeyringStall, WokenWhileThePageWasClosed) {
    for (const char* mode : {"shown again", "built again"}) {
        SCOPED_TRACE(mode);
        runChild("OpenedAgainChild", mode);
    }
}

// The same, but the paused daemon ends before it stores anything: the page
// keeps saying the key was not saved, and a later save reaches the next one.
TEST(KeyringStall, EndedWhilePausedDuringASave) { runChild("EndedWhilePausedChild", "ended"); }

// A locked keyring whose unlock prompt never completes, dismissed or not, and
// whose daemon then goes away: the save still ends in time, the keyring
// answers other calls meanwhile, and a later save against a new daemon works.
TEST(KeyringStall, GoneWithItsPromptOpen) { runChild("GoneWithItsPromptOpenChild", "gone"); }

// No keyring on the bus at all: a save fails, the keyring is read back a few
// times and then left alone, and what the account holds is settled on what
// the copy held. The next save asks again.
TEST(KeyringGone, NoneOnTheBusWhenAKeyIsSaved) { runChild("NoneOnTheBusChild", "none"); }

// The daemon ended before a key is saved: the page says the key was not saved
// and keeps the old one, and the keyring is left alone after a few tries.
TEST(KeyringGone, EndedBeforeASave) { runChild("EndedBeforeChild", "ended before"); }

// The daemon paused during a save and then ended for good: the same.
TEST(KeyringGone, EndedWhilePausedDuringASave) { runChild("EndedWhilePausedForGoodChild", "ended for good"); }
