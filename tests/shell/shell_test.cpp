#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QJsonArray>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "panel/banners.h"
#include "panel/content_view.h"
#include "platform/gui/status_item.h"
#include "platform/memory.h"
#include "platform/prefs.h"
#include "shell/core/import_handoff.h"
#include "shell/core/updater.h"
#include "shell/panel_window.h"
#include "shell/shell.h"
#include "sources/settings.h"
#include "store/store.h"
#include "support/as_task.h"
#include "support/temp_prefs.h"
#include "text/translation.h"
#include "ui/broker_open.h"
#include "ui/links.h"

namespace {
// A status item the test clicks itself.
class FakeItem : public StatusItem {
public:
    void setText(const QString& text) override { text_ = text; }
    QString text() const override { return text_; }
    void setMenuTexts(const QString& open, const QString& import, const QString& quit) override {
        menu = {open, import, quit};
    }
    QRectF anchor() const override { return QRectF(); }
    void click() { Q_EMIT activated(); }
    void choose(Entry entry) { Q_EMIT triggered(entry); }

    QStringList menu;

private:
    QString text_;
};

QMimeData* files(const QStringList& paths) {
    auto* mime = new QMimeData();
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    mime->setUrls(urls);
    return mime;
}

// Sends a drag over the window; whether it was accepted.
bool dragOver(QWidget& w, QMimeData* mime) {
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    return enter.isAccepted();
}

void activate(QWidget* w) {
    QApplication::setActiveWindow(w);
    QTest::qWait(20);  // the focus-loss check runs from the event loop
}

// Threads of the process that belong to a QThreadPool.
int pooledThreads() {
    int n = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("Thread (pooled)")) ++n;
    }
    return n;
}

// A translucent tint over the whole widget: a large blend, which the painter
// does in stripes on helper threads.
class Tinted : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 255, 128));
    }
};

bool shown(const Shell& shell) { return shell.panel() && shell.panel()->isVisible(); }

// The top-level windows of the panel built so far, shown or not.
int panelsBuilt() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<PanelWindow*>(w) || qobject_cast<ContentView*>(w)) ++n;
    return n;
}

// Collects what reaches the import.
struct ImportSpy {
    ImportSpy() {
        ImportHandoff::setReceiver([this](const QStringList& paths) { batches << paths; });
    }
    ~ImportSpy() { ImportHandoff::setReceiver({}); }
    QList<QStringList> batches;
};
}  // namespace

