// The preferences file on the way out and in trouble: long lists, the ends a
// process can come to, a file that cannot be read or written.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <unistd.h>

#include "platform/autostart.h"
#include "platform/ending.h"
#include "sources/settings.h"
#include "store_fixture.h"

namespace {
// The file as it stands on disk, not as the store holds it in memory.
QJsonObject onDisk(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

qsizetype listLength(const QJsonObject& file, const QString& key) {
    const QJsonValue stored = file.value(key).toObject().value(QStringLiteral("$json"));
    return stored.isArray() ? stored.toArray().size() : -1;
}

QList<Item> favorites(int n, const QString& prefix = QStringLiteral("S")) {
    QList<Item> items;
    items.reserve(n);
    for (int i = 0; i < n; ++i) items << favorite(QStringLiteral("%1%2.US").arg(prefix).arg(i));
    return items;
}

QStringList symbols(const QJsonObject& file) {
    QStringList out;
    for (const QJsonValue& item : file.value("items").toObject().value("$json").toArray())
        out << item.toObject().value("symbol").toString();
    return out;
}

// In a child: the writer stops for good right after the first write that
// `stop` picks, and the parent is told, so that it kills the process there.
void stopAtWrite(std::function<bool(const QJsonObject&)> stop) {
    Prefs::shared().setAfterWrite([stop = std::move(stop)](const QJsonObject& content) {
        if (!stop(content)) return;
        std::puts("written");
        std::fflush(stdout);
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    });
}

// Runs a child test of this program with the variables given and kills it
// (SIGKILL) once it says it has written; false when it never said so.
bool killAtWrite(const QString& test, const QList<QPair<QString, QString>>& vars) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : vars) env.insert(name, value);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + test, "--gtest_also_run_disabled_tests"});
    QByteArray said;
    const bool written = spinUntil(
        [&] {
            child.waitForReadyRead(50);
            said += child.readAllStandardOutput();
            return said.contains("written") || child.state() == QProcess::NotRunning;
        },
        120000);
    const bool running = child.state() == QProcess::Running;
    child.kill();
    child.waitForFinished(10000);
    return written && running && said.contains("written");
}

using StoreSaving = StoreTest;

// 999 entries are encoded on the GUI thread, 1,000 on the encoding thread:
// either way the list and the changes after it reach the file, without a
// flush, by the end of their turn.
class LongList : public StoreTest, public ::testing::WithParamInterface<int> {};
}  // namespace

TEST_P(LongList, ItAndEveryLaterChangeReachTheFile) {
    const int n = GetParam();
    auto store = makeStore();
    const QString path = Prefs::shared().path();
    store->setItems(favorites(n));
    store->setDisplayCurrency("EUR");
    store->setRefreshInterval(60);
    EXPECT_TRUE(spinUntil(
        [&] {
            const QJsonObject file = onDisk(path);
            return listLength(file, "items") == n && file.value("currency").toString() == "EUR" &&
                   file.value("interval").toDouble() == 60;
        },
        10000));
    // And so on: nothing is held back for the quit.
    store->setMarket("DE");
    EXPECT_TRUE(spinUntil([&] { return onDisk(path).value("market").toString() == "DE"; }, 10000));
    EXPECT_FALSE(store->unsaved());
}

INSTANTIATE_TEST_SUITE_P(AtTheThreshold, LongList, ::testing::Values(999, 1000));

// The child of the next test: sets a long list, then ends as it is told,
// with the application's own finishing and signal handling in place.
TEST(StoreEndChild, DISABLED_SetsALongListThenEnds) {
    const QString how = qEnvironmentVariable("VENDANE_END");
    Prefs::shared().setPath(qEnvironmentVariable("VENDANE_END_PREFS"));
    FakeMarket market;
    // As the application's, never destroyed: exit() may come at any time.
    Store& store = *new Store(market.access());
    Ending::finishWith([&store] { store.finishSaving(); });
    Ending::quitOnSignals();
    store.setItems(favorites(20000));
    if (how == "exit") std::exit(1);  // as Qt does when the display is lost
    ::raise(how == "SIGTERM" ? SIGTERM : how == "SIGHUP" ? SIGHUP : SIGINT);
    QCoreApplication::exec();
}

