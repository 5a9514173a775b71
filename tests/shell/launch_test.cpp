// The application itself as a child process on a private bus: what a later
// launch sends, and what a first start shows while the keyring hangs.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/stat.h>

#include "platform/gui/single_instance.h"
#include "platform/hand_over.h"
#include "platform/user_file.h"
#include "support/fake_notifications.h"
#include "support/private_bus.h"

namespace {
const QString program = QStringLiteral(VENDANE_PROGRAM);
// The application itself, which the launcher becomes.
const QString application = QFileInfo(program).dir().filePath(QStringLiteral("vendane-gui"));

// Runs the program to its end while this thread keeps serving the bus.
struct Finished {
    int exitCode = -1;
    QByteArray output;
};
Finished runToEnd(const QProcessEnvironment& env, const QStringList& args, const QString& which = program,
                  int timeoutMs = 60000) {
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(which, args);
    Finished run;
    if (!child.waitForStarted(10000)) return run;
    EXPECT_TRUE(QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, timeoutMs));
    run.output = child.readAll();
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished(10000);
    }
    return run;
}

// The application, started through the launcher, with its tray item up.
class Running {
public:
    Running(const QProcessEnvironment& env, TrayWatcher& tray) {
        child_.setProcessEnvironment(env);
        child_.setProcessChannelMode(QProcess::MergedChannels);
        child_.start(program, {});
        up_ = child_.waitForStarted(10000) && QTest::qWaitFor([&] { return !tray.items().isEmpty(); }, 30000);
    }
    ~Running() {
        child_.kill();
        child_.waitForFinished(10000);
    }
    bool up() const { return up_; }
    QByteArray output() { return child_.readAll(); }
    // The launcher became the application: one process.
    qint64 pid() const { return child_.processId(); }

private:
    QProcess child_;
    bool up_ = false;
};

// A private bus with a tray and a notification server, and a home for the
// application: the desk a hand-over is watched on.
class LaunchDesk : public testing::Test {
protected:
    void SetUp() override {
        if (!bus.ready()) GTEST_SKIP() << "no dbus-daemon";
        ASSERT_TRUE(tray.serve(bus.bus()));
        ASSERT_TRUE(notices.serve(bus.bus()));
        env = bus.childEnvironment(home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
    }

    PrivateBus bus;
    TrayWatcher tray;
    FakeNotificationServer notices;
    QTemporaryDir home;
    QProcessEnvironment env;
};
}  // namespace

TEST(Launch, ALaterLaunchForwardsWithoutBuildingAnyGui) {
    PrivateBus bus;
    if (!bus.ready()) GTEST_SKIP() << "no dbus-daemon";
    auto running = std::make_unique<SingleInstance>(bus.bus());
    ASSERT_TRUE(running->claim());
    QSignalSpy toggles(running.get(), &SingleInstance::toggleRequested);
    QSignalSpy files(running.get(), &SingleInstance::filesOpened);

    QTemporaryDir home;
    QProcessEnvironment env = bus.childEnvironment(home.path());
    // A GUI would need a platform plugin: with none to be had, building one
    // ends the program, so a clean exit shows that none was built.
    env.insert("QT_QPA_PLATFORM", "none-at-all");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    // A refused override is named on standard error, whatever else happens.
    env.insert("VENDANE_ECB_URL", "http://ecb.example.com");

    Finished toggle = runToEnd(env, {"--toggle"});
    EXPECT_EQ(toggle.exitCode, 0) << toggle.output.toStdString();
    EXPECT_EQ(toggles.size(), 1);
    EXPECT_TRUE(toggle.output.contains("VENDANE_ECB_URL")) << toggle.output.toStdString();
    EXPECT_FALSE(toggle.output.contains("ecb.example.com"));

    Finished open = runToEnd(env, {"export.csv", "/tmp/backup.json"});
    EXPECT_EQ(open.exitCode, 0) << open.output.toStdString();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0][0].toStringList(),
              (QStringList{QDir::cleanPath(QDir::currentPath() + "/export.csv"), "/tmp/backup.json"}));

    // Without a running instance the same launch goes on to build its GUI,
    // which this platform cannot: the hand-over did not pretend to succeed.
    running.reset();
    bus.bus().unregisterService(SingleInstance::defaultName);
    Finished alone = runToEnd(env, {"--toggle"});
    EXPECT_NE(alone.exitCode, 0);
    EXPECT_EQ(toggles.size(), 1);
}

