#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/prefs.h"
#include "platform/user_file.h"
#include "support/odd_files.h"
#include "support/spin.h"

namespace {
QString fileIn(const QTemporaryDir& dir) { return dir.path() + "/sub/preferences.json"; }

// The file as it stands on disk.
QJsonObject onDisk(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A path no file can be written at: its folder is a file.
QString underAFile(const QTemporaryDir& dir) {
    QFile blocker(dir.path() + "/file");
    EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
    return dir.path() + "/file/preferences.json";
}
}  // namespace

TEST(Prefs, TypedValuesSurviveReload) {
    QTemporaryDir dir;
    {
        Prefs p(fileIn(dir));
        EXPECT_TRUE(p.setBool("flag", true));
        EXPECT_TRUE(p.setNumber("interval", 60));
        EXPECT_TRUE(p.setText("lang", "de"));
        EXPECT_TRUE(p.setJson("items", QJsonArray{1, "x"}));
    }
    Prefs p(fileIn(dir));
    EXPECT_EQ(p.boolean("flag"), true);
    EXPECT_EQ(p.number("interval"), 60.0);
    EXPECT_EQ(p.text("lang"), QString("de"));
    EXPECT_EQ(p.json("items"), QJsonValue(QJsonArray{1, "x"}));
}

TEST(Prefs, MissingOrOtherTypeReadsAsAbsent) {
    QTemporaryDir dir;
    Prefs p(fileIn(dir));
    p.setText("t", "5");
    p.setJson("j", QJsonValue("text"));
    EXPECT_FALSE(p.boolean("missing"));
    EXPECT_FALSE(p.number("t"));
    EXPECT_FALSE(p.boolean("t"));
    EXPECT_FALSE(p.json("t"));
    EXPECT_FALSE(p.text("j"));  // a JSON value is not a text setting
    EXPECT_EQ(p.json("j"), QJsonValue("text"));
}

TEST(Prefs, NonFiniteNumberIsRefused) {
    QTemporaryDir dir;
    Prefs p(fileIn(dir));
    p.setNumber("n", 1);
    EXPECT_FALSE(p.setNumber("n", std::nan("")));
    EXPECT_FALSE(p.setNumber("n", INFINITY));
    EXPECT_EQ(p.number("n"), 1.0);
}

TEST(Prefs, RemoveForgetsTheKey) {
    QTemporaryDir dir;
    Prefs p(fileIn(dir));
    p.setBool("a", false);
    EXPECT_TRUE(p.contains("a"));
    p.remove("a");
    EXPECT_FALSE(p.contains("a"));
    Prefs again(fileIn(dir));
    EXPECT_FALSE(again.contains("a"));
}

TEST(Prefs, DamagedFileIsMovedAsideAndStoreStartsEmpty) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/preferences.json";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"broken\": ");
    }
    Prefs p(path);
    EXPECT_TRUE(p.keys().isEmpty());
    const QStringList aside = QDir(dir.path()).entryList({"preferences.json.damaged-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(p.damagedCopy(), dir.path() + "/" + aside.first());
    EXPECT_EQ(Prefs(path).damagedCopy(), std::nullopt);
    QFile kept(dir.path() + "/" + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{\"broken\": "));
}

// A preferences file kept elsewhere (a dotfiles folder) behind a symbolic
// link: saves write through the link, and a damaged one is set aside beside
// the file it leads to.
TEST(Prefs, ALinkedFileIsWrittenThroughItsLink) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("dotfiles") && QDir(dir.path()).mkpath("config"));
    const QString real = dir.filePath("dotfiles/preferences.json");
    const QString link = dir.filePath("config/preferences.json");
    {
        QFile f(real);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"lang": "de"})");
    }
    ASSERT_TRUE(QFile::link("../dotfiles/preferences.json", link));

    Prefs p(link);
    EXPECT_EQ(p.text("lang"), "de");
    EXPECT_TRUE(p.setText("lang", "fr"));
    ASSERT_TRUE(p.flush());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Prefs(real).text("lang"), "fr");
    EXPECT_EQ(QDir(dir.filePath("config")).entryList(QDir::Files | QDir::Hidden), QStringList{"preferences.json"});

    {
        QFile f(real);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("{\"broken\": ");
    }
    Prefs damaged(link);
    ASSERT_TRUE(damaged.damagedCopy());
    EXPECT_EQ(QFileInfo(*damaged.damagedCopy()).absolutePath(), dir.filePath("dotfiles"));
    EXPECT_TRUE(damaged.setText("lang", "it"));
    ASSERT_TRUE(damaged.flush());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Prefs(real).text("lang"), "it");
}