TEST(PanelWindow, TakesDroppedCsvTxtAndJsonFilesWithHighlight) {
    PanelWindow panel(PanelWindow::Mode::attached);
    QSignalSpy dropped(&panel, &PanelWindow::filesDropped);
    std::unique_ptr<QMimeData> mime(files({"/home/u/a.csv", "/home/u/b.pdf", "/home/u/c.JSON"}));
    EXPECT_TRUE(dragOver(panel, mime.get()));
    EXPECT_TRUE(panel.dropHighlighted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(panel.dropHighlighted());
    ASSERT_TRUE(dropped.wait(2000));
    EXPECT_EQ(dropped[0][0].toStringList(), (QStringList{"/home/u/a.csv", "/home/u/c.JSON"}));
}

TEST(PanelWindow, RefusesDragsWithoutAcceptedFilesAndUnhighlightsWhenTheDragLeaves) {
    PanelWindow panel(PanelWindow::Mode::attached);
    std::unique_ptr<QMimeData> other(files({"/home/u/export.xlsx", "/home/u/folder"}));
    EXPECT_FALSE(dragOver(panel, other.get()));
    EXPECT_FALSE(panel.dropHighlighted());

    std::unique_ptr<QMimeData> good(files({"/home/u/depot.csv"}));
    EXPECT_TRUE(dragOver(panel, good.get()));
    QDragLeaveEvent leave;
    QApplication::sendEvent(&panel, &leave);
    EXPECT_FALSE(panel.dropHighlighted());
}

TEST(PanelWindow, HidesWhenItLosesFocusAndTheSameClickDoesNotReopenIt) {
    PanelWindow panel(PanelWindow::Mode::attached);
    panel.toggle(QRectF());
    activate(&panel);
    ASSERT_TRUE(panel.isVisible());
    activate(nullptr);  // the user clicks elsewhere, for instance on the item
    EXPECT_FALSE(panel.isVisible());
    panel.toggle(QRectF());  // that click's activation arrives now
    EXPECT_FALSE(panel.isVisible());
    panel.toggle(QRectF());  // the next click opens it
    EXPECT_TRUE(panel.isVisible());
    panel.toggle(QRectF());  // and one more closes it
    EXPECT_FALSE(panel.isVisible());
}

TEST(PanelWindow, OurOwnDialogKeepsThePanelOpen) {
    PanelWindow panel(PanelWindow::Mode::attached);
    panel.open(QRectF());
    activate(&panel);
    QDialog dialog(&panel);
    dialog.show();
    activate(&dialog);
    EXPECT_TRUE(panel.isVisible());
}

TEST(PanelWindow, StaysPinnedByItsTopRightCorner) {
    PanelWindow panel(PanelWindow::Mode::attached);
    panel.open(QRectF());
    const QRect screen = panel.screen()->availableGeometry();
    EXPECT_EQ(panel.geometry().topRight(), QPoint(screen.right() - 6, screen.top() + 4));
    activate(&panel);
    ASSERT_TRUE(panel.anchorView()->anchors());
    EXPECT_EQ(AnchorView::current(), &panel);

    const QPoint corner = panel.geometry().topRight();
    AnchorView::resize(QSize(300, 400));
    EXPECT_EQ(panel.geometry().size(), QSize(300, 400));
    EXPECT_EQ(panel.geometry().topRight(), corner);  // grew to the left, shrank from the left

    panel.move(10, 100);  // moved by someone else: back to the anchors
    EXPECT_EQ(panel.geometry().topRight(), corner);

    activate(nullptr);
    EXPECT_FALSE(panel.anchorView()->anchors());
    panel.open(QRectF());
    panel.move(50, 120);  // not active: no anchors, nothing pulls it back
    AnchorView::resize(QSize(250, 300));
    EXPECT_EQ(panel.geometry(), QRect(100, 120, 250, 300));
}

TEST(PanelWindow, WithoutATrayTheWindowGoesWhereTheUserMovesIt) {
    PanelWindow panel(PanelWindow::Mode::floating);
    panel.open(QRectF());
    activate(&panel);
    EXPECT_FALSE(panel.anchorView()->anchors());

    panel.move(40, 90);  // dragged by its title bar while active
    EXPECT_EQ(panel.pos(), QPoint(40, 90));
    const QPoint corner = panel.geometry().topRight();
    AnchorView::resize(QSize(300, 400));  // still grows from its top-right corner
    EXPECT_EQ(panel.geometry().size(), QSize(300, 400));
    EXPECT_EQ(panel.geometry().topRight(), corner);
}

TEST(PanelWindow, PaintingBorrowsTwoThreadsAtMostAndLeavesNoneBehind) {
    PanelWindow panel(PanelWindow::Mode::attached);
    panel.setContent(new Tinted());
    const int before = pooledThreads();
    int most = before;
    for (int i = 0; i < 10; ++i) {
        panel.open(QRectF());
        (void)panel.grab();
        most = std::max(most, pooledThreads());
        panel.dismiss();
    }
    EXPECT_GT(most, before);  // the painting did borrow
    EXPECT_LE(most - before, 2);
    // Idle, they end soon: a panel at rest keeps no thread.
    EXPECT_TRUE(QTest::qWaitFor([] { return pooledThreads() == 0; }, 10000)) << pooledThreads();
}

TEST(PanelWindow, GivesFreedMemoryBackAMomentAfterItClosed) {
    PanelWindow panel(PanelWindow::Mode::attached);
    panel.open(QRectF());
    activate(&panel);
    const int before = Memory::givenBack();
    QTest::qWait(PanelWindow::restMs + 100);
    EXPECT_EQ(Memory::givenBack(), before);  // not while it is open
    panel.dismiss();
    panel.open(QRectF());  // reopened at once: still in use
    activate(&panel);
    QTest::qWait(PanelWindow::restMs + 100);
    EXPECT_EQ(Memory::givenBack(), before);
    panel.dismiss();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Memory::givenBack() == before + 1; }, 2000));
    QTest::qWait(PanelWindow::restMs + 100);
    EXPECT_EQ(Memory::givenBack(), before + 1);  // once per closing
}

