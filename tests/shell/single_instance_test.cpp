#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "bus_thread.h"
#include "platform/gui/single_instance.h"
#include "platform/hand_over.h"

namespace {
QString testName() { return QStringLiteral("app.vendane.Test%1").arg(QCoreApplication::applicationPid()); }

// A later launch on its own connection and thread, while this thread serves
// the running instance.
bool launch(const QStringList& files, bool toggle) {
    std::atomic<bool> answered{false}, done{false};
    std::thread later([&] {
        answered = HandOver::forward(files, toggle, testName());
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
    later.join();
    return answered;
}
}  // namespace

TEST(SingleInstance, ALaterLaunchHandsOverItsFilesOrTogglesThePanel) {
    if (!haveSessionBus()) GTEST_SKIP() << "no session bus";
    SingleInstance running(QDBusConnection::sessionBus(), testName());
    ASSERT_TRUE(running.claim());
    QSignalSpy files(&running, &SingleInstance::filesOpened);
    QSignalSpy toggles(&running, &SingleInstance::toggleRequested);

    EXPECT_TRUE(launch({"/home/u/a.csv", "/home/u/b.pdf"}, false));
    ASSERT_EQ(files.size(), 1);  // both files in one hand-over, whatever their extension
    EXPECT_EQ(files[0][0].toStringList(), (QStringList{"/home/u/a.csv", "/home/u/b.pdf"}));
    EXPECT_EQ(toggles.size(), 0);

    EXPECT_TRUE(launch({}, false));  // a plain second launch: the reopen case
    EXPECT_TRUE(launch({}, true));   // vendane --toggle
    EXPECT_EQ(toggles.size(), 2);

    EXPECT_TRUE(launch({"relative.csv"}, false));  // only absolute paths are taken
    EXPECT_EQ(files.size(), 1);
}

TEST(SingleInstance, OnlyOneInstanceHoldsTheName) {
    if (!haveSessionBus()) GTEST_SKIP() << "no session bus";
    SingleInstance first(QDBusConnection::sessionBus(), testName() + "b");
    ASSERT_TRUE(first.claim());
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    {
        SingleInstance second(other, testName() + "b");
        EXPECT_FALSE(second.claim());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

TEST(SingleInstance, NobodyAnswersWhenNoInstanceRuns) {
    if (!haveSessionBus()) GTEST_SKIP() << "no session bus";
    EXPECT_FALSE(HandOver::forward({}, true, testName() + "none"));
}

TEST(SingleInstance, ArgumentsBecomeAbsolutePaths) {
    const struct {
        const char* arg;
        const char* path;
    } cases[] = {
        {"a.csv", "/home/u/a.csv"},
        {"../x/b.json", "/home/x/b.json"},
        {"/abs/./c.txt", "/abs/c.txt"},
        {"file:///tmp/d%20e.csv", "/tmp/d e.csv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HandOver::absolute({c.arg}, "/home/u"), QStringList{c.path}) << c.arg;
    EXPECT_TRUE(HandOver::absolute({"", "https://example.com/x.csv"}, "/home/u").isEmpty());
}
