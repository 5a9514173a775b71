// The data-source page on the real store, the test keyring and fake EODHD,
// Finnhub and Google services.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include "market/market.h"
#include "market/market_sources.h"
#include "platform/prefs.h"
#include "ui/controls.h"
#include "settings/data_source_view.h"
#include "settings_fixture.h"
#include "ui/links.h"
#include "sources/google_sheet.h"
#include "sources/keychain.h"
#include "support/await.h"
#include "support/fake_clock.h"
#include "support/google_fakes.h"

namespace {
// Finds a part by its object name. A name that matches nothing is reported and null is still
// returned, because ASSERT cannot be used in a function with a result, so callers that dereference
// it count on the part being there.
template <class T = QWidget>
T* part(const QWidget& view, const char* name) {
    T* w = view.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// isVisibleTo() asks whether the part would be on screen whenever the view is, so a folded or
// hidden parent counts as well. A part that does not exist is simply not shown and reports
// nothing.
bool shown(const QWidget& view, const char* name) {
    const QWidget* w = view.findChild<QWidget*>(QString::fromLatin1(name));
    return w && w->isVisibleTo(&view);
}

QString statusText(const QWidget& view) { return part<IconLabel>(view, "keyStatus")->text(); }

void click(const QWidget& view, const char* name) {
    QTest::mouseClick(part<QAbstractButton>(view, name), Qt::LeftButton);
}
}  // namespace

// Holds a fresh store for each test, the two keyring accounts and the fake providers. The accounts
// are emptied before the store is made and again afterwards, so that no key from another test
// shows up as stored.
class DataSourceTest : public SettingsTest {
protected:
    void SetUp() override {
        clearKeys();
        store = makeStore();
    }
    void TearDown() override { clearKeys(); }
    static void clearKeys() {
        Keychain::set(std::nullopt, "eodhd");
        Keychain::set(std::nullopt, "finnhub");
    }
    // Types a key and presses Save, then waits for the test to end.
    void saveKey(DataSourceView& view, const QString& key) {
        auto* field = part<QLineEdit>(view, "keyField");
        field->clear();
        QTest::keyClicks(field, key);
        click(view, "saveKey");
        // A failed ASSERT here leaves only this helper and the calling test goes on. The short
        // drain afterwards lets the page handle what is still queued before anything is checked.
        ASSERT_TRUE(spinUntil([&] { return !view.model()->testing(); }));
        drain(20);
    }
    // Finnhub is the second segment and everything else the first, so a further provider would
    // need its own index here, although the loops over Provider::allCases would pick it up by
    // themselves.
    void choose(DataSourceView& view, DataProvider p) {
        QTest::mouseClick(part<Segmented>(view, "provider")->segment(p == DataProvider::finnhub ? 1 : 0),
                          Qt::LeftButton);
    }