TEST(Shell, TheItemTogglesThePanelAndCarriesTheMenuBarText) {
    TempPrefs prefs;
    auto* item = new FakeItem();
    Shell shell(item, nullptr);
    EXPECT_EQ(item->menu, (QStringList{"Open", QString::fromUtf8("Import…"), "Quit"}));

    shell.setMenuBarText(QString::fromUtf8("DAX 18.234 +0,52 %"));
    EXPECT_EQ(item->text(), QString::fromUtf8("DAX 18.234 +0,52 %"));
    shell.setMenuBarText(QString());
    EXPECT_EQ(item->text(), "");

    item->click();
    ASSERT_TRUE(shown(shell));
    EXPECT_EQ(shell.panel()->mode(), PanelWindow::Mode::attached);
    item->click();
    EXPECT_FALSE(shell.panel()->isVisible());
    item->choose(StatusItem::Entry::open);
    QTest::qWait(1);
    EXPECT_TRUE(shell.panel()->isVisible());
}

TEST(Shell, OpensThePanelAboutOneSecondAfterLaunchOnAFirstRunOnly) {
    {
        TempPrefs prefs;
        auto* item = new FakeItem();
        Shell shell(item, nullptr);
        shell.start();
        EXPECT_FALSE(shown(shell));
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown(shell); }, 5000));
    }
    {
        TempPrefs prefs;
        Prefs::shared().setBool("introDone", true);
        auto* item = new FakeItem();
        Shell shell(item, nullptr);
        shell.start();
        QTest::qWait(Shell::firstRunDelayMs + 300);
        EXPECT_EQ(shell.panel(), nullptr);
    }
}

TEST(Shell, WithoutATrayThePanelIsAWindowShownAtStart) {
    TempPrefs prefs;
    Prefs::shared().setBool("introDone", true);
    Shell shell(nullptr, nullptr);
    shell.start();
    ASSERT_TRUE(shown(shell));
    EXPECT_EQ(shell.panel()->mode(), PanelWindow::Mode::floating);
    shell.setMenuBarText("BTC 61.020");
    EXPECT_TRUE(shell.panel()->windowTitle().contains("BTC 61.020"));
}

TEST(Shell, FilesFromLaunchesAndDropsReachTheImport) {
    TempPrefs prefs;
    ImportSpy import;
    auto* item = new FakeItem();
    Shell shell(item, nullptr);
    shell.openFiles({"/home/u/a.csv", "/home/u/b.pdf"});  // opened with the app: as they come
    ASSERT_EQ(import.batches.size(), 1);
    EXPECT_EQ(import.batches[0], (QStringList{"/home/u/a.csv", "/home/u/b.pdf"}));
    EXPECT_EQ(shell.panel(), nullptr);  // files alone do not open the panel, nor build it

    item->click();
    ASSERT_TRUE(shown(shell));
    std::unique_ptr<QMimeData> mime(files({"/home/u/c.txt", "/home/u/d.png"}));
    dragOver(*shell.panel(), mime.get());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(shell.panel(), &drop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return import.batches.size() == 2; }, 2000));
    EXPECT_EQ(import.batches[1], (QStringList{"/home/u/c.txt"}));
}

