/*
 * Runs a ContentView on a real Store and checks what the toolbar and the banners show. The tests
 * change the store, emit its signals or rewrite the preferences file, then read labels, tooltips
 * and visibility, and click close buttons to see that the store forgets the message too. start()
 * replaces store and view together, so a banner pointer fetched before it must be fetched again.
 * Prefs::shared(), the language and the link opener outlive a test, so tests that change them also
 * set them back.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "import/portfolio_import.h"
#include "panel/banners.h"
#include "panel/content_view.h"
#include "panel/core/save_failure.h"
#include "panel/core/start_notice.h"
#include "panel/core/toolbar_text.h"
#include "platform/prefs.h"
#include "panel/toolbar.h"
#include "panel_fixture.h"
#include "panel_shots.h"
#include "records/broker.h"
#include "text/translation.h"
#include "ui/links.h"
#include "store/store.h"
#include "ui/tones.h"

namespace {
class ToolbarTest : public PanelTest {
protected:
    void SetUp() override {
        emptyBar();
        start();
    }
    // A new store and panel over whatever the preferences file now holds.
    void start() {
        // The view was built on *store, and the assignment below destroys the old store, so the
        // view has to go first. On the first call both are null and the reset does nothing.
        view.reset();
        store = makeStore(false);
        view = std::make_unique<ContentView>(*store);
        view->show();
        // A failed ASSERT here returns from start() alone. A caller that must not go on without a
        // window wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    // Asks the current view every time, so it stays right after start() has put a new view in
    // place.
    PanelToolbar* bar() const { return view->toolbar(); }

    // Declared before the view: members are destroyed in reverse order, so the view is gone before
    // the store it refers to.
    std::unique_ptr<Store> store;
    std::unique_ptr<ContentView> view;
};
}  // namespace

TEST_F(ToolbarTest, StatusAppearsAfterTheFirstRefreshWithItsTime) {
    // Waiting for the window in start() runs the event loop, so the first refresh may already have
    // landed. The hidden status can be checked only when it has not.
    if (!store->lastUpdate()) {
        EXPECT_FALSE(bar()->status()->isVisible());
    }
    ASSERT_TRUE(spinUntil([&] { return store->lastUpdate().has_value() && !store->loading(); }));
    EXPECT_TRUE(bar()->status()->isVisible());
    EXPECT_EQ(bar()->time()->text(), ToolbarText::updated(*store->lastUpdate()));
    EXPECT_EQ(bar()->status()->toolTip(), "Updates automatically");
    // A copy, since the refresh below replaces the store's value.
    const QDateTime first = *store->lastUpdate();
    // The comparison at the end is strict, and QDateTime counts in milliseconds: a second refresh
    // within the same millisecond would compare equal and fail.
    drain(20);
    store->refresh();
    ASSERT_TRUE(spinUntil([&] { return !store->loading(); }));
    EXPECT_GT(*store->lastUpdate(), first);
}

TEST(ToolbarText, ShortTimeInTheLanguageLocale) {
    const QDateTime when(QDate(2026, 12, 16), QTime(15, 7), Qt::LocalTime);
    Languages::setLang("en");
    // QLocale supplies the English text because the space before PM differs between versions of
    // the locale data. The German form has no such part and is written out below.
    EXPECT_EQ(ToolbarText::updated(when), QLocale("en_US").toString(QTime(15, 7), QLocale::ShortFormat));
    Languages::setLang("de");
    EXPECT_EQ(ToolbarText::updated(when), "15:07");
    // The language is global, and other tests here compare English texts.
    Languages::setLang("en");
}

TEST_F(ToolbarTest, GearTogglesTheSettingsPage) {
    // A detail is open first, so the click on the gear has to replace it with the settings and
    // keep the side panel open. The second click finds the settings showing and closes the panel.
    view->open("AAPL", "Apple", false);
    QTest::mouseClick(bar()->settingsButton(), Qt::LeftButton);
    EXPECT_EQ(view->state().side(), SidePanel::settings());
    EXPECT_TRUE(view->state().sideOpen());
    QTest::mouseClick(bar()->settingsButton(), Qt::LeftButton);
    EXPECT_FALSE(view->state().sideOpen());
    EXPECT_EQ(bar()->settingsButton()->accessibleName(), "Settings");
}

TEST_F(ToolbarTest, BrokerButtonOpensTheChosenBrokersLoginAndTheMenuChoosesAnother) {
    QList<QUrl> opened;
    // With the opener replaced, a click adds its URL to the list and no browser starts.
    Links::setOpener([&](const QUrl& url) { opened.append(url); });
    // Nothing has been chosen yet, so the button stands for the first broker of the list.
    EXPECT_EQ(bar()->brokerButton()->text(), Broker::all().first().name);
    QTest::mouseClick(bar()->brokerButton(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), Broker::all().first().loginURL);

    // Built without a parent, so no other object deletes the menu and the unique_ptr has to.
    std::unique_ptr<QMenu> menu(bar()->buildBrokerMenu(nullptr));
    QList<QAction*> entries;
    // Separators are actions too. Without them the position in entries matches the position in
    // Broker::all(), so entries[2] below is the third broker.
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) entries.append(a);
    ASSERT_EQ(entries.size(), Broker::all().size());
    entries[2]->trigger();
    EXPECT_EQ(store->brokerID(), Broker::all()[2].id);
    EXPECT_EQ(bar()->brokerButton()->text(), Broker::all()[2].name);
    EXPECT_EQ(bar()->brokerButton()->toolTip(), "Open " + Broker::all()[2].name);
    // The opener holds a reference to the local list, so it is taken out before the list goes out
    // of scope.
    Links::setOpener({});
}

TEST_F(ToolbarTest, ImportBannerShowsThreeLinesUntilClosed) {
    FloatingBanner* banner = view->banners()->importBanner();
    EXPECT_FALSE(banner->isVisible());
    // Four lines go in and the label keeps the first three: "three" is cut off.
    store->setImportMessage(QString("Imported positions: 4\none\ntwo\nthree"));
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->label()->text(), "Imported positions: 4\none\ntwo");
    // QRect::right() is the last column inside the rectangle, not the one after it: flush with the
    // edge of a view 380 wide it is 379.
    EXPECT_EQ(view->banners()->geometry().right(), view->width() - 1);
    EXPECT_EQ(view->banners()->width(), 380);
    savePanelShot(view.get(), "import-banner");
    QTest::mouseClick(banner->closeButton(), Qt::LeftButton);
    // Closing clears the message in the store as well, so the banner has nothing left to show.
    EXPECT_FALSE(store->importMessage());
    EXPECT_FALSE(banner->isVisible());
}

// A depot left as it was: the banner keeps three lines, and its first line,
// which says the depot is unchanged and what to do, is whole within them in
// the longest languages; the names follow as far as they fit.
TEST_F(ToolbarTest, ImportBannerShowsALeftAsItWasReportWhole) {
    FloatingBanner* banner = view->banners()->importBanner();
    for (const char* language : {"en", "fr", "ru", "uk", "de"}) {
        SCOPED_TRACE(language);
        store->setLanguage(QString::fromLatin1(language));
        // Delivers the pending LanguageChange events to their receivers at once, so the widgets
        // have their new texts before the report is set and measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        const QString report = QString::fromUtf8("Depot Familie Müller – ") +
                               PortfolioImport::leftAsItWas({}, {"Apple Inc.", "Vanguard FTSE All-World UCITS ETF"});
        store->setImportMessage(report);
        drain(20);
        ASSERT_TRUE(banner->isVisible());
        ToneLabel* label = banner->label();
        EXPECT_EQ(view->banners()->width(), 380);
        // The label's rectangle is moved into the banner's coordinates, since its own start at its
        // parent. A label pushed past the banner's edge by a long text fails here.
        EXPECT_TRUE(banner->rect().contains(QRect(label->mapTo(banner, QPoint()), label->size())));
        for (const bool dark : {false, true}) {
            Appearance_ look(dark);
            drain(20);
            savePanelShot(view.get(), QStringLiteral("import-left-%1-%2").arg(language, dark ? "dark" : "light"));
        }
        // Measures the first line alone: section() with 0 and 0 returns the text before the first
        // line break. If that text wraps to more height than the label may take, its end would be
        // cut off in the banner.
        label->setText(report.section(QLatin1Char('\n'), 0, 0));
        EXPECT_LE(label->heightForWidth(label->width()), label->maximumHeight());
    }
    store->setLanguage("en");
}

// The report's lines stay lines in the banner, as in the notification.
TEST_F(ToolbarTest, ImportBannerShowsEachLineOfTheReportOnALineOfItsOwn) {
    store->setImportMessage(QString("Imported positions: 2\nAdded: ABC"));
    ToneLabel* label = view->banners()->importBanner()->label();
    QImage ink(label->size(), QImage::Format_ARGB32_Premultiplied);
    ink.fill(Qt::transparent);
    // The empty flags leave out the window background that render() draws by default. What is not
    // transparent afterwards is what the label painted itself.
    label->render(&ink, QPoint(), QRegion(), QWidget::RenderFlags());
    // The first and last pixel rows with ink. With a line spacing of 16, one line inked from row 3
    // to row 14 gives a distance of 11, while a second line reaching row 30 gives 27 and passes
    // the check.
    int first = -1, last = -1;
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x)
            if (qAlpha(ink.pixel(x, y)) > 0) {
                if (first < 0) first = y;
                last = y;
                // One inked pixel is enough for a row, so the scan goes on with the next row.
                break;
            }
    // A label that painted nothing leaves both at -1, and the distance of 0 would say nothing
    // about lines.
    ASSERT_GE(first, 0);
    // Two lines of text reach further down than one line's spacing.
    EXPECT_GT(last - first, label->fontMetrics().lineSpacing());
    savePanelShot(view.get(), "import-banner-lines");
}

// While an import runs the banner names its file, with nothing to close;
// the next start names an import that the last run cut short.
TEST_F(ToolbarTest, ImportBannerNamesTheFileUnderWayAndOneCutShort) {
    FloatingBanner* banner = view->banners()->importBanner();
    store->setImporting(QString("holdings.csv"));
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->label()->text(), QString::fromUtf8("Importing holdings.csv …"));
    EXPECT_FALSE(banner->closeButton()->isVisible());
    savePanelShot(view.get(), "import-under-way");
    // The result arrives while the file name is still set; the text is checked after the name is
    // cleared, when the banner has to show the result and offer its close button again.
    store->setImportMessage(QString("Imported positions: 1"));
    store->setImporting(std::nullopt);
    EXPECT_EQ(banner->label()->text(), "Imported positions: 1");
    EXPECT_TRUE(banner->closeButton()->isVisible());

    // Written straight into the preferences, this stands for a run that ended with an import still
    // listed. The start() below then plays the next run.
    Prefs::shared().setJson("importsUnderWay", QJsonArray{"holdings.csv"});
    start();
    // start() destroyed the old view and its banners, so the earlier pointer no longer points to
    // anything.
    banner = view->banners()->importBanner();
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->label()->text(),
              "The import of holdings.csv did not finish: Vendane ended while it ran. Please "
              "import the file again.");
    // The entry is gone once the start has read it, so one more start would not report the same
    // import again.
    EXPECT_FALSE(Prefs::shared().contains("importsUnderWay"));
    savePanelShot(view.get(), "import-cut-short");
    QTest::mouseClick(banner->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(banner->isVisible());
    EXPECT_TRUE(store->unfinishedImport().isEmpty());
}

TEST_F(ToolbarTest, AFailedSaveShowsUntilDismissed) {
    // The signal is emitted by hand, so the banner is tested without a write that really fails.
    Q_EMIT store->saveFailed("items");
    // An ASSERT, because first() on an empty list is undefined.
    ASSERT_EQ(view->banners()->saveFailures().size(), 1);
    FloatingBanner* banner = view->banners()->saveFailures().first();
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->label()->text(),
              "Could not save your favorites: the preferences file could not be written");
    Q_EMIT store->saveFailed("items");  // the same key again: still one banner
    EXPECT_EQ(view->banners()->saveFailures().size(), 1);
    // Every failure has the one cause (a read-only config folder fails them
    // all): one banner names what could not be saved, keys that read alike
    // once.
    for (const char* key : {"portfolios", "activePortfolio", "hotkey", "lang", "bar", "alerts", "manualQuotes"})
        Q_EMIT store->saveFailed(key);
    // The lists compare pointers: it is the same banner with a longer text, not a new one in its
    // place. Eight keys give six names, as activePortfolio reads like portfolios and lang like
    // hotkey, and the names stand in the order of their first failure.
    ASSERT_EQ(view->banners()->saveFailures(), QList<FloatingBanner*>{banner});
    EXPECT_EQ(banner->label()->text(),
              "Could not save your favorites, portfolios, settings, bar tiles, price alerts, manual prices: the "
              "preferences file could not be written");
    savePanelShot(view.get(), "save-failure-banner");
    QTest::mouseClick(banner->closeButton(), Qt::LeftButton);
    // Dismissing also drops the collected names; otherwise the next failure would list all six
    // again.
    EXPECT_TRUE(view->banners()->saveFailures().isEmpty());
    EXPECT_TRUE(view->banners()->empty());
    // Dismissed, the next failure comes back alone.
    Q_EMIT store->saveFailed("hotkey");
    ASSERT_EQ(view->banners()->saveFailures().size(), 1);
    EXPECT_EQ(view->banners()->saveFailures().first()->label()->text(),
              "Could not save your settings: the preferences file could not be written");
    EXPECT_EQ(SaveFailure::what("bar"), "bar tiles");
    EXPECT_EQ(SaveFailure::what("hotkey"), "settings");
}

// Once there is room again, the change that failed reaches the file by
// itself and the banner goes.
TEST_F(ToolbarTest, AFailedSaveBannerGoesOnceTheWriteLands) {
    const QString blocker = env.prefs().dir() + "/full";
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    env.prefs().retrySoon();
    Prefs::shared().setPath(blocker + "/preferences.json");  // under a file: nothing can be written
    store->setItems({Item{"AAPL", "Apple", true, false, {}}});
    // The failure is reported through the event loop, not by the time setItems() returns.
    ASSERT_TRUE(spinUntil([&] { return view->banners()->saveFailures().size() == 1; }));
    EXPECT_TRUE(store->unsaved());

    ASSERT_TRUE(QFile::remove(blocker));  // room again
    // The test makes no further change and asks for no save: the pending write has to be tried
    // again without help, hence the longer limit.
    EXPECT_TRUE(spinUntil([&] { return view->banners()->saveFailures().isEmpty(); }, 5000));
    EXPECT_TRUE(view->banners()->empty());
    EXPECT_FALSE(store->unsaved());
    // A second Prefs object on the same path shows what reached the file, not what the shared one
    // holds in memory. A missing key becomes an empty array, so it counts 0 and fails the check
    // without a crash.
    EXPECT_EQ(Prefs(blocker + "/preferences.json").json("items").value_or(QJsonValue()).toArray().size(), 1);
    // Later code uses the same shared object, so it goes back to the fixture's file.
    Prefs::shared().setPath(env.prefs().file());
}

// An import on a full disk says it is not saved; once the write lands, the
// import banner says so no more, as the failure banner goes.
TEST_F(ToolbarTest, ImportBannerDropsNotSavedOnceTheWriteLands) {
    QTemporaryDir dir;
    QFile backup(dir.filePath("backup.json"));
    ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
    backup.write(R"({"items": [{"symbol": "SAP.DE", "name": "SAP"}], "bar": [], "portfolios": [], "alerts": []})");
    // Closing writes out what QFile still buffers; the import opens the file by its name and would
    // otherwise find it short or empty.
    backup.close();
    const QString blocker = env.prefs().dir() + "/full";
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    env.prefs().retrySoon();
    Prefs::shared().setPath(blocker + "/preferences.json");  // under a file: nothing can be written
    store->importFiles({backup.fileName()});
    FloatingBanner* banner = view->banners()->importBanner();
    ASSERT_TRUE(spinUntil([&] { return store->importMessage().has_value(); }));
    // The warning comes first, so the cut after three lines cannot hide it behind a long report.
    EXPECT_EQ(banner->label()->text(), "Not saved: the preferences file could not be written.\nImported.");

    ASSERT_TRUE(QFile::remove(blocker));  // room again
    // Both have to hold before the text is read: no failure banner left and nothing unsaved in the
    // store.
    EXPECT_TRUE(spinUntil([&] { return view->banners()->saveFailures().isEmpty() && !store->unsaved(); }, 5000));
    // The result of the import is still news to the user, so the banner loses just its first line
    // and waits to be closed.
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->label()->text(), "Imported.");
    Prefs::shared().setPath(env.prefs().file());
}

// What the start found in the preferences is said once, in its own banner,
// until the user closes it.
TEST_F(ToolbarTest, DamagedPreferencesAndUnreadableEntriesAreToldUntilClosed) {
    const QString path = Prefs::shared().path();
    Prefs::shared().flush();  // no write of the start lands over the file written here
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Valid JSON with bad entries: a number stands where the symbol's text belongs. Items
        // keeps Apple and loses one entry, alerts loses its single one, so the banner names both
        // lists.
        file.write(R"({"items": {"$json": [{"symbol": "AAPL", "name": "Apple"}, {"symbol": 1}]},
                       "alerts": {"$json": [{"symbol": 2}]}})");
    }
    Prefs::shared().setPath(path);
    // The same steps as start(), without waiting for the window.
    view.reset();
    store = makeStore(false);
    view = std::make_unique<ContentView>(*store);
    view->show();
    FloatingBanner* unreadable = view->banners()->unreadableBanner();
    // The file as a whole could be parsed, so it does not count as damaged.
    EXPECT_FALSE(view->banners()->damagedBanner()->isVisible());
    ASSERT_TRUE(unreadable->isVisible());
    EXPECT_EQ(unreadable->label()->text(),
              "Unreadable entries of your favorites, price alerts were left out; they are kept in the preferences "
              "file.");
    savePanelShot(view.get(), "unreadable-entries-banner");
    QTest::mouseClick(unreadable->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(unreadable->isVisible());
    EXPECT_TRUE(store->unreadableLists().isEmpty());

    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // This text breaks off inside a string, so it is no JSON at all and the whole file counts
        // as damaged, not single entries.
        file.write(R"({"items": {"$json": [{"symbol": "AA)");
    }
    Prefs::shared().setPath(path);
    ASSERT_NO_FATAL_FAILURE(start());
    FloatingBanner* damaged = view->banners()->damagedBanner();
    ASSERT_TRUE(damaged->isVisible());
    // Checked before the value is dereferenced below. The label gives just the file name of the
    // kept copy, the tooltip its full path.
    ASSERT_TRUE(store->damagedPreferences());
    EXPECT_EQ(damaged->label()->text(), "The preferences file was damaged; Vendane started afresh and kept it as " +
                                            QFileInfo(*store->damagedPreferences()).fileName() + ".");
    EXPECT_EQ(damaged->label()->toolTip(), *store->damagedPreferences());
    savePanelShot(view.get(), "damaged-preferences-banner");
    QTest::mouseClick(damaged->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(damaged->isVisible());
    EXPECT_FALSE(store->damagedPreferences());
}

// A preferences file that cannot be read is said once, in the damaged
// file's place, and the changes this run cannot save add no banner of their
// own.
TEST_F(ToolbarTest, AnUnreadablePreferencesFileIsToldOnce) {
    const QString path = Prefs::shared().path();
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path));  // there, and no file that opens
    Prefs::shared().setPath(path);
    ASSERT_NO_FATAL_FAILURE(start());
    FloatingBanner* told = view->banners()->damagedBanner();
    ASSERT_TRUE(told->isVisible());
    EXPECT_EQ(told->label()->text(),
              "The preferences file could not be read; Vendane started afresh and leaves it untouched, so changes "
              "are not saved.");
    EXPECT_EQ(told->label()->toolTip(), path);
    store->setItems({Item{"AAPL", "Apple", true, false, {}}});
    store->setDisplayCurrency("EUR");
    // Gives a failure banner the time to appear; checked at once, an empty list would prove
    // nothing.
    drain(50);
    EXPECT_TRUE(view->banners()->saveFailures().isEmpty());
    // The changes still count as unsaved, though no second banner says so.
    EXPECT_TRUE(store->unsaved());
    savePanelShot(view.get(), "unreadable-preferences-banner");
    QTest::mouseClick(told->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(told->isVisible());
    EXPECT_FALSE(store->unreadablePreferences());
    // The start and the two changes left what stood at the path in place.
    EXPECT_TRUE(QFileInfo(path).isDir());
    // The directory goes before setPath(), so the shared preferences no longer meet something
    // unreadable at that path.
    QDir().rmdir(path);
    Prefs::shared().setPath(path);
}
