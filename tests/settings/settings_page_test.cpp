// The settings page on the real store: every control reaches the store and
// the preferences at once.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/prefs.h"
#include "ui/controls.h"
#include "settings/settings_page.h"
#include "settings_fixture.h"
#include "platform/hot_key.h"
#include "shell/core/updater.h"
#include "ui/flow_chips.h"
#include "sources/keychain.h"
#include "text/translation.h"
#include "ui/import_hint.h"
#include "support/shown_text.h"

namespace {
// Reports the missing name and then returns null. Callers that use the pointer straight away rely
// on the part being there.
template <class T = QWidget>
T* part(const QWidget& page, const QString& name) {
    T* w = page.findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

bool shown(const QWidget& page, const QString& name) {
    const QWidget* w = page.findChild<QWidget*>(name);
    // Asks about visibility relative to the page, so the answer does not depend on the page itself
    // being on screen. A part that does not exist counts as not shown, which suits rows that are
    // added and removed.
    return w && w->isVisibleTo(&page);
}

void click(const QWidget& page, const QString& name) {
    QTest::mouseClick(part<QAbstractButton>(page, name), Qt::LeftButton);
}

// Chooses an entry as a user does.
void pick(QComboBox* box, const QVariant& value) {
    const int at = box->findData(value);
    ASSERT_GE(at, 0) << value.toString().toStdString();
    box->setCurrentIndex(at);
    // Setting the index from code does not emit activated(), which Qt keeps for a choice by the
    // user, so it is sent by hand.
    Q_EMIT box->activated(at);
}

QStringList symbols(const QList<Item>& items) {
    QStringList out;
    for (const Item& i : items) out << i.symbol;
    return out;
}
}  // namespace

class SettingsPageTest : public SettingsTest {
protected:
    void SetUp() override {
        store = makeStore();
        // Starts each test from the same state of the Google card, whatever the store found when
        // it started.
        store->setGoogleConnected(false);
    }

    SettingsPage::Options options() {
        SettingsPage::Options o;
        o.onClose = [this] { ++closed; };
        o.quit = [this] { ++quits; };
        o.updater = &updater;
        // The callbacks read the members when a button is clicked, so a test can change savePath
        // or openPath after the page is built. Left empty, they stand for a cancelled dialog.
        o.files.save = [this](QWidget*, const QString& proposed) {
            proposedName = proposed;
            return savePath;
        };
        o.files.open = [this](QWidget*) { return openPath; };
        return o;
    }