    // Members are destroyed from the bottom up: the store goes first, then the fake providers, and
    // the two KeyringLocks last.
    KeyringLock eodhdKey{"eodhd"};
    KeyringLock finnhubKey{"finnhub"};
    FakeProviders providers;
    std::unique_ptr<Store> store;
};

TEST_F(DataSourceTest, EachProvidersKeyIsTestedAndOnlyAWorkingOneIsKept) {
    struct Case {
        const char* key;
        bool kept;
        QString status;
    };
    const QString works = "Key works.";
    // The key's text decides how the fake provider answers. Three of the answers count as a
    // working key; only "bad" is turned down, with a message that differs from the one for an
    // unreachable provider.
    const Case cases[] = {{"good", true, works},
                          {"plan", true, works},
                          {"spent", true, works},
                          {"bad", false, "The API key was rejected. Please check it in Settings → Data source."}};
    for (DataProvider provider : Provider::allCases) {
        const QString account = Provider::rawValue(provider);
        for (const Case& c : cases) {
            SCOPED_TRACE(account.toStdString() + " " + c.key);
            clearKeys();
            DataSourceView view(*store, false);
            present(view, 420);
            choose(view, provider);
            // Starting from the other provider shows that an accepted key selects its own.
            if (c.kept) store->setDataProvider(provider == DataProvider::eodhd ? DataProvider::finnhub : DataProvider::eodhd);
            if (c.kept) choose(view, provider);
            saveKey(view, c.key);
            EXPECT_EQ(statusText(view), c.status);
            EXPECT_TRUE(shown(view, "keyStatus"));
            EXPECT_EQ(view.model()->ok(), c.kept);
            // A kept key goes to the keyring and leaves the field; a refused one stays in the
            // field to be corrected and does not reach the keyring.
            EXPECT_EQ(Keychain::get(account), c.kept ? std::optional<QString>(c.key) : std::nullopt);
            EXPECT_EQ(part<QLineEdit>(view, "keyField")->text(), c.kept ? QString() : QString(c.key));
            EXPECT_EQ(store->dataProvider(), provider);
            EXPECT_EQ(Prefs::shared().text("dataProvider"), account);
        }
    }
}

TEST_F(DataSourceTest, AKeyIsTestedAndStoredWithoutSurroundingBlanks) {
    DataSourceView view(*store, false);
    present(view, 420);
    // Set on the model, because a line break cannot be typed into a QLineEdit.
    view.model()->setKey(" good\t\n");
    EXPECT_TRUE(part(view, "saveKey")->isEnabled());
    click(view, "saveKey");
    // testing() is false before a test begins as well as after it, so the wait also asks for a
    // status.
    ASSERT_TRUE(spinUntil([&] { return !view.model()->testing() && view.model()->status(); }));
    EXPECT_EQ(Keychain::get("eodhd"), "good");
    EXPECT_EQ(providers.eod.requests().back().param("api_token"), "good");
}

TEST_F(DataSourceTest, SaveWaitsForMoreThanBlanks) {
    DataSourceView view(*store, false);
    present(view, 420);
    EXPECT_FALSE(part(view, "saveKey")->isEnabled());
    QTest::keyClicks(part<QLineEdit>(view, "keyField"), "  \t");
    EXPECT_FALSE(part(view, "saveKey")->isEnabled());
    // Line breaks count for the button but not for the test: nothing happens.
    view.model()->setKey("\n");
    EXPECT_TRUE(view.model()->canSave());
    view.model()->save();
    EXPECT_FALSE(view.model()->testing());
    EXPECT_EQ(providers.eod.count(), 0u);
}

TEST_F(DataSourceTest, AnUnreachableProviderLeavesTheKeyUntested) {
    // The fixture's members have set up the fakes by now, so this points the provider at a local
    // port where no answer is expected.
    qputenv("VENDANE_EODHD_URL", "http://127.0.0.1:9");
    DataSourceView view(*store, false);
    present(view, 420);
    // Made after the page is on screen, so that only signals from the save count. None may come:
    // an untested key must not select its provider.
    QSignalSpy refreshes(store.get(), &Store::dataProviderChanged);
    saveKey(view, "good");
    EXPECT_EQ(statusText(view), "Provider not reachable; the key was not tested");
    EXPECT_FALSE(view.model()->ok());
    EXPECT_EQ(Keychain::get("eodhd"), std::nullopt);
    EXPECT_EQ(part<QLineEdit>(view, "keyField")->text(), "good");
    EXPECT_EQ(refreshes.count(), 0);
}

// A captive portal's or a proxy's page in the provider's place says nothing
// about the key: nothing is stored and the provider is not chosen again.
TEST_F(DataSourceTest, APageInThePlaceOfTheProviderLeavesTheKeyUntested) {
    for (DataProvider provider : Provider::allCases) {
        const QString account = Provider::rawValue(provider);
        for (const WebPage& page : kWebPages) {
            SCOPED_TRACE(account.toStdString() + " " + page.name);
            clearKeys();
            DataSourceView view(*store, false);
            present(view, 420);
            choose(view, provider);
            // Placed after choose(), which itself sends the signal when it moves to Finnhub.
            QSignalSpy chosen(store.get(), &Store::dataProviderChanged);
            saveKey(view, pageKey(page));
            EXPECT_EQ(statusText(view), "Provider not reachable; the key was not tested");
            EXPECT_FALSE(view.model()->ok());
            EXPECT_EQ(Keychain::get(account), std::nullopt);
            EXPECT_EQ(part<QLineEdit>(view, "keyField")->text(), pageKey(page));
            EXPECT_EQ(chosen.count(), 0);
        }
    }
}

TEST_F(DataSourceTest, AKeyringThatRefusesTheKeyIsSaidSoAndTheKeyStaysInTheField) {
    DataSourceModel::Keyring refusing = DataSourceModel::Keyring::system();
    std::atomic<int> writes = 0;
    refusing.set = [&writes](const std::optional<QString>&, const QString&) {
        ++writes;
        return false;
    };
    DataSourceModel model(*store, refusing);
    DataSourceView view(*store, &model, false);
    present(view, 420);
    QSignalSpy refreshes(store.get(), &Store::dataProviderChanged);
    saveKey(view, "good");
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(statusText(view), "The system keyring is not available; the key was not saved.");
    EXPECT_FALSE(model.ok());
    EXPECT_EQ(part<QLineEdit>(view, "keyField")->text(), "good");
    EXPECT_EQ(Keychain::get("eodhd"), std::nullopt);
    EXPECT_FALSE(Prefs::shared().text("good").has_value());
    EXPECT_EQ(refreshes.count(), 0);
}

// A save the keyring did not answer in time, then what the keyring is found
// to hold once it answers: the page follows it, unless something newer has
// taken the status line meanwhile.
TEST_F(DataSourceTest, ASaveThatFailedEndsWithWhatTheKeyringHolds) {
    // The page may follow the late answer only if the keyring holds exactly the key that was saved
    // and no newer save has begun: "good" counts, "older" and an empty answer do not.
    struct Case {
        const char* name;
        std::optional<QString> holds;
        bool newerSave;
        bool works;
    };
    const Case cases[] = {
        {"landed late", QStringLiteral("good"), false, true},
        {"never landed", std::nullopt, false, false},
        {"an older key", QStringLiteral("older"), false, false},
        {"landed after a newer save", QStringLiteral("good"), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto holding = std::make_shared<QPromise<std::optional<QString>>>();
        // Started but unfinished, the promise keeps its future pending, so the test decides when
        // the keyring answers. It is shared because the lambda in the model needs it as well.
        holding->start();
        DataSourceModel::Keyring stalled = DataSourceModel::Keyring::system();
        // The write reports failure at once, which makes the model say so and turn to held() for
        // what is really there.
        stalled.set = [](const std::optional<QString>&, const QString&) { return false; };
        stalled.held = [holding](const QString& account) {
            EXPECT_EQ(account, "eodhd");
            return holding->future();
        };
        DataSourceModel model(*store, stalled);
        QSignalSpy refreshes(store.get(), &Store::dataProviderChanged);
        model.setKey("good");
        model.save();
        ASSERT_TRUE(spinUntil([&] { return !model.testing(); }));
        EXPECT_EQ(model.status(), "The system keyring is not available; the key was not saved.");
        // The rejected "bad" puts a newer message on the status line, and this is the text that
        // must survive the late "good".
        if (c.newerSave) {
            model.setKey("bad");
            model.save();
            ASSERT_TRUE(spinUntil([&] { return !model.testing(); }));
        }
        const std::optional<QString> before = model.status();

        holding->addResult(c.holds);
        holding->finish();
        // Three of the four cases expect that nothing happens, so there is no condition to wait
        // for, only a stretch of time to let pass.
        drain(100);
        EXPECT_EQ(model.ok(), c.works);
        // With "landed late" the status turns to "Key works.", the field is emptied and
        // dataProviderChanged comes once. In the other cases the status and the key stay as they
        // were before the answer.
        EXPECT_EQ(model.status(), c.works ? std::optional<QString>("Key works.") : before);
        EXPECT_EQ(model.key(), c.works ? "" : c.newerSave ? "bad" : "good");
        EXPECT_EQ(refreshes.count(), c.works ? 1 : 0);
    }
}

TEST_F(DataSourceTest, AStoredKeyShowsOnTheNextPageAndCanBeRemoved) {
    ASSERT_TRUE(Keychain::set(QStringLiteral("good"), "eodhd"));
    DataSourceView view(*store, false);
    present(view, 420);
    ASSERT_TRUE(spinUntil([&] { return shown(view, "keySaved"); }));
    EXPECT_FALSE(shown(view, "keyStatus"));

    QTest::keyClicks(part<QLineEdit>(view, "keyField"), "typed");
    QSignalSpy refreshes(store.get(), &Store::dataProviderChanged);
    click(view, "removeKey");
    // Removing a key sends dataProviderChanged although the provider stays the same, so the signal
    // also stands for a changed key.
    ASSERT_TRUE(spinUntil([&] { return !Keychain::get("eodhd") && refreshes.count() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return !shown(view, "statusLine"); }));
    EXPECT_EQ(part<QLineEdit>(view, "keyField")->text(), "typed");  // the field is left alone
    EXPECT_EQ(store->dataProvider(), DataProvider::eodhd);
}

TEST_F(DataSourceTest, ChangingTheProviderClearsTheLineAndShowsThatProvidersKey) {
    ASSERT_TRUE(Keychain::set(QStringLiteral("good"), "eodhd"));
    DataSourceView view(*store, false);
    present(view, 420);
    // Saving a refused key while a good one is stored must leave the stored one alone; the last
    // line of this test checks that.
    saveKey(view, "bad");
    ASSERT_TRUE(shown(view, "keyStatus"));
    QSignalSpy refreshes(store.get(), &Store::dataProviderChanged);

    choose(view, DataProvider::eodhd);  // the same segment again: no change
    EXPECT_EQ(refreshes.count(), 0);
    EXPECT_TRUE(shown(view, "keyStatus"));

    choose(view, DataProvider::finnhub);
    EXPECT_EQ(refreshes.count(), 1);
    EXPECT_EQ(part<QLineEdit>(view, "keyField")->text(), "");
    // A keyring answer that belonged to the previous provider could still arrive, and it must not
    // bring the line back. Finnhub has no key here, so the line stays hidden.
    drain(100);
    EXPECT_FALSE(shown(view, "statusLine"));
    EXPECT_TRUE(part<QLabel>(view, "providerText")->text().startsWith("Free plan: US stocks"));

    store->setDataProvider(DataProvider::eodhd);  // from elsewhere
    ASSERT_TRUE(spinUntil([&] { return shown(view, "keySaved"); }));
    EXPECT_EQ(Keychain::get("eodhd"), "good");
}

TEST_F(DataSourceTest, AKeyAcceptedAfterASwitchIsKeptForTheProviderItWasTestedWith) {
    DataSourceView view(*store, false);
    present(view, 420);
    QTest::keyClicks(part<QLineEdit>(view, "keyField"), "good");
    // Starts the test for EODHD and returns before it ends, so the switch on the next line falls
    // in the middle of it. The key belongs to the provider that was selected here, and its success
    // selects that provider again.
    view.model()->save();  // running
    store->setDataProvider(DataProvider::finnhub);
    ASSERT_TRUE(spinUntil([&] { return !view.model()->testing(); }));
    EXPECT_EQ(Keychain::get("eodhd"), "good");
    EXPECT_EQ(Keychain::get("finnhub"), std::nullopt);
    EXPECT_EQ(store->dataProvider(), DataProvider::eodhd);
    ASSERT_TRUE(spinUntil([&] { return shown(view, "keySaved"); }));  // the switch back cleared the status
}

TEST_F(DataSourceTest, PaintingNeverAsksTheKeyring) {
    std::atomic<int> reads = 0;
    DataSourceModel::Keyring counting = DataSourceModel::Keyring::system();
    counting.get = [&reads](const QString& account) {
        ++reads;
        return Keychain::get(account);
    };
    DataSourceModel model(*store, counting);
    DataSourceView view(*store, &model, false);
    present(view, 420);
    // keyStored() has no value until the keyring has answered, so the count is taken only after
    // the read that opening the page causes.
    ASSERT_TRUE(spinUntil([&] { return model.keyStored().has_value(); }));
    const int afterOpening = reads;
    // grab() renders the page and so forces five real paints; each has to use the answer the model
    // already has.
    for (int i = 0; i < 5; ++i) view.grab();
    drain(50);
    EXPECT_EQ(reads, afterOpening);
}

TEST_F(DataSourceTest, TheCompactFormFoldsTheKeyPartAndDropsTheExtras) {
    DataSourceView full(*store, false);
    DataSourceView compact(*store, true);
    present(full, 420);
    present(compact, 360);
    // The compact form does not create these parts at all, which is more than hiding them:
    // findChild() would find a hidden one.
    EXPECT_NE(full.findChild<QWidget*>("plans"), nullptr);
    EXPECT_NE(full.findChild<QWidget*>("terms"), nullptr);
    EXPECT_EQ(compact.findChild<QWidget*>("plans"), nullptr);
    EXPECT_EQ(compact.findChild<QWidget*>("terms"), nullptr);
    const auto hasText = [](const QWidget& w, const QString& start) {
        for (const QLabel* l : w.findChildren<QLabel*>())
            if (l->text().startsWith(start)) return true;
        return false;
    };
    EXPECT_TRUE(hasText(full, "Google Finance prices may be delayed"));
    EXPECT_FALSE(hasText(compact, "Google Finance prices may be delayed"));

    EXPECT_FALSE(shown(compact, "keyField"));
    click(compact, "disclosure");
    EXPECT_TRUE(compact.keyShown());
    EXPECT_TRUE(shown(compact, "keyField"));
    fit(compact);
    snapshot(compact, "data_source_compact");
}

TEST_F(DataSourceTest, ProviderPagesOpenForTheSelectedProvider) {
    QList<QUrl> opened;
    // Catches the addresses instead of opening a browser. The function refers to a local list, so
    // it has to be taken out again before the test returns.
    Links::setOpener([&opened](const QUrl& u) { opened << u; });
    DataSourceView view(*store, false);
    present(view, 420);
    choose(view, DataProvider::finnhub);
    click(view, "signup");
    click(view, "findKey");
    click(view, "plans");
    // The terms are a link inside a label, so the signal is sent directly. Its argument "x" is not
    // used: the address comes from the selected provider.
    Q_EMIT part<QLabel>(view, "terms")->linkActivated("x");
    Links::setOpener({});
    const QList<QUrl> expected{Provider::signupURL(DataProvider::finnhub), Provider::keyURL(DataProvider::finnhub),
                               Provider::pricingURL(DataProvider::finnhub), Provider::termsURL(DataProvider::finnhub)};
    EXPECT_EQ(opened, expected);
}

// ---- Google ------------------------------------------------------------------------------

class GoogleCardTest : public SettingsTest {
protected:
    void SetUp() override {
        store = makeStore();
        store->setGoogleConnected(false);
    }
    // The keyring entry, Market::issue and GoogleSheet::shared() outlive the fixture, so what a
    // test left there would reach the next one.
    void TearDown() override {
        Keychain::set(std::nullopt, "google.refresh");
        Market::issue.set(std::nullopt);
        GoogleSheet::shared().reachable();
        GoogleSheet::shared().reset();
    }
    // Presses "Connect with Google" and waits for the sign-in to end.
    void connectGoogle(DataSourceView& view) {
        click(view, "connectGoogle");
        // googleBusy() is already true when the click returns, as the cancel test checks;
        // otherwise this wait could end before the sign-in had begun.
        ASSERT_TRUE(spinUntil([&] { return !view.model()->googleBusy(); }));
    }

    FakeGoogle google;
    std::unique_ptr<Store> store;
};

TEST_F(GoogleCardTest, SignInConnectsTheStoreAndOffersTheSheet) {
    Prefs::shared().setText("googleSheetID", "sheet-7");
    DataSourceView view(*store, false);
    present(view, 420);
    EXPECT_TRUE(shown(view, "connectRow"));
    EXPECT_FALSE(shown(view, "notSetUp"));
    EXPECT_TRUE(part(view, "connectGoogle")->isEnabled());

    QSignalSpy refreshing(store.get(), &Store::loadingChanged);
    connectGoogle(view);
    EXPECT_TRUE(store->googleConnected());
    // One signal for the start of loading and one for its end make two; the sign-in counts as over
    // only after that.
    EXPECT_GE(refreshing.count(), 2);  // the refresh ran to its end first
    EXPECT_EQ(Keychain::get("google.refresh"), "1//0rt-signed-in");
    EXPECT_TRUE(shown(view, "connectedRow"));
    EXPECT_FALSE(shown(view, "connectRow"));
    EXPECT_FALSE(shown(view, "googleError"));
    ASSERT_TRUE(shown(view, "openSheet"));

    QList<QUrl> opened;
    Links::setOpener([&opened](const QUrl& u) { opened << u; });
    click(view, "openSheet");
    Links::setOpener({});
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://docs.google.com/spreadsheets/d/sheet-7")});
}

TEST_F(GoogleCardTest, SignInWaitsOutARefreshThatAnnouncesSeveralChangesAtOnce) {
    // Quotes that come a moment later: the connection's refresh spans turns
    // of the event loop and announces the quotes and the listings without
    // one in the same turn, while the sign-in waits for it.
    MarketAccess slow = market.access();
    // Every quote waits 30 ms and then fails as unsupported, so both listings end up in noQuote()
    // and the refresh cannot finish within one turn of the event loop.
    slow.quote = [](const QString&) -> QCoro::Task<Quote> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(30));
        throw MarketError(MarketError::unsupported);
    };
    store = std::make_unique<Store>(slow);
    // A refresh to its end first: the one the start queued finds it running
    // and is dropped, so the connection's refresh is the one that runs.
    awaitTask(store->refresh());
    store->setItems({Item{"AAPL", "Apple", true, false, {}}, Item{"SAP.DE", "SAP", true, false, {}}});
    DataSourceView view(*store, false);
    present(view, 420);