TEST(Prefs, EveryDamagedFileGetsANameOfItsOwnAndOnlyTheNewestStay) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/preferences.json";
    // Seven damaged files within a second or two: none may be overwritten
    // or lost before the limit, and the newest five stay.
    for (int i = 0; i < 7; ++i) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"broken\": " + QByteArray::number(i));
        f.close();
        Prefs p(path);
        EXPECT_TRUE(p.setText("k", "v"));
    }
    const QStringList aside = QDir(dir.path()).entryList({"preferences.json.damaged-*"});
    ASSERT_EQ(aside.size(), 5);
    QStringList contents;
    for (const QString& name : aside) {
        QFile kept(dir.filePath(name));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        contents << QString::fromUtf8(kept.readAll());
    }
    contents.sort();
    EXPECT_EQ(contents, (QStringList{"{\"broken\": 2", "{\"broken\": 3", "{\"broken\": 4", "{\"broken\": 5",
                                     "{\"broken\": 6"}));
}

TEST(Prefs, TemporaryFilesAnEarlierRunLeftAreRemovedAtStart) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/preferences.json";
    auto make = [&](const QString& name, bool earlierRun) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{}");
        f.flush();  // before the time is set, or the write sets it again
        if (earlierRun) {
            const QDateTime hourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
            EXPECT_TRUE(f.setFileTime(hourAgo, QFileDevice::FileModificationTime));
        }
    };
    make("preferences.json.partial-Ab3xYz", true);   // killed before its rename
    make("preferences.json.partial-Qw8rTy", false);  // another writer of this run
    make("preferences.json.backup", true);           // not ours: never touched
    make("preferences.json.partial-Ab3xYz7", true);
    make("other.json.partial-Ab3xYz", true);
    Prefs p(path);
    EXPECT_TRUE(p.setText("k", "v"));
    p.flush();
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, (QStringList{"other.json.partial-Ab3xYz", "preferences.json", "preferences.json.backup",
                                 "preferences.json.partial-Ab3xYz7", "preferences.json.partial-Qw8rTy"}));
}

TEST(Prefs, UnwritableFileReportsFailureButKeepsValue) {
    QTemporaryDir dir;
    Prefs p(underAFile(dir));
    p.setText("k", "v");
    EXPECT_FALSE(p.flush());
    EXPECT_EQ(p.text("k"), QString("v"));
}

TEST(Prefs, ConcurrentWritersLoseNothing) {
    QTemporaryDir dir;
    Prefs p(fileIn(dir));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&p, t] {
            for (int i = 0; i < 20; ++i) p.setNumber(QString("k%1_%2").arg(t).arg(i), i);
        });
    for (auto& th : threads) th.join();
    p.flush();
    Prefs again(fileIn(dir));
    EXPECT_EQ(again.keys().size(), 80);
}

TEST(Prefs, AFileThatCannotBeReadIsNeverOverwritten) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/preferences.json";
    ASSERT_TRUE(QDir().mkpath(path));  // exists, but cannot be opened as a file
    Prefs p(path);
    EXPECT_FALSE(p.setText("k", "v"));
    EXPECT_TRUE(QFileInfo(path).isDir());
}

// The changes of one turn of the event loop reach the file in one write,
// after the turn: the caller never waits for the disk.
TEST(Prefs, ABurstOfChangesIsOneWriteAfterTheTurn) {
    QTemporaryDir dir;
    Prefs p(fileIn(dir));
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(p.setNumber(QString("k%1").arg(i), i));
    EXPECT_EQ(p.number("k99"), 99.0);  // in memory at once
    EXPECT_EQ(p.writes(), 0u);
    EXPECT_FALSE(QFileInfo::exists(fileIn(dir)));
    ASSERT_TRUE(spinUntil([&] { return p.writes() > 0; }));
    EXPECT_TRUE(p.flush());
    EXPECT_EQ(p.writes(), 1u);
    EXPECT_EQ(Prefs(fileIn(dir)).keys().size(), 100);
}

// The writing child of the test below: commits one change, says so, then
// changes the file as fast as it can until it is killed.
TEST(PrefsChild, DISABLED_WritesUntilKilled) {
    const QString path = qEnvironmentVariable("VENDANE_PREFS_CHILD");
    ASSERT_FALSE(path.isEmpty());
    Prefs p(path);
    p.setText("committed", "yes");
    ASSERT_TRUE(p.flush());
    std::printf("committed\n");
    std::fflush(stdout);
    for (int i = 0;; ++i) {
        p.setText("burst", QString(10000, QChar('a' + i % 26)));
        p.setNumber("i", i);
        QCoreApplication::processEvents();
    }
}

// The quitting child: a change and a normal end, nothing flushed by hand.
TEST(PrefsChild, DISABLED_ChangesThenQuits) {
    Prefs::shared().setPath(qEnvironmentVariable("VENDANE_PREFS_CHILD"));
    Prefs::shared().setText("atQuit", "kept");
}