    std::unique_ptr<Store> store;
    // Not started here; a test that needs update checks calls start() itself.
    Updater updater{QStringLiteral("1.0.0")};
    QString savePath;
    QString openPath;
    QString proposedName;
    int closed = 0;
    int quits = 0;
};

// The keyring hears that something shows what it holds only while the page is
// on screen, through a rebuild for a new language and to the page's end: the
// reading back after a failed save then stops as it should.
TEST_F(SettingsPageTest, TheKeyringIsWatchedOnlyWhileThePageShows) {
    auto watching = std::make_shared<int>(0);
    SettingsPage::Options o = options();
    // Counts up for on and down for off, so the sum shows a call made twice or left out: a second
    // "on" without an "off" would give 2.
    o.keyring.watch = [watching](bool on) { *watching += on ? 1 : -1; };
    {
        SettingsPage page(*store, o);
        // Building the page is not enough; the watch begins when it is shown.
        EXPECT_EQ(*watching, 0);
        present(page, 460);
        EXPECT_EQ(*watching, 1);
        store->setLanguage("de");
        drain(50);
        // Proves that the rebuild has really happened. Without it, the count below could be right
        // only because the old parts were still there.
        ASSERT_EQ(part<QLabel>(page, "providerText")->text(), DataSourceModel::providerText(DataProvider::eodhd));
        EXPECT_EQ(*watching, 1);
        page.hide();
        EXPECT_EQ(*watching, 0);
        page.show();
        EXPECT_EQ(*watching, 1);
        store->setLanguage("en");
        // The page is rebuilt once more and then destroyed while still visible, so the final zero
        // has to come from its end and not from hide().
        drain(50);
    }
    EXPECT_EQ(*watching, 0);
}

TEST_F(SettingsPageTest, GeneralAndPriceSettingsReachTheStoreAndThePreferences) {
    SettingsPage page(*store, options());
    present(page, 460);

    // Segments follow the order of the appearance options, system, light, dark, which makes 2 the
    // dark one and 1 the light one checked at the end.
    QTest::mouseClick(part<Segmented>(page, "appearance")->segment(2), Qt::LeftButton);
    EXPECT_EQ(store->appearance(), "dark");
    EXPECT_EQ(Prefs::shared().text("appearance"), "dark");

    pick(part<QComboBox>(page, "currency"), "CHF");
    EXPECT_EQ(store->displayCurrency(), "CHF");
    EXPECT_EQ(Prefs::shared().text("currency"), "CHF");

    pick(part<QComboBox>(page, "market"), "DE");
    EXPECT_EQ(store->market(), "DE");
    EXPECT_EQ(Prefs::shared().text("market"), "DE");

    // The interval entries carry their seconds as a double, so the value looked up is written as
    // 60.0.
    pick(part<QComboBox>(page, "interval"), 60.0);
    EXPECT_EQ(store->refreshInterval(), 60);
    EXPECT_EQ(Prefs::shared().number("interval"), 60);
    EXPECT_EQ(part<QComboBox>(page, "interval")->currentText(), "1 min");

    pick(part<QComboBox>(page, "broker"), "ing");
    EXPECT_EQ(store->brokerID(), "ing");
    EXPECT_EQ(Prefs::shared().text("broker"), "ing");

    // Changes made elsewhere show at once.
    store->setDisplayCurrency("JPY");
    EXPECT_EQ(part<QComboBox>(page, "currency")->currentData(), "JPY");
    store->setAppearance("light");
    EXPECT_EQ(part<Segmented>(page, "appearance")->current(), 1);
}

TEST_F(SettingsPageTest, ANewLanguageRebuildsThePageAndKeepsItsState) {
    SettingsPage page(*store, options());
    present(page, 460);
    // Neither this name nor the key below is submitted. Both live only in the page, so a rebuild
    // loses them unless it carries them over.
    QTest::keyClicks(part<QLineEdit>(page, "newPortfolio"), "Depot 2");
    page.dataSource()->setKey("typed-key");
    QComboBox* before = part<QComboBox>(page, "language");

    pick(before, "de");
    EXPECT_EQ(store->language(), "de");
    EXPECT_EQ(Prefs::shared().text("lang"), "de");
    // The page is rebuilt when the event loop runs, not inside the picker's own signal, so the new
    // parts can be looked up only after this.
    drain(20);
    QComboBox* after = part<QComboBox>(page, "language");
    // Compares addresses only; the old picker may be gone by now and must not be used.
    EXPECT_NE(after, before);
    EXPECT_EQ(after->currentData(), "de");
    EXPECT_EQ(part<QComboBox>(page, "market")->itemText(1), "Deutschland");
    EXPECT_EQ(part<QLineEdit>(page, "newPortfolio")->text(), "Depot 2");
    EXPECT_EQ(part<QLineEdit>(page, "keyField")->text(), "typed-key");
}

TEST_F(SettingsPageTest, AFailedLoginItemChangeShowsWhyUntilOneSucceeds) {
    SettingsPage page(*store, options());
    present(page, 460);
    auto* login = part<Switch>(page, "launchAtLogin");
    ASSERT_TRUE(login->isChecked());
    // The first click switches the login item off, so that the next one has to write the entry and
    // can fail.
    login->click();
    EXPECT_FALSE(store->launchAtLogin());
    EXPECT_FALSE(shown(page, "loginError"));

    // A file where the autostart folder belongs: the entry cannot be written.
    const QString autostart = configHome() + "/autostart";
    // The folder may already exist with an entry in it, and a file cannot take its place until it
    // is removed.
    QDir(autostart).removeRecursively();
    QFile blocker(autostart);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    login->click();
    EXPECT_FALSE(store->launchAtLogin());
    // The switch returns to what is true on disk instead of keeping the position the click gave
    // it.
    EXPECT_FALSE(login->isChecked());
    ASSERT_TRUE(shown(page, "loginError"));
    EXPECT_FALSE(part<QLabel>(page, "loginError")->text().isEmpty());
    // The wish is stored even though the entry could not be written: the preference says what the
    // user wants, launchAtLogin() what is in force.
    EXPECT_EQ(Prefs::shared().boolean("wantsLogin"), true);

    // With the file gone the folder can be made again, so the same click now succeeds and takes
    // the old message away.
    QFile::remove(autostart);
    login->click();
    EXPECT_TRUE(store->launchAtLogin());
    EXPECT_TRUE(login->isChecked());
    EXPECT_FALSE(shown(page, "loginError"));
}

TEST_F(SettingsPageTest, TheHotKeyRowSaysWhenTheKeyCouldNotBeRegistered) {
    SettingsPage page(*store, options());
    present(page, 460);
    auto* note = part<ToneLabel>(page, "hotKeyNote");
    EXPECT_TRUE(note->text().startsWith("Ctrl+Alt+S opens Vendane"));

    part<Switch>(page, "hotKey")->click();
    EXPECT_FALSE(store->hotkeyEnabled());
    EXPECT_EQ(Prefs::shared().boolean("hotkey"), false);

    // This backend accepts letting go of the key and refuses taking it, so only the click that
    // switches it on fails.
    HotKey::shared().setBackend([](bool on) { return !on; });  // someone else holds the key
    part<Switch>(page, "hotKey")->click();
    // The setting stays on after the refusal; only the note and its colour tell that the key does
    // not work.
    EXPECT_TRUE(store->hotkeyEnabled());
    EXPECT_TRUE(note->text().contains("vendane --toggle")) << note->text().toStdString();
    EXPECT_EQ(note->tone(), Tone::Kind::orange);
}

TEST_F(SettingsPageTest, TheHotKeyRowShowsTheStateOnceTheRegistrationSettled) {
    SettingsPage page(*store, options());
    present(page, 460);
    auto* note = part<ToneLabel>(page, "hotKeyNote");
    auto* hotKey = part<Switch>(page, "hotKey");
    hotKey->click();
    // Two registrations in a row could leave a note from the state in between, so the text and
    // tone are checked after both.
    hotKey->click();  // off and on again: the key is ours once more
    ASSERT_TRUE(store->hotkeyEnabled());
    EXPECT_TRUE(note->text().startsWith("Ctrl+Alt+S opens Vendane")) << note->text().toStdString();
    EXPECT_EQ(note->tone(), Tone::Kind::secondary);

    // A desktop that took the request refuses it later.
    HotKey::shared().lost();
    // No control was touched since the last check, so the row must have heard of the loss by
    // itself.
    EXPECT_TRUE(note->text().contains("vendane --toggle")) << note->text().toStdString();
    EXPECT_EQ(note->tone(), Tone::Kind::orange);
}

TEST_F(SettingsPageTest, AnAmpersandInANameStaysInTheTrayMenuAndMakesNoShortcut) {
    store->setIndices({Item{"^GSPC", "S&P 500", true, false, {}}});
    store->setMenuBarSymbols({"^GSPC"});
    SettingsPage page(*store, options());
    present(page, 460);
    auto* button = part<QPushButton>(page, "menuBar");
    QMenu* menu = button->menu();
    // The menu is prepared when it is about to open. Sending the signal does that without putting
    // a popup on the screen, which would wait for input.
    Q_EMIT menu->aboutToShow();
    for (const QString& text : {button->text(), menu->actions().last()->text()}) {
        EXPECT_EQ(shownText(text), "S&P 500") << text.toStdString();
        // Qt takes a single "&" as the mark of a shortcut, so "S&P 500" unescaped would lose the
        // sign and underline the P.
        EXPECT_TRUE(QKeySequence::mnemonic(text).isEmpty()) << text.toStdString();
    }
}

TEST_F(SettingsPageTest, TheMenuBarMenuOffersFavoritesThenBarEntries) {
    store->setItems({Item{"AAPL", "Apple", true, false, {}}});
    store->setIndices({Item{"GC=F", "Gold", true, false, {}}});
    SettingsPage page(*store, options());
    present(page, 460);
    auto* button = part<QPushButton>(page, "menuBar");
    EXPECT_EQ(button->text(), "Icon only");

    QMenu* menu = button->menu();
    Q_EMIT menu->aboutToShow();
    QStringList titles;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) titles << a->text();
    EXPECT_EQ(titles, QStringList({"Icon only", "Apple", "Gold"}));

