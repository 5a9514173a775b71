#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "shell/core/update_feed.h"
#include "shell/core/updater.h"
#include "sources/errors.h"
#include "sources/settings.h"
#include "support/await.h"
#include "support/fake_service.h"
#include "support/temp_prefs.h"

namespace {
// Points the update address at a fake feed for one test.
class FeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = qgetenv("VENDANE_UPDATE_URL");
        qputenv("VENDANE_UPDATE_URL", QByteArray::fromStdString(feed.url()));
    }
    void TearDown() override { qputenv("VENDANE_UPDATE_URL", saved_); }
    void serve(const std::string& body, int status = 200) { feed.reply("GET", "/updates/linux.json", status, body); }
    QString base() const { return QString::fromStdString(feed.url()); }

    TempPrefs prefs;
    FakeService feed;
    QByteArray saved_;
};
}  // namespace

TEST(UpdateFeed, ComparesVersionsNumberByNumber) {
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"1.0.0", "1.0", 0}, {"1.10", "1.9", 1}, {"2", "1.99.99", 1}, {"1.0.1", "1.0.2", -1}, {"0.9", "1", -1},
        {"1.2.3.0", "1.2.3", 0}, {"10.0", "9.99.99", 1}, {"1.0", "", 1},  // nothing announced yet
        {"100000.0", "99999.999999", 1},
    };
    for (const auto& c : cases) {
        const int r = UpdateFeed::compare(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST_F(FeedTest, ReadsVersionAndPage) {
    EXPECT_EQ(UpdateFeed::parse(R"({"version":"1.2.0","page":"https://vendane.app/download/1.2.0"})"),
              (UpdateInfo{"1.2.0", QUrl("https://vendane.app/download/1.2.0")}));
}

TEST_F(FeedTest, RefusesFeedsWithoutAUsableVersion) {
    for (const char* body : {"", "[]", "<html/>", R"({"page":"https://x"})", R"({"version":"1.2; rm -rf"})",
                             R"({"version":"v1.2"})", R"({"version":1.2})", R"({"version":"1.2.3.4.5"})"})
        EXPECT_THROW(UpdateFeed::parse(body), ParseError) << body;
}

TEST_F(FeedTest, OnlyAnHttpsPageOrAnHttpPageOnThisMachineIsOffered) {
    const QUrl fallback(base() + "/download");
    // As the feed's JSON has them; "\ud800" is a lone surrogate, which UTF-8
    // cannot hold: read as bytes it hides the host the browser would open.
    const struct {
        const char* page;
        bool offered;
    } cases[] = {
        {"https://vendane.app/download/1.2.0", true},
        {"HTTPS://Vendane.APP/download", true},
        {"http://127.0.0.1:8080/download", true},
        {"https://vendane.app/download?from=1.0#linux", true},
        {R"(http://127.0.0.1:\ud800@evil.example/download)", false},
        {R"(https://vendane.app:\udc00@evil.example/download)", false},
        {R"(https://u\ud800@evil.example/)", false},
        {"https://user:pw@example.com/", false},
        {"https://user@example.com/", false},
        {"http://127.0.0.1@evil.example/download", false},
        {"http://evil.example/x", false},
        {"http://localhost:8080/x", false},
        {"http://127.0.0.1.evil.example/x", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"ftp://x/y", false},
        {"https:///download", false},
        {"https:vendane.app", false},
        {"https://exa mple.com/", false},
        {"not an address", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const QByteArray body = QByteArray(R"({"version":"2.0","page":")") + c.page + "\"}";
        const QUrl page = UpdateFeed::parse(body).page;
        if (c.offered)
            EXPECT_EQ(page, QUrl(QString::fromUtf8(c.page))) << c.page;
        else
            EXPECT_EQ(page, fallback) << c.page << " offered as " << page.toEncoded().constData();
    }
    // A feed whose page is not a text offers the default page too.
    EXPECT_EQ(UpdateFeed::parse(R"({"version":"2.0","page":["https://vendane.app/"]})").page, fallback);
}

TEST_F(FeedTest, ANewerVersionIsOfferedWithItsPage) {
    serve(R"({"version":"1.1.0","page":"https://vendane.app/download"})");
    Updater updater(QStringLiteral("1.0.0"));
    updater.start();
    QSignalSpy offered(&updater, &Updater::updateAvailable);
    const Updater::Result r = awaitTask(updater.check(true));
    EXPECT_EQ(r.outcome, Updater::Outcome::newer);
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0][0].toString(), "1.1.0");
    EXPECT_EQ(offered[0][1].toUrl(), QUrl("https://vendane.app/download"));
    ASSERT_EQ(feed.count(), 1u);
    EXPECT_EQ(feed.requests()[0].method, "GET");
    EXPECT_EQ(feed.requests()[0].header("User-Agent"), "Vendane/1.0 (Linux)");
}

TEST_F(FeedTest, TheSameOrAnOlderVersionIsUpToDate) {
    Updater updater(QStringLiteral("1.2.0"));
    updater.start();
    QSignalSpy current(&updater, &Updater::upToDate);
    QSignalSpy offered(&updater, &Updater::updateAvailable);
    for (const char* body : {R"({"version":"1.2"})", R"({"version":"1.1.9"})"}) {
        serve(body);
        EXPECT_EQ(awaitTask(updater.check(true)).outcome, Updater::Outcome::current) << body;
    }
    EXPECT_EQ(current.size(), 2);
    EXPECT_EQ(offered.size(), 0);
}

TEST_F(FeedTest, FailuresAreReportedOnlyWhenTheUserAsked) {
    Updater updater(QStringLiteral("1.0.0"));
    updater.start();
    QSignalSpy failed(&updater, &Updater::checkFailed);
    serve(R"({"version":"9.0"})", 500);
    EXPECT_EQ(awaitTask(updater.check(false)).outcome, Updater::Outcome::failed);
    EXPECT_EQ(failed.size(), 0);
    EXPECT_EQ(awaitTask(updater.check(true)).outcome, Updater::Outcome::failed);
    EXPECT_EQ(failed.size(), 1);
    serve("not json");
    EXPECT_EQ(awaitTask(updater.check(true)).outcome, Updater::Outcome::failed);
    EXPECT_EQ(failed.size(), 2);
}

TEST_F(FeedTest, AnUnreachableFeedFailsQuietly) {
    qputenv("VENDANE_UPDATE_URL", "http://127.0.0.1:9");
    Updater updater(QStringLiteral("1.0.0"));
    updater.start();
    QSignalSpy failed(&updater, &Updater::checkFailed);
    EXPECT_EQ(awaitTask(updater.check(true)).outcome, Updater::Outcome::failed);
    EXPECT_EQ(failed.size(), 1);
    EXPECT_TRUE(updater.canCheck());
}

TEST_F(FeedTest, AnAutomaticCheckAnnouncesEachVersionOnce) {
    Updater updater(QStringLiteral("1.0.0"));
    updater.start();
    QSignalSpy offered(&updater, &Updater::updateAvailable);
    QSignalSpy current(&updater, &Updater::upToDate);
    serve(R"({"version":"1.1"})");
    awaitTask(updater.check(false));
    awaitTask(updater.check(false));
    EXPECT_EQ(offered.size(), 1);
    serve(R"({"version":"1.2"})");
    awaitTask(updater.check(false));
    EXPECT_EQ(offered.size(), 2);
    awaitTask(updater.check(true));  // asked: always told
    EXPECT_EQ(offered.size(), 3);
    EXPECT_EQ(current.size(), 0);
}

TEST_F(FeedTest, CanCheckIsFalseBeforeStartAndWhileACheckRuns) {
    Updater updater(QStringLiteral("1.0.0"));
    EXPECT_FALSE(updater.canCheck());
    updater.start();
    EXPECT_TRUE(updater.canCheck());
    serve(R"({"version":"1.0"})");
    QSignalSpy changes(&updater, &Updater::canCheckChanged);
    awaitTask(updater.check(true));
    ASSERT_EQ(changes.size(), 2);
    EXPECT_FALSE(changes[0][0].toBool());
    EXPECT_TRUE(changes[1][0].toBool());
}

TEST_F(FeedTest, TheAutomaticCheckSettingIsRememberedAndOnByDefault) {
    Updater updater(QStringLiteral("1.0.0"));
    EXPECT_TRUE(updater.autoCheck());
    QSignalSpy changed(&updater, &Updater::autoCheckChanged);
    updater.setAutoCheck(false);
    EXPECT_FALSE(Updater(QStringLiteral("1.0.0")).autoCheck());
    EXPECT_EQ(changed.size(), 1);
    EXPECT_FALSE(changed[0][0].toBool());
}

TEST_F(FeedTest, OnAFirstStartTheAutomaticCheckWaitsUntilTheIntroAndTheStarterPickerAreDone) {
    serve(R"({"version":"9.0"})");
    Settings::introDone.set(false);
    Settings::starterDone.set(false);
    Updater updater(QStringLiteral("1.0.0"));
    updater.setFirstCheckDelay(50);
    QSignalSpy offered(&updater, &Updater::updateAvailable);
    updater.start();
    // Its dialog would cover the welcome card, and then the starter chips:
    // no check while either shows.
    QTest::qWait(500);
    EXPECT_EQ(feed.count(), 0u);
    Settings::introDone.set(true);
    QTest::qWait(500);
    EXPECT_EQ(feed.count(), 0u);
    EXPECT_EQ(offered.size(), 0);
    Settings::starterDone.set(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return offered.size() == 1; }, 5000));
    EXPECT_EQ(feed.count(), 1u);
    // A user asking is answered at once, cards or not.
    Settings::introDone.set(false);
    Settings::starterDone.set(false);
    awaitTask(updater.check(true));
    EXPECT_EQ(offered.size(), 2);
}