    QSignalSpy refreshing(store.get(), &Store::loadingChanged);
    connectGoogle(view);
    drain(100);  // what the refresh announced last reaches no waiter that is gone
    EXPECT_TRUE(store->googleConnected());
    EXPECT_FALSE(store->loading());
    EXPECT_GE(refreshing.count(), 2);
    EXPECT_TRUE(store->noQuote().contains("AAPL") && store->noQuote().contains("SAP.DE"));
    EXPECT_TRUE(shown(view, "connectedRow"));
    EXPECT_FALSE(shown(view, "googleError"));
}

TEST_F(GoogleCardTest, NoSheetLinkBeforeASheetExists) {
    DataSourceView view(*store, false);
    present(view, 420);
    connectGoogle(view);
    EXPECT_TRUE(shown(view, "connectedRow"));
    EXPECT_FALSE(shown(view, "openSheet"));
    // Once a fetch made one, the page shows it when it comes on screen again.
    Prefs::shared().setText("googleSheetID", "sheet-9");
    view.hide();
    view.show();
    ASSERT_TRUE(spinUntil([&] { return shown(view, "openSheet"); }));
}

TEST_F(GoogleCardTest, CancelEndsTheWaitWithoutAMessage) {
    // With the browser idle nobody answers the consent page, so the sign-in stays open until it is
    // cancelled.
    google.setBrowserIdle(true);
    DataSourceView view(*store, false);
    present(view, 420);
    click(view, "connectGoogle");
    // Checked without letting the event loop run: the state has to be set within the click, so
    // that a second click finds the button disabled.
    ASSERT_TRUE(view.model()->googleBusy());
    EXPECT_FALSE(part(view, "connectGoogle")->isEnabled());
    EXPECT_TRUE(shown(view, "googleSpinner"));
    EXPECT_TRUE(shown(view, "cancelSignIn"));

    click(view, "cancelSignIn");
    ASSERT_TRUE(spinUntil([&] { return !view.model()->googleBusy(); }));
    EXPECT_FALSE(store->googleConnected());
    EXPECT_FALSE(shown(view, "googleError"));
    EXPECT_FALSE(shown(view, "cancelSignIn"));
    EXPECT_TRUE(part(view, "connectGoogle")->isEnabled());
}