    // The separator skipped above still has a position: "Icon only" is 0, the separator 1, Apple 2
    // and Gold 3.
    menu->actions().at(2)->trigger();  // Apple
    EXPECT_EQ(store->menuBarSymbols(), QStringList{"AAPL"});
    EXPECT_EQ(button->text(), "Apple");
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(menu->actions().at(2)->isChecked());
    // A second choice adds to the first, and from two on the button shows the number instead of a
    // name.
    menu->actions().at(3)->trigger();  // Gold
    EXPECT_EQ(button->text(), "2 selected");

    Q_EMIT menu->aboutToShow();
    // "Icon only" clears the whole selection at once.
    menu->actions().at(0)->trigger();
    EXPECT_TRUE(store->menuBarSymbols().isEmpty());
    // Having chosen nothing is stored as an empty list, which differs from having no stored value.
    EXPECT_EQ(Prefs::shared().json("menuBarSymbols"), QJsonValue(QJsonArray()));
    EXPECT_EQ(button->text(), "Icon only");
}

TEST_F(SettingsPageTest, BarChipsAddAndRemoveTilesAndDefaultsComeBack) {
    SettingsPage page(*store, options());
    present(page, 460);
    const QStringList groups{"chips-Indices", "chips-Currencies", "chips-Crypto", "chips-Commodities"};
    int lastTop = -1;
    for (const QString& g : groups) {
        // Each group has its own parent, so the positions are turned into page coordinates before
        // they are compared.
        const int top = part(page, g)->mapTo(&page, QPoint()).y();
        EXPECT_GT(top, lastTop) << g.toStdString();
        lastTop = top;
    }
    auto* commodities = part<FlowChips>(page, "chips-Commodities");
    ASSERT_TRUE(store->inBar("GC=F"));
    EXPECT_TRUE(commodities->isOn("GC=F"));

    QTest::mouseClick(commodities->chip("GC=F"), Qt::LeftButton);
    EXPECT_FALSE(store->inBar("GC=F"));
    EXPECT_FALSE(commodities->isOn("GC=F"));
    QTest::mouseClick(commodities->chip("GC=F"), Qt::LeftButton);
    // A symbol that is taken out and put back goes to the end of the bar, not to its old place.
    EXPECT_EQ(symbols(store->indices()).last(), "GC=F");

    QTest::mouseClick(part<FlowChips>(page, "chips-Crypto")->chip("ETH-USD"), Qt::LeftButton);
    EXPECT_TRUE(store->inBar("ETH-USD"));
    click(page, "restoreBar");
    // GC=F had moved to the end and ETH-USD came after it. The defaults bring back the order as
    // well as the members, with GC=F before BTC-USD.
    EXPECT_EQ(symbols(store->indices()),
              QStringList({"^GSPC", "^NDX", "^DJI", "^GDAXI", "URTH", "EURUSD=X", "GC=F", "BTC-USD"}));
    EXPECT_FALSE(store->inBar("ETH-USD"));
}

