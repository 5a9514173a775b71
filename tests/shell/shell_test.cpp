#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/gui/status_item.h"
#include "shell/core/import_handoff.h"
#include "shell/panel_window.h"
#include "shell/shell.h"
#include "support/temp_prefs.h"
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

TEST(Shell, TheItemTogglesThePanelAndCarriesTheMenuBarText) {
    TempPrefs prefs;
    auto* item = new FakeItem();
    Shell shell(item, nullptr);
    EXPECT_EQ(item->menu, (QStringList{"Open", QString::fromUtf8("Import…"), "Quit"}));
    EXPECT_EQ(shell.panel()->mode(), PanelWindow::Mode::attached);

    shell.setMenuBarText(QString::fromUtf8("DAX 18.234 +0,52 %"));
    EXPECT_EQ(item->text(), QString::fromUtf8("DAX 18.234 +0,52 %"));
    shell.setMenuBarText(QString());
    EXPECT_EQ(item->text(), "");

    item->click();
    EXPECT_TRUE(shell.panel()->isVisible());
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
        EXPECT_FALSE(shell.panel()->isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return shell.panel()->isVisible(); }, 5000));
    }
    {
        TempPrefs prefs;
        Prefs::shared().setBool("introDone", true);
        auto* item = new FakeItem();
        Shell shell(item, nullptr);
        shell.start();
        QTest::qWait(Shell::firstRunDelayMs + 300);
        EXPECT_FALSE(shell.panel()->isVisible());
    }
}

TEST(Shell, WithoutATrayThePanelIsAWindowShownAtStart) {
    TempPrefs prefs;
    Prefs::shared().setBool("introDone", true);
    Shell shell(nullptr, nullptr);
    EXPECT_EQ(shell.panel()->mode(), PanelWindow::Mode::floating);
    shell.start();
    EXPECT_TRUE(shell.panel()->isVisible());
    shell.setMenuBarText("BTC 61.020");
    EXPECT_TRUE(shell.panel()->windowTitle().contains("BTC 61.020"));
}

TEST(Shell, FilesFromLaunchesAndDropsReachTheImport) {
    TempPrefs prefs;
    ImportSpy import;
    auto* item = new FakeItem();
    Shell shell(item, nullptr);
    shell.openFiles({"/home/u/a.csv", "/home/u/b.pdf"});  // opened with the app: as they come
    std::unique_ptr<QMimeData> mime(files({"/home/u/c.txt", "/home/u/d.png"}));
    dragOver(*shell.panel(), mime.get());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(shell.panel(), &drop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return import.batches.size() == 2; }, 2000));
    EXPECT_EQ(import.batches[0], (QStringList{"/home/u/a.csv", "/home/u/b.pdf"}));
    EXPECT_EQ(import.batches[1], (QStringList{"/home/u/c.txt"}));
    EXPECT_FALSE(shell.panel()->isVisible());  // files alone do not open the panel
}

TEST(Broker, OpeningALoginClosesAFocusedPanelFirst) {
    TempPrefs prefs;
    QList<QUrl> opened;
    Links::setOpener([&](const QUrl& url) { opened << url; });
    auto* item = new FakeItem();
    Shell shell(item, nullptr);

    item->click();
    activate(shell.panel());
    BrokerLogin::open(Broker::forId("ing"));
    EXPECT_FALSE(shell.panel()->isVisible());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], Broker::forId("ing").loginURL);

    shell.panel()->open(QRectF());  // open, but another application is in front
    QApplication::setActiveWindow(nullptr);
    shell.panel()->show();
    BrokerLogin::open(Broker::forId("tr"));
    EXPECT_TRUE(shell.panel()->isVisible());
    EXPECT_EQ(opened.size(), 2);
    Links::setOpener({});
}
