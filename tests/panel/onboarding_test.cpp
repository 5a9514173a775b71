#include <QScrollBar>
#include <QScrollArea>
#include <QCheckBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "market/market_sources.h"
#include "panel/content_view.h"
#include "panel/core/onboarding.h"
#include "panel/onboarding.h"
#include "panel_fixture.h"
#include "panel_shots.h"
#include "platform/prefs.h"
#include "settings/data_source_view.h"
#include "sources/keychain.h"
#include "support/fake_finnhub.h"
#include "support/google_fakes.h"
#include "support/keyring_lock.h"
#include "support/web_pages.h"
#include "ui/fit_scroll.h"
#include "ui/flow_chips.h"
#include "store/store.h"
#include "ui/tones.h"

namespace {
class OnboardingTest : public PanelTest {
protected:
    void start() {
        store = makeStore();
        view = std::make_unique<ContentView>(*store);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    OnboardingCards* cards() const { return view->onboarding(); }

    std::unique_ptr<Store> store;
    std::unique_ptr<ContentView> view;
};
}  // namespace

TEST(Onboarding, BannerSymbolAndButtonPerIssue) {
    struct Case {
        MarketError::Case issue;
        const char* icon;
        bool settings;
    };
    const Case cases[] = {
        {MarketError::noKey, "key", true},
        {MarketError::invalidKey, "key", true},
        {MarketError::notInPlan, "key", true},
        {MarketError::limit, "hourglass", true},
        {MarketError::busy, "hourglass", false},
        {MarketError::sourceBusy, "hourglass", false},
        {MarketError::unsupported, "key", true},
        {MarketError::noSource, "key", true},
        {MarketError::googleLost, "key", true},
        {MarketError::chartNeedsKey, "key", true},
        {MarketError::keyringUnread, "key", false},
        {MarketError::unreachable, "hourglass", false},
        {MarketError::googleUnreachable, "hourglass", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Onboarding::bannerIcon(c.issue), c.icon) << c.issue;
        EXPECT_EQ(Onboarding::bannerOffersSettings(c.issue), c.settings) << c.issue;
    }
}

TEST(Onboarding, WhichCardsShow) {
    EXPECT_TRUE(Onboarding::showIntro(false));
    EXPECT_FALSE(Onboarding::showBanner(false, MarketError(MarketError::limit)));  // the intro comes first
    EXPECT_TRUE(Onboarding::showBanner(true, MarketError(MarketError::limit)));
    EXPECT_FALSE(Onboarding::showStarter(false, Tab::favorites, false));
    EXPECT_TRUE(Onboarding::showStarter(true, Tab::favorites, false));
    EXPECT_FALSE(Onboarding::showStarter(true, Tab::portfolio, false));
    EXPECT_FALSE(Onboarding::showStarter(true, Tab::favorites, true));
    EXPECT_EQ(Onboarding::popular().size(), 10);
}

TEST_F(OnboardingTest, FirstRunShowsTheIntroThenTheStarterPicker) {
    emptyBar();
    start();
    EXPECT_TRUE(cards()->introCard()->isVisible());
    EXPECT_FALSE(cards()->starter()->isVisible());
    const auto* form = cards()->introCard()->findChild<DataSourceView*>();
    ASSERT_TRUE(form);  // the source is chosen right in the card
    EXPECT_TRUE(form->compact());
    EXPECT_TRUE(form->isVisible());
    savePanelShot(view.get(), "first-run-light");
    {
        Appearance_ dark(true);
        savePanelShot(view.get(), "first-run-dark");
    }
    QTest::mouseClick(cards()->getStartedButton(), Qt::LeftButton);
    EXPECT_FALSE(cards()->introCard()->isVisible());
    EXPECT_TRUE(cards()->starter()->isVisible());
    EXPECT_EQ(Prefs::shared().boolean("introDone"), true);

    // A chip stars the listing; again un-stars it.
    env.eodhd.quote("NVDA", 120, 118);
    QTest::mouseClick(cards()->starterChips()->chip("NVDA"), Qt::LeftButton);
    EXPECT_TRUE(store->isFavorite("NVDA"));
    EXPECT_TRUE(cards()->starterChips()->isOn("NVDA"));
    savePanelShot(view.get(), "starter-picker");
    QTest::mouseClick(cards()->starterChips()->chip("NVDA"), Qt::LeftButton);
    EXPECT_FALSE(store->isFavorite("NVDA"));

    // Hidden on the portfolio tab, back on the favorites tab, gone after Done.
    view->state().setTab(Tab::portfolio);
    EXPECT_FALSE(cards()->starter()->isVisible());
    view->state().setTab(Tab::favorites);
    EXPECT_TRUE(cards()->starter()->isVisible());
    QTest::mouseClick(cards()->starterDone(), Qt::LeftButton);
    EXPECT_FALSE(cards()->starter()->isVisible());
    EXPECT_EQ(Prefs::shared().boolean("starterDone"), true);
}

// The welcome card's key test, with a captive portal's or a proxy's page in
// the provider's place: the page does not judge the key, so nothing is kept
// and the provider is not chosen again.
TEST_F(OnboardingTest, TheWelcomeCardKeepsNoKeyThatAPageAnswered) {
    KeyringLock eodhdKey("eodhd");
    KeyringLock finnhubKey("finnhub");
    FakeFinnhub finnhub;
    qputenv("VENDANE_FINNHUB_URL", QByteArray::fromStdString(finnhub.url()));
    emptyBar();
    start();
    auto* form = cards()->introCard()->findChild<DataSourceView*>();
    ASSERT_TRUE(form);
    QTest::mouseClick(form->findChild<QAbstractButton*>("disclosure"), Qt::LeftButton);
    auto* field = form->findChild<QLineEdit*>("keyField");
    ASSERT_TRUE(field && field->isVisible());
    for (const DataProvider provider : Provider::allCases) {
        const QString account = Provider::rawValue(provider);
        Keychain::set(std::nullopt, account);
        store->setDataProvider(provider);
        ASSERT_TRUE(spinUntil([&] { return !store->loading(); }));
        for (const WebPage& page : kWebPages) {
            SCOPED_TRACE(account.toStdString() + " " + page.name);
            if (provider == DataProvider::finnhub)
                finnhub.failWith(page.status, page.body, "text/html");
            else
                env.eodhd.failAll(page.status, page.body, "text/html");
            QSignalSpy chosen(store.get(), &Store::dataProviderChanged);
            field->clear();
            QTest::keyClicks(field, "typed-key");
            QTest::mouseClick(form->findChild<QAbstractButton*>("saveKey"), Qt::LeftButton);
            ASSERT_TRUE(form->model()->testing());
            ASSERT_TRUE(spinUntil([&] { return !form->model()->testing(); }));
            EXPECT_EQ(form->model()->status(), "Provider not reachable; the key was not tested");
            EXPECT_FALSE(form->model()->ok());
            EXPECT_EQ(field->text(), "typed-key");
            EXPECT_EQ(Keychain::get(account), std::nullopt);
            EXPECT_EQ(chosen.count(), 0);
        }
        Keychain::set(std::nullopt, account);
    }
}

namespace {
// Fully on screen in the panel's window, without scrolling.
::testing::AssertionResult seenWithoutScrolling(QWidget* button, QWidget* window) {
    if (!button->isVisible()) return ::testing::AssertionFailure() << "hidden";
    const QRect at(button->mapTo(window, QPoint(0, 0)), button->size());
    if (!window->rect().contains(at)) return ::testing::AssertionFailure() << "outside the window";
    for (QWidget* w = button->parentWidget(); w && w != window; w = w->parentWidget())
        if (!QRect(QPoint(0, 0), w->size()).contains(QRect(button->mapTo(w, QPoint(0, 0)), button->size())))
            return ::testing::AssertionFailure() << "cut off by " << w->metaObject()->className();
    return ::testing::AssertionSuccess();
}
}  // namespace

TEST_F(OnboardingTest, TheCardsFitTheCompactWindowWithTheirButtonsInSight) {
    start();
    view->resize(PanelSize::compact);
    QTest::qWait(50);
    EXPECT_TRUE(seenWithoutScrolling(cards()->skipButton(), view.get()));
    EXPECT_TRUE(seenWithoutScrolling(cards()->getStartedButton(), view.get()));
    QTest::mouseClick(cards()->getStartedButton(), Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_TRUE(seenWithoutScrolling(cards()->starterDone(), view.get()));
    // The picker is no taller than its chips: nothing to scroll.
    EXPECT_EQ(cards()->scroll()->verticalScrollBar()->maximum(), 0);
}

TEST_F(OnboardingTest, AnExistingUserSeesNeitherCard) {
    Prefs::shared().setJson("items", QJsonArray{*Item{"AAPL", "Apple", true, false, {}}.toJson()});
    emptyBar();
    start();
    EXPECT_FALSE(cards()->introCard()->isVisible());
    EXPECT_FALSE(cards()->starter()->isVisible());
}

TEST_F(OnboardingTest, TheBannerShowsEachProblemOfTheRealSources) {
    Prefs::shared().setBool("introDone", true);
    Prefs::shared().setBool("starterDone", true);
    Prefs::shared().setJson("bar", QJsonArray{*Item{"^GSPC", "S&P 500", true, false, {}}.toJson()});
    struct Case {
        int status;  // of the fake EODHD; 0: no key at all
        const char* text;
        const char* icon;
        bool settings;
    };
    const Case cases[] = {
        {401, "The API key was rejected. Please check it in Settings → Data source.", "key", true},
        {429, "Daily request limit of your data plan reached.", "hourglass", true},
        {0, "No data source yet. Connect Google (free) in Settings → Data source.", "key", true},
    };
    start();
    // A panel shown without quotes refreshes by itself: that one ends first.
    ASSERT_TRUE(spinUntil([&] { return !store->loading(); }));
    for (const Case& c : cases) {
        env.eodhd.failWith(c.status);
        if (c.status == 0) {
            Market::Sources keyless;
            keyless.secret = [](const QString&) { return std::optional<QString>(); };
            Market::setSources(keyless);
        }
        store->refresh();
        ASSERT_TRUE(spinUntil([&] { return !store->loading(); }));
        ASSERT_TRUE(store->dataIssue()) << c.status;
        EXPECT_TRUE(cards()->banner()->isVisible()) << c.status;
        EXPECT_EQ(cards()->bannerText()->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(cards()->bannerIcon()->icon(), c.icon);
        EXPECT_EQ(cards()->bannerSettings()->isVisible(), c.settings);
    }
    savePanelShot(view.get(), "data-problem-banner");
    QTest::mouseClick(cards()->bannerSettings(), Qt::LeftButton);
    EXPECT_EQ(view->state().side(), SidePanel::settings());
    EXPECT_TRUE(view->state().sideOpen());

    Market::Sources keyed;
    keyed.secret = [](const QString& account) {
        return account == u"eodhd" ? std::optional<QString>("test-key") : std::nullopt;
    };
    Market::setSources(keyed);
    env.eodhd.failWith(0);
    env.eodhd.quote("^GSPC", 5000, 4990);
    store->refresh();
    ASSERT_TRUE(spinUntil([&] { return !store->loading(); }));
    EXPECT_FALSE(store->dataIssue());
    EXPECT_FALSE(cards()->banner()->isVisible());
}

TEST_F(OnboardingTest, AGoogleThatDoesNotAnswerIsAskedOnceAndTheBannerSaysSo) {
    FakeGoogle google;
    google.oauth.reply("POST", "/token", 500, R"({"error":"internal_failure"})");
    ASSERT_TRUE(Keychain::set(QStringLiteral("1//0rt-stored"), QStringLiteral("google.refresh")));
    Market::Sources connected;
    connected.secret = [](const QString& account) {
        return account == u"google.refresh" ? std::optional<QString>("1//0rt-stored") : std::nullopt;
    };
    Market::setSources(connected);
    Prefs::shared().setBool("introDone", true);
    Prefs::shared().setBool("starterDone", true);
    Prefs::shared().setJson("bar", QJsonArray{*Item{"^GSPC", "S&P 500", true, false, {}}.toJson()});
    start();
    ASSERT_TRUE(spinUntil([&] { return !store->loading(); }));
    // Refresh after refresh, as a user opening the panel again and again.
    for (int i = 0; i < 5; ++i) {
        store->refresh();
        ASSERT_TRUE(spinUntil([&] { return !store->loading(); }));
    }
    EXPECT_EQ(google.tokenRequests().size(), 1u);
    ASSERT_TRUE(store->dataIssue());
    EXPECT_EQ(store->dataIssue()->kind(), MarketError::googleUnreachable);
    EXPECT_TRUE(cards()->banner()->isVisible());
    EXPECT_EQ(cards()->bannerText()->text(), "Google could not be reached. Vendane will try again in a few minutes.");
    EXPECT_EQ(cards()->bannerIcon()->icon(), "hourglass");
    EXPECT_FALSE(cards()->bannerSettings()->isVisible());
    for (const bool dark : {false, true}) {
        Appearance_ look(dark);
        savePanelShot(view.get(), dark ? "google-unreachable-dark" : "google-unreachable-light");
    }
    Keychain::set(std::nullopt, QStringLiteral("google.refresh"));
}

TEST_F(OnboardingTest, LoginSwitchShowsTheRealStatus) {
    emptyBar();
    start();
    const bool before = store->launchAtLogin();
    EXPECT_EQ(cards()->loginSwitch()->isChecked(), before);
    QTest::mouseClick(cards()->loginSwitch(), Qt::LeftButton);
    EXPECT_EQ(cards()->loginSwitch()->isChecked(), store->launchAtLogin());
}