TEST(Broker, OpeningALoginClosesAFocusedPanelFirst) {
    TempPrefs prefs;
    QList<QUrl> opened;
    Links::setOpener([&](const QUrl& url) { opened << url; });
    auto* item = new FakeItem();
    Shell shell(item, nullptr);

    BrokerLogin::open(Broker::forId("ing"));  // no panel yet: nothing to close, nothing built
    EXPECT_EQ(shell.panel(), nullptr);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], Broker::forId("ing").loginURL);

    item->click();
    activate(shell.panel());
    BrokerLogin::open(Broker::forId("ing"));
    EXPECT_FALSE(shell.panel()->isVisible());
    ASSERT_EQ(opened.size(), 2);

    shell.panel()->open(QRectF());  // open, but another application is in front
    QApplication::setActiveWindow(nullptr);
    shell.panel()->show();
    BrokerLogin::open(Broker::forId("tr"));
    EXPECT_TRUE(shell.panel()->isVisible());
    EXPECT_EQ(opened.size(), 3);
    Links::setOpener({});
}

namespace {
// Every way the panel is opened, each on a shell whose panel was never built.
struct Opener {
    const char* name;
    bool tray;
    std::function<void(Shell&, FakeItem*)> open;
};

const Opener openers[] = {
    {"ItemClick", true, [](Shell&, FakeItem* item) { item->click(); }},
    {"MenuOpen", true, [](Shell&, FakeItem* item) { item->choose(StatusItem::Entry::open); }},
    // The hot key, a later launch and `vendane --toggle` all toggle.
    {"Toggle", true, [](Shell& shell, FakeItem*) { shell.toggle(); }},
    {"FirstRun", true,
     [](Shell& shell, FakeItem*) {
         Prefs::shared().setBool("introDone", false);
         shell.start();
     }},
    {"NoTrayStart", false, [](Shell& shell, FakeItem*) { shell.start(); }},
    {"NoTrayToggle", false, [](Shell& shell, FakeItem*) { shell.toggle(); }},
};

void PrintTo(const Opener& o, std::ostream* os) { *os << o.name; }

class EachOpener : public ::testing::TestWithParam<Opener> {};
}  // namespace

TEST_P(EachOpener, BuildsThePanelOnceOnItsFirstOpen) {
    const Opener& opener = GetParam();
    TempPrefs prefs;
    Prefs::shared().setBool("introDone", true);
    FakeItem* item = opener.tray ? new FakeItem() : nullptr;
    Shell shell(item, nullptr);
    int built = 0;
    shell.setContent([&](PanelWindow& panel) {
        ++built;
        panel.setContent(new QLabel("content"));
    });
    shell.setMenuBarText("BTC 61.020");
    EXPECT_EQ(shell.panel(), nullptr);
    EXPECT_EQ(panelsBuilt(), 0);

    opener.open(shell, item);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(shell); }, 5000));
    EXPECT_EQ(built, 1);
    EXPECT_TRUE(qobject_cast<QLabel*>(shell.panel()->content()));
    EXPECT_EQ(shell.panel()->mode(), opener.tray ? PanelWindow::Mode::attached : PanelWindow::Mode::floating);
    EXPECT_TRUE(shell.panel()->windowTitle().contains("BTC 61.020"));
    EXPECT_FALSE(shell.panel()->windowIcon().isNull());

    // Closed and opened again: the same window, built once.
    PanelWindow* first = shell.panel();
    first->dismiss();
    shell.toggle();
    EXPECT_TRUE(shown(shell));
    EXPECT_EQ(shell.panel(), first);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(panelsBuilt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Openers, EachOpener, ::testing::ValuesIn(openers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Shell, TheUpdateAnswerNeedsNoPanelAndStandsOverAnOpenOne) {
    TempPrefs prefs;
    Prefs::shared().setBool("introDone", true);
    auto* item = new FakeItem();
    Shell shell(item, nullptr);
    shell.start();
    const auto answer = [] {
        Q_EMIT Updater::shared().upToDate("1.0");
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
        return static_cast<QMessageBox*>(nullptr);
    };
    QPointer<QMessageBox> box = answer();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->parentWidget(), nullptr);
    EXPECT_EQ(shell.panel(), nullptr);  // a message alone builds no panel
    box->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box; }, 2000));

    item->click();
    ASSERT_TRUE(shown(shell));
    box = answer();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->parentWidget(), shell.panel());
    box->close();
}

