#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

#include "platform/notifications.h"
#include "support/fake_notifications.h"

namespace {
void spin(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}
}  // namespace

TEST(Notifications, PlainServerGetsTheTextAsGiven) {
    FakeNotifications server({QStringLiteral("body")});
    if (!server.ready()) GTEST_SKIP() << "no dbus-daemon";
    Notifications::post(QStringLiteral("a1"), QStringLiteral("Gold: $2,345.50"), QStringLiteral("Price <rose> & more"));
    ASSERT_TRUE(server.waitFor(1));
    const ReceivedNotification& n = server.received().at(0);
    EXPECT_EQ(n.app, QStringLiteral("Vendane"));
    EXPECT_EQ(n.summary, QStringLiteral("Gold: $2,345.50"));
    EXPECT_EQ(n.body, QStringLiteral("Price <rose> & more"));
    EXPECT_EQ(n.replacesId, 0u);
    EXPECT_EQ(n.timeout, -1);
    EXPECT_FALSE(n.hints.contains(QStringLiteral("sound-name")));
}

TEST(Notifications, MarkupServerGetsAnEscapedBodyAndSound) {
    FakeNotifications server({QStringLiteral("body"), QStringLiteral("body-markup"), QStringLiteral("sound")});
    if (!server.ready()) GTEST_SKIP() << "no dbus-daemon";
    Notifications::post(QStringLiteral("a2"), QStringLiteral("A & B"), QStringLiteral("<b>x</b> & 'y'"));
    ASSERT_TRUE(server.waitFor(1));
    const ReceivedNotification& n = server.received().at(0);
    EXPECT_EQ(n.summary, QStringLiteral("A & B"));  // the summary is never markup
    EXPECT_EQ(n.body, QStringLiteral("&lt;b&gt;x&lt;/b&gt; &amp; &apos;y&apos;"));
    EXPECT_EQ(n.hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("message-new-instant"));
}

TEST(Notifications, SameTagReplacesOtherTagsStack) {
    FakeNotifications server;
    if (!server.ready()) GTEST_SKIP() << "no dbus-daemon";
    Notifications::post(QStringLiteral("t"), QStringLiteral("one"), QString());
    ASSERT_TRUE(server.waitFor(1));
    Notifications::post(QStringLiteral("t"), QStringLiteral("two"), QString());
    ASSERT_TRUE(server.waitFor(2));
    Notifications::post(QStringLiteral("u"), QStringLiteral("three"), QString());
    ASSERT_TRUE(server.waitFor(3));
    EXPECT_EQ(server.received().at(1).replacesId, server.received().at(0).id);
    EXPECT_EQ(server.received().at(2).replacesId, 0u);
}

TEST(Notifications, WithoutAServiceTheFallbackShowsIt) {
    FakeNotifications bus({}, /*serve=*/false);
    if (!bus.ready()) GTEST_SKIP() << "no dbus-daemon";
    QStringList shown;
    Notifications::setFallback([&](const QString& title, const QString& body) { shown << title + QLatin1Char('|') + body; });
    Notifications::post(QStringLiteral("x"), QStringLiteral("Title"), QStringLiteral("Body"));
    QDeadlineTimer deadline(5000);
    while (shown.isEmpty() && !deadline.hasExpired()) spin(20);
    Notifications::setFallback({});
    EXPECT_EQ(shown, QStringList{QStringLiteral("Title|Body")});
}

TEST(Notifications, QuietPostsAskForNoSound) {
    FakeNotifications server({QStringLiteral("body"), QStringLiteral("sound")});
    if (!server.ready()) GTEST_SKIP() << "no dbus-daemon";
    Notifications::post(QStringLiteral("q"), QStringLiteral("Vendane"), QStringLiteral("Imported."), false);
    ASSERT_TRUE(server.waitFor(1));
    EXPECT_TRUE(server.received().at(0).hints.value(QStringLiteral("suppress-sound")).toBool());
    EXPECT_FALSE(server.received().at(0).hints.contains(QStringLiteral("sound-name")));
}