TEST_F(GoogleCardTest, AFailedSignInSaysSoUntilTheNextAttempt) {
    // Three attempts on one page: an answer without a code is a failure with a message, declining
    // is treated like a cancel and shows none, and a granted consent connects.
    google.setConsent(FakeGoogle::Consent::noCode);
    DataSourceView view(*store, false);
    present(view, 420);
    connectGoogle(view);
    EXPECT_FALSE(store->googleConnected());
    ASSERT_TRUE(shown(view, "googleError"));
    EXPECT_EQ(part<IconLabel>(view, "googleError")->text(), "Connecting to Google failed. Please try again.");

    // Declining at Google is a cancel: the earlier message goes with the new attempt.
    google.setConsent(FakeGoogle::Consent::deny);
    connectGoogle(view);
    EXPECT_FALSE(shown(view, "googleError"));

    google.setConsent(FakeGoogle::Consent::grant);
    connectGoogle(view);
    EXPECT_TRUE(store->googleConnected());
    EXPECT_FALSE(shown(view, "googleError"));
}

TEST_F(GoogleCardTest, DisconnectSignsOutAndThenShowsTheConnectButton) {
    Prefs::shared().setText("googleSheetID", "sheet-7");
    DataSourceView view(*store, false);
    present(view, 420);
    connectGoogle(view);
    ASSERT_TRUE(shown(view, "openSheet"));

    click(view, "disconnect");
    EXPECT_TRUE(shown(view, "connectedRow"));  // until the sign-out has ended
    ASSERT_TRUE(spinUntil([&] { return !store->googleConnected(); }));
    drain(20);
    EXPECT_TRUE(shown(view, "connectRow"));
    EXPECT_FALSE(view.model()->sheetURL());
    EXPECT_EQ(Keychain::get("google.refresh"), std::nullopt);
    EXPECT_FALSE(Prefs::shared().text("googleSheetID"));
    bool revoked = false;
    // Deleting the token here is not enough; Google must be told as well, so one of the requests
    // has to go to the revoke path.
    for (const auto& r : google.oauth.requests()) revoked = revoked || r.path == "/revoke";
    EXPECT_TRUE(revoked);
}