// However the process ends (a lost display, a signal from the session),
// the list it was encoding reaches the file first.
TEST(StoreEnd, ALongListInFlightIsSavedHoweverTheProcessEnds) {
    const struct {
        const char* how;
        int exitCode;
    } cases[] = {{"exit", 1}, {"SIGTERM", 0}, {"SIGHUP", 0}, {"SIGINT", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.json");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VENDANE_END", c.how);
        env.insert("VENDANE_END_PREFS", path);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=StoreEndChild.DISABLED_SetsALongListThenEnds", "--gtest_also_run_disabled_tests"});
        ASSERT_TRUE(child.waitForFinished(90000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), c.exitCode);
        EXPECT_EQ(listLength(onDisk(path), "items"), 20000);
    }
}

// A write that failed (a full disk) is tried again: the import that could
// not be saved is in the file once there is room, at the latest at quit.
TEST_F(StoreSaving, AnImportThatFailedToSaveIsWrittenAtQuitOnceThereIsRoom) {
    const QString blocker = env.prefs().dir() + "/full";
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString path = blocker + "/preferences.json";  // under a file: nothing can be written
    Prefs::shared().setPath(path);
    auto store = makeStore();
    QSignalSpy failed(store.get(), &Store::saveFailed);
    store->setItems(favorites(1500));
    ASSERT_TRUE(spinUntil([&] { return failed.count() > 0; }));
    EXPECT_TRUE(store->unsaved());

    ASSERT_TRUE(QFile::remove(blocker));  // room again
    store->finishSaving();
    EXPECT_EQ(listLength(onDisk(path), "items"), 1500);
    Prefs::shared().setPath(env.prefs().file());
}

// The child of the next test: a change while nothing can be written, then
// the event loop until it is killed.
TEST(StoreRetryChild, DISABLED_ChangesOnAFullDiskThenRuns) {
    Prefs::shared().setPath(qEnvironmentVariable("VENDANE_RETRY_PREFS"));
    Prefs::shared().setRetryDelays(std::chrono::milliseconds(50), std::chrono::milliseconds(400));
    FakeMarket market;
    Store& store = *new Store(market.access());  // the kill comes before any end
    QObject::connect(&store, &Store::saveFailed, [] {
        std::puts("failed");
        std::fflush(stdout);
    });
    store.setItems({favorite("AAPL")});
    QCoreApplication::exec();
}

// A change that failed to save (a full disk) reaches the file by itself once
// there is room: a kill -9 a moment later loses nothing.
TEST(StoreEnd, AFailedSaveLandsOnceThereIsRoomBeforeAKill) {
    QTemporaryDir dir;
    const QString blocker = dir.filePath("full");
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString path = blocker + "/preferences.json";  // under a file: nothing can be written
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VENDANE_RETRY_PREFS", path);
    child.setProcessEnvironment(env);
    child.start(
        QCoreApplication::applicationFilePath(),
        {"--gtest_filter=StoreRetryChild.DISABLED_ChangesOnAFullDiskThenRuns", "--gtest_also_run_disabled_tests"});
    const bool failed = spinUntil(
        [&] {
            child.waitForReadyRead(50);
            return child.readAllStandardOutput().contains("failed") || child.state() == QProcess::NotRunning;
        },
        30000);
    EXPECT_TRUE(failed && child.state() == QProcess::Running);

    ASSERT_TRUE(QFile::remove(blocker));  // room again
    (void)spinUntil([&] { return listLength(onDisk(path), "items") == 1; }, 10000);
    child.kill();
    child.waitForFinished(10000);
    const QJsonValue items = onDisk(path).value("items").toObject().value("$json");
    EXPECT_EQ(items.toArray().size(), 1);
    EXPECT_EQ(items.toArray().at(0).toObject().value("symbol").toString(), "AAPL");
}