TEST(Launch, AKeyringThatNeverAnswersDoesNotHoldTheTrayItem) {
    PrivateBus bus;
    if (!bus.ready()) GTEST_SKIP() << "no dbus-daemon";
    TrayWatcher tray;
    SilentService keyring = SilentService::secrets();
    ASSERT_TRUE(tray.serve(bus.bus()));
    ASSERT_TRUE(keyring.serve(bus.bus()));

    QTemporaryDir home;
    QProcess child;
    QProcessEnvironment env = bus.childEnvironment(home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(program, {});
    ASSERT_TRUE(child.waitForStarted(10000));
    // The keyring's own D-Bus time-out is 25 s; the item comes long before it.
    // The question goes out from a worker, so it may arrive just after the item.
    const bool shown = QTest::qWaitFor([&] { return !tray.items().isEmpty(); }, 20000);
    (void)QTest::qWaitFor([&] { return keyring.calls() > 0; }, 10000);
    const int asked = keyring.calls();
    child.kill();
    child.waitForFinished(10000);
    EXPECT_TRUE(shown) << child.readAll().toStdString();
    EXPECT_GT(asked, 0);
}

// However long the running instance takes, a later start never runs beside
// it: neither the launcher nor the application started by itself.
TEST(Launch, ALaterStartNeverRunsBesideABusyInstance) {
    PrivateBus bus;
    if (!bus.ready()) GTEST_SKIP() << "no dbus-daemon";
    TrayWatcher tray;
    SilentService busy(QString::fromLatin1(HandOver::busName), QString::fromLatin1(HandOver::objectPath));
    ASSERT_TRUE(tray.serve(bus.bus()));
    ASSERT_TRUE(busy.serve(bus.bus()));
    QTemporaryDir home;
    QProcessEnvironment env = bus.childEnvironment(home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");

    for (const QString& which : {program, application}) {
        const Finished run = runToEnd(env, {home.filePath("export.csv")}, which, 40000);
        EXPECT_EQ(run.exitCode, 1) << which.toStdString() << ": " << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("did not answer")) << run.output.toStdString();
        EXPECT_TRUE(tray.items().isEmpty()) << which.toStdString();
    }
    EXPECT_GE(busy.calls(), 2);
}

// Files handed over are read beside the GUI: a pipe without a writer, a
// device without end and a file beyond any export are refused by name, and
// the instance answers all along.
TEST_F(LaunchDesk, HandedOverFilesThatAreNoExportAreRefusedWithoutHoldingTheInstance) {
    Running app(env, tray);
    ASSERT_TRUE(app.up()) << app.output().toStdString();

    const QString pipe = home.filePath("pipe.csv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QFile big(home.filePath("big.csv"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(UserFile::maxBytes + 1));  // sparse: nothing written
    big.close();

    const Finished handed = runToEnd(env, {pipe, big.fileName(), "/dev/zero"}, program, 30000);
    EXPECT_EQ(handed.exitCode, 0) << handed.output.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notices.received.isEmpty(); }, 20000)) << app.output().toStdString();
    EXPECT_EQ(notices.received.first().body,
              "pipe.csv is not a regular file.\n"
              "big.csv is larger than 20 MB, more than a broker export or backup holds.\n"
              "zero is not a regular file.");

    const Finished toggle = runToEnd(env, {"--toggle"}, program, 30000);
    EXPECT_EQ(toggle.exitCode, 0) << toggle.output.toStdString();
}

// A named pipe where the preferences or the login entry should be holds
// nothing up: the application comes up, answers a later start, ends on
// SIGTERM as always and leaves the pipe as it was.
TEST_F(LaunchDesk, ANamedPipeForPreferencesOrLoginEntryHoldsNothingUp) {
    const QString entry = home.filePath("config/autostart/vendane.desktop");
    for (const QString& pipe : {home.filePath("config/vendane/preferences.json"), entry}) {
        SCOPED_TRACE(pipe.toStdString());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(pipe).absolutePath()));
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        const bool up = tray.startsItem(app, program);
        EXPECT_TRUE(up) << app.readAll().toStdString();
        if (!up) {
            app.kill();
            app.waitForFinished(10000);
            QFile::remove(pipe);
            continue;
        }

        const Finished toggle = runToEnd(env, {"--toggle"}, program, 30000);
        EXPECT_EQ(toggle.exitCode, 0) << toggle.output.toStdString();
        ::kill(pid_t(app.processId()), SIGTERM);
        const bool ended = QTest::qWaitFor([&] { return app.state() == QProcess::NotRunning; }, 30000);
        if (!ended) {
            app.kill();
            app.waitForFinished(10000);
        }
        EXPECT_TRUE(ended);
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << app.readAll().toStdString();
        EXPECT_EQ(app.exitCode(), 0);
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        // Preferences that could not be read write no login entry.
        if (pipe != entry) {
            EXPECT_FALSE(QFileInfo::exists(entry));
        }
        ASSERT_TRUE(QFile::remove(pipe));
    }
}