TEST_F(GoogleCardTest, AnEndedConnectionOffersTheSignInAgain) {
    DataSourceView view(*store, false);
    present(view, 420);
    connectGoogle(view);
    // Google refused the access token twice (the refresh token stays), or
    // rejected the refresh token (which is then deleted).
    for (const bool tokenRejected : {false, true}) {
        SCOPED_TRACE(tokenRejected);
        ASSERT_TRUE(shown(view, "connectedRow"));

        market.setIssue(MarketError(MarketError::googleLost));
        // In the first round the token stays, so the store still counts as connected while the
        // page already offers the sign-in. In the second it is gone and googleConnected() turns
        // false. The page looks the same in both.
        if (tokenRejected) {
            ASSERT_TRUE(Keychain::set(std::nullopt, "google.refresh"));
        }
        QCoro::waitFor(store->refresh());
        drain(20);
        EXPECT_EQ(store->googleConnected(), !tokenRejected);
        EXPECT_TRUE(shown(view, "connectRow"));
        EXPECT_EQ(part<IconLabel>(view, "googleError")->text(),
                  "The Google connection has ended. Please reconnect in Settings → Data source.");
        fit(view);
        snapshot(view, "data_source_google_lost");

        // The issue is lifted before signing in, because the refresh that follows would report the
        // loss again. The round then ends connected, as the next one expects.
        market.setIssue(std::nullopt);
        connectGoogle(view);
        EXPECT_TRUE(shown(view, "connectedRow"));
        EXPECT_FALSE(shown(view, "googleError"));
        drain(20);
    }
}