// Killed in the middle of its writes, a process leaves a whole file that holds
// everything it had committed; one that quits leaves every change it made.
TEST(Prefs, NothingCommittedIsLostOnKillOrQuit) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/preferences.json";
    const auto child = [&](const char* test) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VENDANE_PREFS_CHILD", path);
        process->setProcessEnvironment(env);
        process->start(QCoreApplication::applicationFilePath(),
                       {QString("--gtest_filter=PrefsChild.DISABLED_%1").arg(test), "--gtest_also_run_disabled_tests"});
        return process;
    };
    for (int round = 0; round < 3; ++round) {
        auto writer = child("WritesUntilKilled");
        ASSERT_TRUE(spinUntil([&] {
            writer->waitForReadyRead(50);
            return writer->readAllStandardOutput().contains("committed") || writer->state() == QProcess::NotRunning;
        }));
        ASSERT_EQ(writer->state(), QProcess::Running);
        QThread::msleep(20 * round);  // somewhere in the middle of a write
        writer->kill();
        writer->waitForFinished();
        Prefs after(path);
        EXPECT_FALSE(after.damagedCopy()) << round;
        EXPECT_EQ(after.text("committed"), QString("yes")) << round;
    }

    auto quitter = child("ChangesThenQuits");
    ASSERT_TRUE(quitter->waitForFinished(60000));
    EXPECT_EQ(quitter->exitCode(), 0);
    EXPECT_EQ(Prefs(path).text("atQuit"), QString("kept"));
}

// A write that fails is reported: the setter has returned long before.
TEST(Prefs, AFailedWriteIsReported) {
    QTemporaryDir dir;
    Prefs p(underAFile(dir));
    QSignalSpy failed(p.events(), &PrefsEvents::writeFailed);
    EXPECT_TRUE(p.setText("k", "v"));
    EXPECT_FALSE(p.flush());
    ASSERT_TRUE(spinUntil([&] { return failed.count() == 1; }));
    EXPECT_EQ(failed.at(0).at(0).toStringList(), QStringList{"k"});
}

// A worker's thread has an event dispatcher that never runs: its change, and
// every later one from any thread, still reaches the file with no flush.
TEST(Prefs, AChangeFromAWorkerReachesTheFileAndSoDoTheLaterOnes) {
    QTemporaryDir dir;
    Prefs p(fileIn(dir));
    QThreadPool pool;
    QFuture<bool> set = QtConcurrent::run(&pool, [&p] { return p.setText("fromWorker", "yes"); });
    set.waitForFinished();
    EXPECT_TRUE(set.result());
    EXPECT_TRUE(p.setNumber("fromGui", 1));
    EXPECT_TRUE(spinUntil(
        [&] {
            const QJsonObject file = onDisk(fileIn(dir));
            return file.value("fromWorker").toString() == "yes" && file.value("fromGui").toDouble() == 1;
        },
        10000));
}

// A write that failed (a full disk, a folder not writable) is tried again
// with the next change, and by flush() when no change comes: once there is
// room the file holds everything.
TEST(Prefs, AFailedWriteIsTriedAgainWithTheNextChangeAndAtFlush) {
    for (const bool change : {false, true}) {
        SCOPED_TRACE(change ? "next change" : "flush");
        QTemporaryDir dir;
        const QString path = underAFile(dir);
        Prefs p(path);
        QSignalSpy written(p.events(), &PrefsEvents::written);
        EXPECT_TRUE(p.setText("import", "done"));
        EXPECT_FALSE(p.flush());
        ASSERT_TRUE(QFile::remove(dir.path() + "/file"));  // room again
        if (change) {
            EXPECT_TRUE(p.setText("later", "too"));
            EXPECT_TRUE(spinUntil([&] { return onDisk(path).value("later").toString() == "too"; }, 10000));
        } else {
            EXPECT_TRUE(p.flush());
        }
        EXPECT_EQ(onDisk(path).value("import").toString(), "done");
        EXPECT_TRUE(spinUntil([&] { return written.count() == 1; }));
    }
}

// A write that failed is tried again by itself, without a further change or
// a flush, and lands once there is room; the retries that fail meanwhile are
// not told again.
TEST(Prefs, AFailedWriteIsTriedAgainByItselfUntilItLands) {
    QTemporaryDir dir;
    const QString path = underAFile(dir);
    Prefs p(path);
    p.setRetryDelays(std::chrono::milliseconds(20), std::chrono::milliseconds(80));
    QSignalSpy failed(p.events(), &PrefsEvents::writeFailed);
    QSignalSpy written(p.events(), &PrefsEvents::written);
    EXPECT_TRUE(p.setText("favorite", "removed"));
    ASSERT_TRUE(spinUntil([&] { return failed.count() == 1; }));
    drain(500);  // several retries, each failing
    EXPECT_EQ(failed.count(), 1);

    ASSERT_TRUE(QFile::remove(dir.path() + "/file"));  // room again
    EXPECT_TRUE(spinUntil([&] { return onDisk(path).value("favorite").toString() == "removed"; }, 5000));
    EXPECT_TRUE(spinUntil([&] { return written.count() == 1; }));
    EXPECT_EQ(p.writes(), 1u);
    drain(300);  // landed: nothing more to try
    EXPECT_EQ(p.writes(), 1u);
}