TEST_F(SettingsPageTest, PortfoliosAreAddedRenamedAndDeleted) {
    SettingsPage page(*store, options());
    present(page, 460);
    ASSERT_EQ(store->portfolios().size(), 1);
    const QString first = store->portfolios().first().id;
    // The last remaining portfolio offers no delete button, so the list cannot become empty from
    // here.
    EXPECT_FALSE(shown(page, "delete-" + first));

    auto* field = part<QLineEdit>(page, "newPortfolio");
    QTest::keyClicks(field, "   ");
    EXPECT_FALSE(part(page, "addPortfolio")->isEnabled());
    // Return in the field is a second way to add, and the disabled button does not block it, so it
    // is tried separately.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(store->portfolios().size(), 1);

    field->clear();
    QTest::keyClicks(field, "  Trade Republic ");
    EXPECT_TRUE(part(page, "addPortfolio")->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(store->portfolios().size(), 2);
    const Portfolio added = store->portfolios().last();
    // The spaces around the name are cut off, those inside stay.
    EXPECT_EQ(added.name, "Trade Republic");
    EXPECT_EQ(store->activePortfolio(), added.id);
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(part(page, "addPortfolio")->isEnabled());
    // The rows are brought up to date in the event loop; before this the delete buttons need not
    // be there.
    drain(20);
    EXPECT_TRUE(shown(page, "delete-" + first));
    EXPECT_TRUE(shown(page, "delete-" + added.id));

    // Every keystroke is saved; an empty name is a name.
    auto* name = part<QLineEdit>(page, "name-" + added.id);
    name->setFocus();
    // Moves the cursor behind the name, so that the typed text is appended.
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, " 2");
    EXPECT_EQ(store->portfolios().last().name, "Trade Republic 2");
    EXPECT_TRUE(Prefs::shared().json("portfolios")->toArray().last().toObject().value("name") == "Trade Republic 2");
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(store->portfolios().last().name, "");
    // Saving each keystroke changes the store, which must not replace the row: a new field would
    // lose the cursor and the focus in the middle of typing.
    EXPECT_EQ(part<QLineEdit>(page, "name-" + added.id), name);  // still the same field

    click(page, "delete-" + added.id);
    drain(20);
    ASSERT_EQ(store->portfolios().size(), 1);
    EXPECT_FALSE(shown(page, "delete-" + first));
}