TEST_F(GoogleCardTest, ARevokedAccessOffersTheSignInAgainAfterEveryRefresh) {
    // The real market over the fake Sheets service, the connection as the
    // keyring has it; each refresh an hour after the one before, when the
    // rows read before are stale.
    FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(15, 0), Qt::UTC));
    MarketAccess live = market.access();
    const MarketAccess real = MarketAccess::real();
    live.quote = real.quote;
    live.prefetch = real.prefetch;
    live.issue = real.issue;
    Market::setSources({});
    Market::issue.set(std::nullopt);
    google.listings["AAPL"] = QJsonObject{{"price", 190.5}, {"closeyest", 188.0}, {"currency", "USD"}};
    store = std::make_unique<Store>(live);
    // A refresh to its end first, as before the other sign-in: the start's
    // queued one is dropped, and the connection's refresh brings the sheet's.
    awaitTask(store->refresh());
    store->setItems({Item{"AAPL", "Apple", true, false, {}}});
    DataSourceView view(*store, false);
    present(view, 420);
    connectGoogle(view);
    ASSERT_TRUE(shown(view, "connectedRow"));
    ASSERT_EQ(store->quotes().value("AAPL").price, 190.5);

    // The user revoked the access at Google.
    google.rejectAllRefresh();
    // Both steps are needed: as long as an access token is valid, the refresh token is not asked
    // for and its rejection would go unnoticed.
    google.expireAccessTokens();
    clock.advance(3600);
    awaitTask(store->refresh());
    drain(20);
    EXPECT_EQ(Keychain::get("google.refresh"), std::nullopt);
    EXPECT_TRUE(shown(view, "connectRow"));
    EXPECT_FALSE(shown(view, "connectedRow"));
    // The first refresh deleted the token, so these later ones have nothing left that could be
    // rejected. The offer to sign in must stay all the same.
    for (int later = 1; later <= 2; ++later) {
        clock.advance(3600);
        awaitTask(store->refresh());
        drain(20);
        EXPECT_TRUE(shown(view, "connectRow")) << later;
        EXPECT_FALSE(shown(view, "connectedRow")) << later;
        EXPECT_TRUE(part(view, "connectGoogle")->isEnabled()) << later;
    }

    connectGoogle(view);
    EXPECT_TRUE(shown(view, "connectedRow"));
    EXPECT_FALSE(shown(view, "googleError"));
    EXPECT_EQ(store->quotes().value("AAPL").price, 190.5);
}