// A file that is there but cannot be read is said to be so, and never
// written: root reads a file of mode 000, so a folder stands in for it too.
TEST(Prefs, AFileThatCannotBeReadIsSaidToBeUnreadable) {
    for (const bool folder : {true, false}) {
        if (!folder && ::geteuid() == 0) continue;
        SCOPED_TRACE(folder ? "folder" : "mode 000");
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.json");
        if (folder) {
            ASSERT_TRUE(QDir().mkpath(path));
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(R"({"lang": "de"})");
            file.close();
            ASSERT_TRUE(file.setPermissions(QFileDevice::Permissions()));
        }
        Prefs p(path);
        EXPECT_TRUE(p.unreadable());
        EXPECT_FALSE(p.damagedCopy());
        EXPECT_FALSE(p.setText("lang", "fr"));
        EXPECT_FALSE(p.flush());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{"preferences.json"});
        if (!folder) {
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            EXPECT_EQ(Prefs(path).text("lang"), "de");
        }
    }
    QTemporaryDir dir;
    EXPECT_FALSE(Prefs(fileIn(dir)).unreadable());
}

// Only a regular file is read: anything else there is a file that cannot be
// read, left as it is, and a named pipe holds nothing up.
TEST(Prefs, WhatIsNoRegularFileIsUnreadableAndLeftAsItIs) {
    for (const OddFile kind : {OddFile::pipe, OddFile::linkToPipe, OddFile::socket}) {
        SCOPED_TRACE(name(kind));
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.json");
        const std::optional<QStringList> pipes = makeOddFile(kind, path);
        ASSERT_TRUE(pipes);
        const QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden);
        std::unique_ptr<Prefs> p;
        EXPECT_TRUE(returnsWithin([&] { p = std::make_unique<Prefs>(path); }, *pipes));
        EXPECT_TRUE(p->unreadable());
        EXPECT_FALSE(p->damagedCopy());
        EXPECT_FALSE(p->setText("lang", "fr"));
        EXPECT_TRUE(returnsWithin(
            [&] {
                EXPECT_FALSE(p->flush());
                p.reset();
            },
            *pipes));
        EXPECT_TRUE(isOddFile(kind, path));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden), entries);
    }
}

// Preferences are no import: a file far beyond what one of those may be
// still reads.
TEST(Prefs, AFileLargerThanAnImportStillReads) {
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.json");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"lang": "de", "notes": ")");
        file.write(QByteArray(UserFile::maxBytes + 1, 'x'));
        file.write(R"("})");
    }
    Prefs p(path);
    EXPECT_FALSE(p.unreadable());
    EXPECT_EQ(p.text("lang"), "de");
}

// A change of several keys, some of them stored from another thread, lands
// in one write once the group closes; flush() writes it all the same.
TEST(Prefs, AGroupLandsInOneWriteOnceItCloses) {
    QTemporaryDir dir;
    std::vector<QJsonObject> written;
    std::mutex seen;
    Prefs p(fileIn(dir));
    p.setAfterWrite([&](const QJsonObject& content) {
        std::lock_guard guard(seen);
        written.push_back(content);
    });
    const auto writes = [&] {
        std::lock_guard guard(seen);
        return written.size();
    };
    {
        auto group = std::make_unique<Prefs::Group>(p);
        EXPECT_TRUE(p.setText("portfolios", "new"));
        std::thread([&p] { EXPECT_TRUE(p.setText("items", "new")); }).join();
        drain(100);  // the turn's commit, and the worker's, wait
        EXPECT_EQ(writes(), 0u);
        EXPECT_FALSE(QFileInfo::exists(fileIn(dir)));
        EXPECT_TRUE(p.setText("activePortfolio", "all"));
        group.reset();
    }
    ASSERT_TRUE(spinUntil([&] { return writes() > 0; }));
    EXPECT_TRUE(p.flush());
    ASSERT_EQ(writes(), 1u);
    EXPECT_EQ(written[0], (QJsonObject{{"portfolios", "new"}, {"items", "new"}, {"activePortfolio", "all"}}));

    Prefs::Group open(p);
    EXPECT_TRUE(p.setText("items", "newer"));
    EXPECT_TRUE(p.flush());
    EXPECT_EQ(onDisk(fileIn(dir)).value("items").toString(), "newer");
}