// The child of the next test: holds n favorites in one portfolio, restores
// a backup of n others in another, and stops at the first write that
// touches what the restore replaces.
TEST(StoreKillChild, DISABLED_RestoresABackup) {
    const int n = qEnvironmentVariableIntValue("VENDANE_KILL_SIZE");
    const QString path = qEnvironmentVariable("VENDANE_KILL_PREFS");
    Prefs::shared().setPath(path);
    FakeMarket market;
    // A refresh hangs on: the restore's own refresh then costs nothing and
    // its turn ends at once, as with the real sources.
    market.delay(600000);
    Store& store = *new Store(market.access());  // the kill comes before any end
    ASSERT_TRUE(spinUntil([&] { return store.loading(); }));
    store.setPortfolios({Portfolio{"old", "Old"}});
    store.setActivePortfolio("old");
    store.setItems(favorites(n, "OLD"));
    store.finishSaving();
    const QJsonObject before = onDisk(path);
    stopAtWrite([before](const QJsonObject& content) {
        for (const char* key : {"items", "bar", "portfolios", "alerts", "activePortfolio"})
            if (content.value(key) != before.value(key)) return true;
        return false;
    });
    const std::optional<QByteArray> backup = Backup{favorites(n, "NEW"), {}, {Portfolio{"new", "New"}}, {}}.toJson();
    ASSERT_TRUE(backup && store.importData(*backup));
    QCoreApplication::exec();
}

// A restore killed at the moment its lists reach the file leaves all of them
// there, at every size: below and at the length from which a list is
// encoded on another thread, and far above it.
TEST(StoreEnd, ARestoreKilledAsItIsWrittenLeavesTheBackupWhole) {
    for (const int n : {999, 1000, 20000}) {
        SCOPED_TRACE(n);
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.json");
        ASSERT_TRUE(killAtWrite("StoreKillChild.DISABLED_RestoresABackup",
                                {{"VENDANE_KILL_SIZE", QString::number(n)}, {"VENDANE_KILL_PREFS", path}}));
        const QJsonObject file = onDisk(path);
        const QStringList items = symbols(file);
        EXPECT_EQ(items.size(), n);
        EXPECT_TRUE(std::all_of(items.begin(), items.end(), [](const QString& s) { return s.startsWith("NEW"); }));
        EXPECT_EQ(file.value("portfolios").toObject().value("$json"),
                  QJsonArray({QJsonObject{{"id", "new"}, {"name", "New"}}}));
        EXPECT_EQ(file.value("activePortfolio").toString(), "all");
    }
}

// The child of the next test: holds n favorites, imports the files named
// and stops at the first write that holds the first file's rows (R0).
TEST(StoreKillChild, DISABLED_ImportsFiles) {
    const int n = qEnvironmentVariableIntValue("VENDANE_KILL_SIZE");
    Prefs::shared().setPath(qEnvironmentVariable("VENDANE_KILL_PREFS"));
    FakeMarket market;
    market.quote("R0", quoteOf(10, 10));
    market.quote("R1", quoteOf(20, 20));
    Store& store = *new Store(market.access());  // the kill comes before any end
    store.setItems(favorites(n));
    store.finishSaving();
    stopAtWrite([](const QJsonObject& content) { return symbols(content).contains("R0"); });
    store.importFiles(qEnvironmentVariable("VENDANE_KILL_FILES").split('\n'));
    QCoreApplication::exec();
}

