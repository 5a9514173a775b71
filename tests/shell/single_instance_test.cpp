#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "bus_thread.h"
#include "platform/gui/single_instance.h"
#include "platform/hand_over.h"
#include "support/private_bus.h"

namespace {
QString testName() { return QStringLiteral("app.vendane.Test%1").arg(QCoreApplication::applicationPid()); }

// A later launch on its own connection and thread, while this thread serves
// the running instance.
HandOver::Answer launch(const QStringList& files, bool toggle, const QString& name = testName()) {
    std::atomic<HandOver::Answer> answer{HandOver::Answer::refused};
    std::atomic<bool> done{false};
    std::thread later([&] {
        answer = HandOver::forward(files, toggle, name);
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 20000));
    later.join();
    return answer;
}

constexpr auto answered = HandOver::Answer::answered;
}  // namespace

TEST(SingleInstance, ALaterLaunchHandsOverItsFilesOrTogglesThePanel) {
    if (!haveSessionBus()) GTEST_SKIP() << "no session bus";
    SingleInstance running(QDBusConnection::sessionBus(), testName());
    ASSERT_TRUE(running.claim());
    QSignalSpy files(&running, &SingleInstance::filesOpened);
    QSignalSpy toggles(&running, &SingleInstance::toggleRequested);

    EXPECT_EQ(launch({"/home/u/a.csv", "/home/u/b.pdf"}, false), answered);
    ASSERT_TRUE(QTest::qWaitFor([&] { return files.size() == 1; }, 5000));  // both files in one hand-over, whatever their extension
    EXPECT_EQ(files[0][0].toStringList(), (QStringList{"/home/u/a.csv", "/home/u/b.pdf"}));
    EXPECT_EQ(toggles.size(), 0);

    EXPECT_EQ(launch({}, false), answered);  // a plain second launch: the reopen case
    EXPECT_EQ(launch({}, true), answered);   // vendane --toggle
    EXPECT_TRUE(QTest::qWaitFor([&] { return toggles.size() == 2; }, 5000));

    EXPECT_EQ(launch({"relative.csv"}, false), answered);  // only absolute paths are taken
    QTest::qWait(100);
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
    EXPECT_EQ(HandOver::forward({}, true, testName() + "none"), HandOver::Answer::noInstance);
}

// The name is held, but its owner's thread is stuck: the later launch learns
// that an instance runs, and is not told there is none.
TEST(SingleInstance, ABusyOwnerIsNotTakenForNone) {
    if (!haveSessionBus()) GTEST_SKIP() << "no session bus";
    const QString name = testName() + "busy";
    SilentService busy(name, QString::fromLatin1(HandOver::objectPath));
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(busy.serve(bus));
    std::atomic<HandOver::Answer> answer{HandOver::Answer::answered};
    std::thread later([&] { answer = HandOver::forward({"/home/u/a.csv"}, false, name, 500); });
    later.join();
    EXPECT_EQ(answer.load(), HandOver::Answer::silent);
    EXPECT_TRUE(QTest::qWaitFor([&] { return busy.calls() > 0; }, 5000));
    busy.leave(bus);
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

// A later launch that gave up waiting has left the bus by the time the busy
// instance reads its call: the files are taken all the same, as it was told.
TEST(SingleInstance, ACallIsTakenAfterItsCallerGaveUpWaiting) {
    if (!haveSessionBus()) GTEST_SKIP() << "no session bus";
    SingleInstance running(QDBusConnection::sessionBus(), testName() + "late");
    ASSERT_TRUE(running.claim());
    QSignalSpy files(&running, &SingleInstance::filesOpened);
    // This thread is the instance's and serves nothing until the launch ended.
    HandOver::Answer answer = answered;
    std::thread later([&] { answer = HandOver::forward({"/home/u/a.csv"}, false, testName() + "late", 300); });
    later.join();
    EXPECT_EQ(answer, HandOver::Answer::silent);
    ASSERT_TRUE(QTest::qWaitFor([&] { return files.size() == 1; }, 5000));
    EXPECT_EQ(files[0][0].toStringList(), QStringList{"/home/u/a.csv"});
}

// The busy owner ends while a later launch waits for it: the launch learns
// that nobody runs any more (and becomes the application), or hands its
// files to the instance that took the name meanwhile.
TEST(SingleInstance, ALaunchWhoseBusyOwnerEndsFollowsTheName) {
    if (!haveSessionBus()) GTEST_SKIP() << "no session bus";
    for (const bool successor : {false, true}) {
        const QString name = testName() + (successor ? "next" : "gone");
        const QString connection = name + "-busy";
        auto busy =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection));
        SilentService stuck(name, QString::fromLatin1(HandOver::objectPath));
        ASSERT_TRUE(stuck.serve(*busy));
        SingleInstance next(QDBusConnection::sessionBus(), name);
        QSignalSpy files(&next, &SingleInstance::filesOpened);
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (successor) {
            // Queued for the name, it gets the name the moment the busy owner ends.
            ASSERT_TRUE(bus.registerObject(QString::fromLatin1(HandOver::objectPath), &next,
                                           QDBusConnection::ExportScriptableSlots));
            bus.interface()->registerService(name, QDBusConnectionInterface::QueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
        }

        std::atomic<HandOver::Answer> answer{HandOver::Answer::refused};
        std::atomic<bool> done{false};
        std::thread later([&] {
            answer = HandOver::forward({"/home/u/a.csv"}, false, name);
            done = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return stuck.calls() > 0; }, 5000));
        busy.reset();  // the busy owner ends
        QDBusConnection::disconnectFromBus(connection);
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));  // long before the 10 s wait
        later.join();
        EXPECT_EQ(answer.load(), successor ? answered : HandOver::Answer::noInstance) << successor;
        if (successor) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return files.size() == 1; }, 5000));
            EXPECT_EQ(files[0][0].toStringList(), QStringList{"/home/u/a.csv"});
            bus.unregisterService(name);
            bus.unregisterObject(QString::fromLatin1(HandOver::objectPath));
        }
    }
}