TEST_F(SettingsPageTest, BackupsAreExportedAndImportedWithAMessage) {
    QTemporaryDir dir;
    SettingsPage page(*store, options());
    present(page, 460);
    auto* message = part<QLabel>(page, "backupMessage");
    EXPECT_EQ(message->text(), "Saves favorites, portfolios, bar and alerts as a file.");

    // savePath is still empty, so the dialog counts as cancelled: a name was proposed, but no
    // result is reported.
    click(page, "exportBackup");  // cancelled
    EXPECT_EQ(proposedName, "Vendane-Backup.json");
    EXPECT_EQ(page.backupMessage(), std::nullopt);

    savePath = dir.filePath("Vendane-Backup.json");
    store->toggleFavorite("AAPL", "Apple");
    click(page, "exportBackup");
    EXPECT_EQ(message->text(), "Exported.");
    EXPECT_TRUE(QFile::exists(savePath));

    const QString notBackup = dir.filePath("notes.json");
    QFile other(notBackup);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("[1, 2, 3]");
    other.close();
    openPath = notBackup;
    click(page, "importBackup");
    EXPECT_EQ(message->text(), "This file is not a Vendane backup.");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // All four lists are present and only the alert's id has the wrong type. The message counts
    // entries from 1, so the first one is "entry 1".
    other.write(R"({"items": [], "bar": [], "portfolios": [], "alerts": [{"id": 1}]})");
    other.close();
    click(page, "importBackup");
    EXPECT_EQ(message->text(), "This file is not a Vendane backup (alerts, entry 1: unreadable id).");

    openPath = dir.filePath("gone.json");
    click(page, "importBackup");
    EXPECT_TRUE(message->text().startsWith("Could not read this file: ")) << message->text().toStdString();

    // Removes the favorite exported above, so that finding it again proves the import worked after
    // three failures.
    store->setItems({});
    openPath = savePath;
    click(page, "importBackup");
    EXPECT_EQ(message->text(), "Imported.");
    EXPECT_TRUE(store->isFavorite("AAPL"));
}