TEST_F(GoogleCardTest, WithoutAClientTheConnectionIsNotSetUp) {
    qunsetenv("VENDANE_GOOGLE_CLIENT_ID");
    DataSourceView view(*store, false);
    present(view, 420);
    EXPECT_FALSE(part(view, "connectGoogle")->isEnabled());
    ASSERT_TRUE(shown(view, "notSetUp"));
    EXPECT_TRUE(part<QLabel>(view, "notSetUp")->text().contains("VENDANE_GOOGLE_CLIENT_ID"));
    qputenv("VENDANE_GOOGLE_CLIENT_ID", "PLATZHALTER-client");
    // Changing the environment sends no signal, so changed() makes the page look again.
    view.model()->changed();
    EXPECT_TRUE(shown(view, "notSetUp"));
    // Puts the ID of the fake service back for tests that run later in the same process.
    qputenv("VENDANE_GOOGLE_CLIENT_ID", FakeGoogle::clientID);
}

TEST_F(GoogleCardTest, ClosingThePageDuringSignInStillConnects) {
    auto view = std::make_unique<DataSourceView>(*store, false);
    present(*view, 420);
    click(*view, "connectGoogle");
    // The view goes away while the sign-in is still running, so the rest of it must not depend on
    // the page.
    view.reset();
    // Waits for the end of loading as well, so that no refresh is under way when the store is
    // destroyed.
    ASSERT_TRUE(spinUntil([&] { return store->googleConnected() && !store->loading(); }));
    EXPECT_EQ(Keychain::get("google.refresh"), "1//0rt-signed-in");
}
