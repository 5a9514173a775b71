// The application itself, ended by the session as a logout or a shutdown
// ends it: it quits as its Quit entry does, its saves finished.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

#include "support/fake_notifications.h"
#include "support/private_bus.h"

namespace {
const QString application = QFileInfo(QStringLiteral(VENDANE_PROGRAM)).dir().filePath(QStringLiteral("vendane-gui"));
}  // namespace

TEST(Ending, ATerminationSignalQuitsAsTheQuitEntryDoes) {
    PrivateBus bus;
    if (!bus.ready()) GTEST_SKIP() << "no dbus-daemon";
    TrayWatcher tray;
    ASSERT_TRUE(tray.serve(bus.bus()));
    for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(number);
        QTemporaryDir home;
        QProcessEnvironment env = bus.childEnvironment(home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        const qsizetype before = tray.items().size();
        app.start(application, {});
        ASSERT_TRUE(app.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return tray.items().size() > before; }, 30000))
            << app.readAll().toStdString();
        ::kill(static_cast<pid_t>(app.processId()), number);
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << app.readAll().toStdString();
        EXPECT_EQ(app.exitCode(), 0);
        // What the start saved is in a whole file.
        QFile file(home.filePath("config/vendane/preferences.json"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object().value("wantsLogin").toBool(), true);
    }
}