TEST_F(SettingsPageTest, AboutShowsTheVersionAndFollowsTheUpdater) {
    SettingsPage page(*store, options());
    present(page, 460);
    // The version comes from the build and not from the updater, which this fixture tells "1.0.0".
    EXPECT_EQ(part<QLabel>(page, "version")->text(), QStringLiteral("Version " VENDANE_VERSION));
    EXPECT_FALSE(part(page, "checkUpdates")->isEnabled());  // the controller has not started
    updater.start();
    EXPECT_TRUE(part(page, "checkUpdates")->isEnabled());

    auto* automatic = part<QCheckBox>(page, "autoCheck");
    EXPECT_TRUE(automatic->isChecked());
    automatic->click();
    EXPECT_FALSE(updater.autoCheck());
    EXPECT_EQ(Prefs::shared().boolean("autoUpdateCheck"), false);

    // Both spies have to listen before the click, or the change to "off" at the start of the check
    // could be missed.
    QSignalSpy failed(&updater, &Updater::checkFailed);
    QSignalSpy enabling(&updater, &Updater::canCheckChanged);
    click(page, "checkUpdates");
    ASSERT_TRUE(spinUntil([&] { return failed.count() == 1; }));
    // Off while the check ran, on again after it.
    ASSERT_EQ(enabling.count(), 2);
    EXPECT_FALSE(enabling.at(0).at(0).toBool());
    EXPECT_TRUE(part(page, "checkUpdates")->isEnabled());
}

TEST_F(SettingsPageTest, QuitAsksUntilTheQuestionIsSwitchedOff) {
    SettingsPage page(*store, options());
    present(page, 460);
    const auto answer = [&](const QString& button) {
        // The question is a child of the page and leaves the event loop to the test, so it can be
        // found and answered right after the click.
        auto* box = page.findChild<QMessageBox*>("quitQuestion");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Quit Vendane?");
        for (QAbstractButton* b : box->buttons())
            if (b->text() == button) b->click();
        // The answered box is removed in the event loop; the lookup for it after "Cancel" expects
        // null.
        drain(20);
    };

    click(page, "quit");
    answer("Cancel");
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(page.findChild<QMessageBox*>("quitQuestion"), nullptr);

    click(page, "quit");
    answer("Quit");
    EXPECT_EQ(quits, 1);
    // A plain "Quit" leaves the preference without a value, rather than storing false.
    EXPECT_FALSE(Prefs::shared().boolean("quitHintOff").has_value());

    click(page, "quit");
    answer("Quit, don't show again");
    EXPECT_EQ(quits, 2);
    EXPECT_EQ(Prefs::shared().boolean("quitHintOff"), true);

    // From now on, and on the next run, it quits at once.
    SettingsPage later(*store, options());
    present(later, 460);
    click(later, "quit");
    EXPECT_EQ(quits, 3);
    EXPECT_EQ(later.findChild<QMessageBox*>("quitQuestion"), nullptr);
}

TEST_F(SettingsPageTest, TheCloseButtonOnlyCloses) {
    SettingsPage page(*store, options());
    present(page, 460);
    auto* close = part<QAbstractButton>(page, "close");
    EXPECT_EQ(close->accessibleName(), close->toolTip());
    click(page, "close");
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(quits, 0);
    // The button only tells its host. Taking the page off the screen is left to the onClose
    // callback, which here just counts.
    EXPECT_TRUE(page.isVisible());
}

TEST_F(SettingsPageTest, TheImportCardOpensTheImportsChooser) {
    int chosen = 0;
    ImportActions::setChooser([&chosen] { ++chosen; });
    SettingsPage page(*store, options());
    present(page, 460);
    auto* hint = page.findChild<ImportHint*>();
    ASSERT_NE(hint, nullptr);
    QTest::mouseClick(hint->button(), Qt::LeftButton);
    // The chooser is shared by all pages and refers to a local variable, so it is cleared before
    // that variable goes out of scope.
    ImportActions::setChooser({});
    EXPECT_EQ(chosen, 1);
}

namespace {
// Counts the windows shown while it lives, other than `own`.
class WindowWatch : public QObject {
public:
    // A filter on the application sees the events of every object in the main thread, including
    // widgets that do not exist yet.
    explicit WindowWatch(QWidget* own) : own_(own) { qApp->installEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // A widget shown before it has a parent is a window of its own for a moment. This catches
        // even such a flash, which a look at the finished page would miss.
        if (e->type() == QEvent::Show)
            if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow() && w != own_) ++shown;
        // Only watches; returning true would keep the event from its receiver.
        return false;
    }

private:
    QWidget* own_;
};
}  // namespace

