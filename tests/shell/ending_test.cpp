// The application itself, ended by the session as a logout or a shutdown
// ends it: it quits as its Quit entry does, its saves finished.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>

#include "support/fake_notifications.h"
#include "support/fake_service.h"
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
        QElapsedTimer clk;
        clk.start();
        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        ASSERT_TRUE(tray.startsItem(app, application)) << app.readAll().toStdString();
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

namespace {
// An X server of the test's own, which it takes away as a logout does.
class XServer {
public:
    XServer() {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty()) return;
        server_.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp"});
        if (!server_.waitForStarted(10000)) return;
        QByteArray number;
        QDeadlineTimer deadline(30000);
        while (!number.contains('\n') && !deadline.hasExpired() && server_.state() == QProcess::Running) {
            server_.waitForReadyRead(100);
            number += server_.readAllStandardOutput();
        }
        if (!number.trimmed().isEmpty()) name_ = ":" + QString::fromLatin1(number.trimmed());
    }
    ~XServer() { lose(); }
    QString name() const { return name_; }
    void lose() {
        if (server_.state() == QProcess::NotRunning) return;
        server_.terminate();
        if (!server_.waitForFinished(10000)) server_.kill();
        server_.waitForFinished(10000);
    }

private:
    QProcess server_;
    QString name_;
};

QString written(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// The preferences file as it stands on disk.
QJsonObject onDisk(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

struct LostDisplayCase {
    const char* name;
    bool importing;  // a handed holdings file is being looked up; else a refresh waits
};
void PrintTo(const LostDisplayCase& c, std::ostream* os) { *os << c.name; }
class LostDisplay : public testing::TestWithParam<LostDisplayCase> {};
}  // namespace

// A logout takes the display away while requests wait on services that
// answer slowly: the application ends as a termination signal ends it, with
// every change in its file (the start's own, and a backup restored just
// before the import's look-ups).
TEST_P(LostDisplay, EndsAsOnASignalWithEveryChangeOnDisk) {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
    PrivateBus bus;
    if (!bus.ready()) GTEST_SKIP() << "no dbus-daemon";
    TrayWatcher tray;
    ASSERT_TRUE(tray.serve(bus.bus()));
    std::atomic<int> sent{0};
    FakeService slow(64);
    for (const char* method : {"GET", "POST"})
        slow.on(method, "^/.*", [&sent](const httplib::Request&, httplib::Response& res) { drip(res, sent); });

    // Long enough to be encoded beside the GUI thread.
    QJsonArray favorites;
    for (int i = 0; i < 1500; ++i)
        favorites.append(QJsonObject{{"symbol", QString("S%1.US").arg(i)}, {"name", "S"}, {"favorite", true}});
    const QJsonObject backup{{"items", favorites},
                             {"bar", QJsonArray()},
                             {"alerts", QJsonArray()},
                             {"portfolios", QJsonArray{QJsonObject{{"id", "main"}, {"name", "Main"}}}}};
    const QJsonArray bar{QJsonObject{{"symbol", "ETH-USD"}, {"name", "Ethereum"}, {"favorite", true}}};
    const QJsonObject start{{"introDone", true}, {"starterDone", true}, {"bar", QJsonObject{{"$json", bar}}}};
    const bool importing = GetParam().importing;
    // The look-up of the holdings, or the start's refresh of its one tile.
    const auto asked = [importing](const RecordedRequest& r) {
        if (importing) return r.path.find("search") != std::string::npos || r.path == "/v3/mapping";
        return r.query.find("ethereum") != std::string::npos;
    };
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE(run);
        XServer display;
        ASSERT_FALSE(display.name().isEmpty());
        QTemporaryDir home;
        const QString prefs = home.filePath("config/vendane/preferences.json");
        QDir().mkpath(QFileInfo(prefs).path());
        written(prefs, QJsonDocument(start).toJson());
        QStringList files;
        if (importing)
            files << written(home.filePath("backup.json"), QJsonDocument(backup).toJson())
                  << written(home.filePath("holdings.csv"), "ISIN;Name;Stück\nDE0007164600;SAP SE;10\n");
        QProcessEnvironment env = bus.childEnvironment(home.path());
        env.insert("DISPLAY", display.name());
        env.insert("QT_QPA_PLATFORM", "xcb");
        for (const char* service : {"EODHD", "FINNHUB", "COINGECKO", "OPENFIGI"})
            env.insert(QString("VENDANE_%1_URL").arg(service), QString::fromStdString(slow.url()));
        slow.clear();
        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(application, files);
        ASSERT_TRUE(app.waitForStarted(10000));
        const auto waiting = [&] {
            const std::vector<RecordedRequest> requests = slow.requests();
            return std::any_of(requests.begin(), requests.end(), asked);
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return waiting() || app.state() == QProcess::NotRunning; }, 60000));
        ASSERT_EQ(app.state(), QProcess::Running) << app.readAll().toStdString();
        display.lose();
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.state() == QProcess::NotRunning; }, 30000));
        const QByteArray output = app.readAll();
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(app.exitCode(), 0) << output.toStdString();
        const QJsonObject file = onDisk(prefs);
        EXPECT_EQ(file.value("wantsLogin").toBool(), true);
        if (importing) {
            EXPECT_EQ(file.value("items").toObject().value("$json").toArray().size(), 1500);
        }
        if (HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(DuringWork, LostDisplay,
                         testing::Values(LostDisplayCase{"import", true}, LostDisplayCase{"refresh", false}),
                         [](const auto& info) { return std::string(info.param.name); });