namespace {
// A backup the import takes with "Imported.".
QString writeBackup(const QTemporaryDir& dir) {
    QFile backup(dir.filePath(QStringLiteral("backup.json")));
    EXPECT_TRUE(backup.open(QIODevice::WriteOnly));
    backup.write(R"({"items": [{"symbol": "SAP.DE", "name": "SAP"}], "bar": [], "portfolios": [], "alerts": []})");
    return backup.fileName();
}

bool signal(qint64 pid, int sig) { return pid > 0 && ::kill(pid_t(pid), sig) == 0; }
}  // namespace

// The running instance is stopped longer than a later start waits: the start
// says it will take the file once free, and once free it does.
TEST_F(LaunchDesk, ABusyInstanceTakesAHandedFileOnceItIsFree) {
    Running app(env, tray);
    ASSERT_TRUE(app.up()) << app.output().toStdString();
    const QString backup = writeBackup(home);

    ASSERT_TRUE(signal(app.pid(), SIGSTOP));
    const Finished handed = runToEnd(env, {backup}, program, 30000);
    EXPECT_TRUE(signal(app.pid(), SIGCONT));
    EXPECT_EQ(handed.exitCode, 1) << handed.output.toStdString();
    EXPECT_TRUE(handed.output.contains("it will take the request once it is free")) << handed.output.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notices.received.isEmpty(); }, 20000)) << app.output().toStdString();
    EXPECT_EQ(notices.received.first().body, "Imported.");
}

// The stopped instance ends while a later start waits for it: the later start
// becomes the instance and imports its file, whether it came through the
// launcher or was the application started by itself.
TEST_F(LaunchDesk, ALaterStartBecomesTheInstanceWhenTheBusyOneEnds) {
    const QString backup = writeBackup(home);

    for (const QString& which : {program, application}) {
        notices.received.clear();
        Running first(env, tray);
        ASSERT_TRUE(first.up()) << first.output().toStdString();
        ASSERT_TRUE(signal(first.pid(), SIGSTOP));
        QProcess later;
        later.setProcessEnvironment(env);
        later.setProcessChannelMode(QProcess::MergedChannels);
        later.start(which, {backup});
        ASSERT_TRUE(later.waitForStarted(10000));
        QTest::qWait(3000);  // the later start waits for the stopped one
        ASSERT_EQ(later.state(), QProcess::Running) << later.readAll().toStdString();
        ASSERT_TRUE(signal(first.pid(), SIGKILL));

        const bool imported = QTest::qWaitFor([&] { return !notices.received.isEmpty(); }, 30000);
        const bool running = later.state() == QProcess::Running;
        later.kill();
        later.waitForFinished(10000);
        const QByteArray output = later.readAll();
        EXPECT_TRUE(imported) << which.toStdString() << ": " << output.toStdString();
        if (imported) {
            EXPECT_EQ(notices.received.first().body, "Imported.");
        }
        EXPECT_TRUE(running) << which.toStdString() << ": " << output.toStdString();
        EXPECT_FALSE(output.contains("did not answer")) << output.toStdString();
    }
}

// What a later start costs is mostly what it loads: while it waits for the
// running instance's answer, the launcher holds no Qt, ICU or GLib library.
TEST(Launch, TheLauncherHandsOverWithoutQt) {
    PrivateBus bus;
    if (!bus.ready()) GTEST_SKIP() << "no dbus-daemon";
    SilentService busy(QString::fromLatin1(HandOver::busName), QString::fromLatin1(HandOver::objectPath));
    ASSERT_TRUE(busy.serve(bus.bus()));
    QTemporaryDir home;
    QProcess later;
    later.setProcessEnvironment(bus.childEnvironment(home.path()));
    later.start(program, {QStringLiteral("--toggle")});
    ASSERT_TRUE(later.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return busy.calls() > 0; }, 10000));
    QFile maps(QStringLiteral("/proc/%1/maps").arg(later.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    later.kill();
    later.waitForFinished(10000);
    EXPECT_TRUE(mapped.contains("vendane")) << mapped.toStdString();
    for (const char* library : {"libQt6", "libicu", "libglib", "libgio"})
        EXPECT_FALSE(mapped.contains(library)) << library;
}