namespace {
// A config home of its own for a store, put back afterwards.
class ConfigHome {
public:
    ConfigHome() : previous_(qgetenv("XDG_CONFIG_HOME")) { qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8()); }
    ~ConfigHome() {
        qputenv("XDG_CONFIG_HOME", previous_);
        Languages::setLang(QStringLiteral("en"));
    }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
};

// A market that quotes every symbol at `price` (previous close 100) and
// finds and knows nothing else.
MarketAccess steadyMarket(std::shared_ptr<double> price) {
    MarketAccess m;
    m.quote = asTask([price](const QString&) {
        Quote q;
        q.price = *price;
        q.previousClose = 100;
        q.currency = QStringLiteral("USD");
        q.type = QStringLiteral("EQUITY");
        return q;
    });
    m.search = asTask([](const QString&) { return QList<SearchResult>(); });
    m.prefetch = asTask([](const QStringList&) {});
    m.summary = asTask([](const QString&) -> QJsonObject { throw MarketError(MarketError::unsupported); });
    m.history = asTask([](const QString&, const QString&) -> History { throw MarketError(MarketError::unsupported); });
    m.issue = [] { return std::optional<MarketError>(); };
    m.rate = asTask([](const QString&) { return std::optional<double>(1.0); });
    m.convert = asTask([](double amount, const QString&, const QString&) { return std::optional<double>(amount); });
    return m;
}
}  // namespace

TEST(Shell, TheStoreRefreshesAndTheItemFollowsItWithoutAPanel) {
    TempPrefs prefs;
    ConfigHome home;
    Settings::introDone.set(true);
    Settings::bar.set(QJsonArray());
    Settings::items.set(QJsonArray{QJsonObject{{"symbol", "AAPL"}, {"name", "Apple"}, {"favorite", true}}});
    Settings::menuBarSymbols.set({"AAPL"});
    auto price = std::make_shared<double>(101.5);
    Store store(steadyMarket(price));
    store.startPlatform();
    auto* item = new FakeItem();
    Shell shell(item, nullptr);
    shell.serve(store);
    shell.start();

    ASSERT_TRUE(QTest::qWaitFor([&] { return item->text() == "Apple 101.50 +1.50%"; }, 5000)) << item->text().toStdString();
    *price = 99;
    store.refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->text() == "Apple 99.00 -1.00%"; }, 5000)) << item->text().toStdString();
    // A save that fails while no panel exists is kept for its banner.
    Q_EMIT store.saveFailed("items");
    store.setLanguage("de");
    EXPECT_EQ(item->menu, (QStringList{QString::fromUtf8("Öffnen"), QString::fromUtf8("Importieren…"), "Beenden"}));
    EXPECT_EQ(item->text(), "Apple 99,00 -1,00 %");
    EXPECT_EQ(shell.panel(), nullptr);
    EXPECT_EQ(panelsBuilt(), 0);

    // The first open builds the panel around the store's content view.
    item->click();
    ASSERT_TRUE(shown(shell));
    auto* view = qobject_cast<ContentView*>(shell.panel()->content());
    ASSERT_TRUE(view);
    EXPECT_EQ(&view->store(), &store);
    EXPECT_EQ(view->banners()->saveFailures().size(), 1);
    EXPECT_TRUE(shell.panel()->windowTitle().contains("Apple 99,00"));
    Q_EMIT store.saveFailed("items");  // the same failure again: still one banner
    EXPECT_EQ(view->banners()->saveFailures().size(), 1);
}