TEST_F(SettingsPageTest, PortfolioRowsAppearInsideThePageAndNeverAsWindows) {
    SettingsPage page(*store, options());
    present(page, 460);
    WindowWatch watch(&page);
    store->addPortfolio("Trade Republic");  // two now: each row gets its delete button
    store->addPortfolio("Depot");
    drain(20);
    EXPECT_EQ(watch.shown, 0);
    auto* rows = page.findChild<QWidget*>("portfolioRows");
    ASSERT_NE(rows, nullptr);
    // One name field for each portfolio, the first and the two added. The field for a new name
    // lies outside these rows.
    EXPECT_EQ(rows->findChildren<QLineEdit*>().size(), 3);
}

TEST_F(SettingsPageTest, ScrolledToItsEndThePageEndsWithTheQuitRow) {
    store->addPortfolio("Trade Republic");
    SettingsPage page(*store, options());
    page.setFixedSize(460, 620);  // the side panel beside the main column
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* scroll = page.findChild<QScrollArea*>();
    auto* quit = page.findChild<QPushButton*>("quit");
    ASSERT_NE(scroll, nullptr);
    ASSERT_NE(quit, nullptr);
    drain(50);
    // The maximum is right only once the content has its final height, hence the wait before it is
    // read.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    drain(20);
    // The page's own 20 of padding below the button, and no empty band.
    const QRect button(quit->mapTo(&page, QPoint(0, 0)), quit->size());
    // QRect::bottom() is the last row inside the button, which explains the extra 1: with 620 rows
    // and a bottom of 599, 20 are left below. Two more are allowed for rounding.
    EXPECT_LE(page.height() - button.bottom() - 1, 20 + 2);
    EXPECT_GE(page.height() - button.bottom() - 1, 0);
}

// Every language, with the most the page shows: a saved key and a Google
// connection. The page is as wide as the side panel gives it and no control
// reaches past it, under the main column beside it.
class SettingsPageLanguages : public SettingsPageTest {
protected:
    void TearDown() override {
        // Runs even when a test stops at a failed ASSERT, and before the members are destroyed, so
        // the entry is cleared while googleToken is still held.
        Keychain::set(std::nullopt, "google.refresh");
        SettingsPageTest::TearDown();
    }
    KeyringLock eodhdKey{"eodhd"};
    KeyringLock googleToken{"google.refresh"};
};

TEST_F(SettingsPageLanguages, EveryControlLiesInsideTheSidePanelInEveryLanguage) {
    Keychain::set(QStringLiteral("good"), "eodhd");
    // The store reads the connection from the keyring too: it must agree.
    Keychain::set(QStringLiteral("1//0rt-test"), "google.refresh");
    store->setGoogleConnected(true);
    for (const Languages::Language& language : Languages::languages()) {
        store->setLanguage(language.code);
        QCoreApplication::processEvents();
        // Built anew for each language, after the language is set, so the widths come from a fresh
        // layout and not from a rebuild.
        SettingsPage page(*store, options());
        page.setFixedSize(460, 620);
        page.show();
        drain(200);  // the keyring's answer
        const std::string code = language.code.toStdString();
        // Both buttons appear only with a key and a connection. If one were absent, the width
        // check would pass without having covered it.
        ASSERT_TRUE(shown(page, "removeKey")) << code;
        ASSERT_TRUE(shown(page, "disconnect")) << code;
        QWidget* body = page.findChild<QScrollArea*>()->widget();
        // The minimum shows whether the content could fit, the actual width below whether it
        // really got the panel's full 460. A scroll area would otherwise let wide content run on
        // sideways.
        EXPECT_LE(body->minimumSizeHint().width(), 460) << code;
        EXPECT_EQ(body->width(), 460) << code;
        for (const QWidget* w : body->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(&page)) continue;
            const QRect at(w->mapTo(&page, QPoint(0, 0)), w->size());
            const auto* button = qobject_cast<const QAbstractButton*>(w);
            // The last column inside is 459, since QRect::right() belongs to the rectangle: a
            // widget at 0 with a width of 460 just fits.
            EXPECT_TRUE(at.left() >= 0 && at.right() < 460)
                << code << ": " << w->metaObject()->className() << " " << w->objectName().toStdString() << " \""
                << (button ? button->text().toStdString() : std::string()) << "\" at " << at.left() << ".."
                << at.right();
        }
    }
    Keychain::set(std::nullopt, "eodhd");
    store->setLanguage("en");
    QCoreApplication::processEvents();
}