// An import killed at the moment its first rows reach the file: the next
// start names only the files whose rows are not there, whatever the list's
// length and whether the file is a holdings list or a backup.
TEST_F(StoreSaving, AnImportKilledAsItsRowsAreWrittenIsNotNamedAsCutShort) {
    const struct {
        int favorites;
        QStringList files;
    } cases[] = {
        {999, {"one.csv"}},
        {1000, {"one.csv"}},
        {3000, {"one.csv", "two.csv"}},
        {1000, {"backup.json"}},
    };
    QTemporaryDir dir;
    const auto put = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // Each file's rows, by the symbol that only they bring.
    const QHash<QString, QString> brings{{"one.csv", "R0"}, {"two.csv", "R1"}, {"backup.json", "R0"}};
    put("one.csv", "Symbol;Shares\nR0;10\n");
    put("two.csv", "Symbol;Shares\nR1;5\n");
    QList<Item> restored = favorites(1000);
    restored << holding("R0", {{"main", Position{10, 10.0}}});
    put("backup.json", *Backup{restored, {}, {}, {}}.toJson());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files.join(", ").toStdString() + " over " + std::to_string(c.favorites));
        const QString path = dir.filePath("preferences.json");
        QFile::remove(path);
        QStringList paths;
        for (const QString& name : c.files) paths << dir.filePath(name);
        ASSERT_TRUE(
            killAtWrite("StoreKillChild.DISABLED_ImportsFiles", {{"VENDANE_KILL_SIZE", QString::number(c.favorites)},
                                                                 {"VENDANE_KILL_PREFS", path},
                                                                 {"VENDANE_KILL_FILES", paths.join('\n')}}));
        // The second file may have landed in the same write as the first.
        const QStringList onFile = symbols(onDisk(path));
        QStringList unfinished;
        for (const QString& name : c.files)
            if (!onFile.contains(brings.value(name))) unfinished << name;
        EXPECT_TRUE(onFile.contains("R0"));
        EXPECT_EQ(Settings::importsUnderWay.get(Prefs(path)), unfinished);

        QFile::remove(env.prefs().file());
        ASSERT_TRUE(QFile::copy(path, env.prefs().file()));
        Prefs::shared().setPath(env.prefs().file());
        EXPECT_EQ(makeStore()->unfinishedImport(), unfinished);
    }
}

// A preferences file that is there but cannot be read may hold everything
// the user has: it is never written over, the start says so once, and the
// defaults that stand in for it write no login entry.
TEST_F(StoreSaving, AnUnreadableFileIsToldLeftAloneAndWritesNoLoginEntry) {
    struct Case {
        const char* name;
        bool asRoot;  // root reads a file of mode 000
    };
    for (const Case c : {Case{"a folder in its place", true}, Case{"mode 000", false}}) {
        if (!c.asRoot && ::geteuid() == 0) continue;
        SCOPED_TRACE(c.name);
        for (const bool entry : {false, true}) {
            QFile::remove(Autostart::path());
            if (entry) {
                QDir().mkpath(QFileInfo(Autostart::path()).absolutePath());
                QFile file(Autostart::path());
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("[Desktop Entry]\nType=Application\nExec=vendane\n");
            }
            const QString path = env.prefs().file();
            QFile::remove(path);
            QDir(path).removeRecursively();
            if (c.asRoot) {
                ASSERT_TRUE(QDir().mkpath(path));
            } else {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(R"({"wantsLogin": false, "items": {"$json": []}})");
                file.close();
                ASSERT_TRUE(file.setPermissions(QFileDevice::Permissions()));
            }
            Prefs::shared().setPath(path);
            ASSERT_TRUE(Prefs::shared().unreadable());

            auto store = std::make_unique<Store>(market.access());
            QSignalSpy failed(store.get(), &Store::saveFailed);
            store->startPlatform();
            drain(50);
            EXPECT_TRUE(store->unreadablePreferences());
            EXPECT_EQ(store->damagedPreferences(), std::nullopt);
            EXPECT_EQ(QFile::exists(Autostart::path()), entry);
            EXPECT_EQ(store->launchAtLogin(), entry);

            // Changes stay in memory, unsaved, and add no banner of their own.
            store->setItems(favorites(3));
            store->setItems(favorites(1200));
            store->setDisplayCurrency("EUR");
            store->finishSaving();
            drain(200);  // the long list's result comes back to this thread
            EXPECT_EQ(failed.count(), 0);
            EXPECT_TRUE(store->unsaved());
            if (c.asRoot) {
                EXPECT_TRUE(QFileInfo(path).isDir());
            } else {
                QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
                EXPECT_EQ(onDisk(path).value("wantsLogin").toBool(true), false);
            }
            EXPECT_TRUE(QDir(env.prefs().dir()).entryList({"preferences.json.*"}).isEmpty());
            store.reset();
            QDir(path).removeRecursively();
            QFile::remove(path);
        }
    }
    Prefs::shared().setPath(env.prefs().file());
}