// Pictures of the whole page for people to look at.
class SettingsPagePictures : public SettingsPageTest {
protected:
    void picture(const QString& name) {
        SettingsPage page(*store, options());
        page.setFixedWidth(460);
        page.show();
        QWidget* body = page.findChild<QScrollArea*>()->widget();
        drain(200);  // the keyring's answer
        // Makes the page as tall as its content at this width, so nothing is scrolled out of the
        // picture.
        page.setFixedHeight(body->heightForWidth(460));
        drain(20);
        // The whole page shows, and it ends with its quit row.
        auto* quit = page.findChild<QPushButton*>("quit");
        ASSERT_NE(quit, nullptr);
        // The point taken is already one row below the button, so this distance needs no
        // correction by 1.
        const int below = page.height() - quit->mapTo(&page, QPoint(0, quit->height())).y();
        EXPECT_GE(below, 0) << name.toStdString();
        EXPECT_LE(below, 20 + 2) << name.toStdString();
        snapshot(page, name);
    }
    KeyringLock eodhdKey{"eodhd"};
};

TEST_F(SettingsPagePictures, LightAndDarkConnectedOrNotWithAndWithoutAKey) {
    store->setItems({Item{"AAPL", "Apple", true, true, {}}, Item{"SAP.DE", "SAP", true, false, {}}});
    store->addPortfolio("Trade Republic");
    store->addPortfolio("A portfolio with a very long name that does not fit the row at all");
    for (bool dark : {false, true}) {
        // The palette is switched before picture() builds its page, so the page is created in the
        // right colours.
        useDark(dark);
        const QString look = dark ? "dark" : "light";
        Keychain::set(std::nullopt, "eodhd");
        store->setGoogleConnected(false);
        // Each look gives two pictures, so the loop writes four, from "settings_light_plain" to
        // "settings_dark_connected_key".
        picture("settings_" + look + "_plain");
        Keychain::set(QStringLiteral("good"), "eodhd");
        store->setGoogleConnected(true);  // the card shows the store's flag
        picture("settings_" + look + "_connected_key");
    }
    Keychain::set(std::nullopt, "eodhd");
    useDark(false);
}

TEST_F(SettingsPagePictures, InLongLanguagesAndInArabicFromTheRight) {
    store->setItems({Item{"AAPL", "Apple", true, true, {}}});
    store->addPortfolio("Trade Republic");
    for (const char* lang : {"de", "fr", "uk", "ar"}) {
        store->setLanguage(lang);
        QCoreApplication::processEvents();
        for (bool dark : {false, true}) {
            useDark(dark);
            picture(QStringLiteral("settings_%1_%2").arg(lang, dark ? "dark" : "light"));
        }
        // A row's title leads and its control ends the row.
        SettingsPage page(*store, options());
        present(page, 460);
        auto* picker = part<QComboBox>(page, "language");
        // The picker's parent is the row, so the label found in it is the title that belongs to
        // this picker.
        const QWidget* row = picker->parentWidget();
        auto* title = row->findChild<QLabel*>();
        ASSERT_NE(title, nullptr);
        // One check covers both directions: the title must be to the right of its picker for "ar"
        // and must not be for the other three.
        EXPECT_EQ(title->x() > picker->x(), QString(lang) == "ar") << lang;
    }
    store->setLanguage("en");
    QCoreApplication::processEvents();
    // The loops end in the dark palette, which belongs to the whole application.
    useDark(false);
}
