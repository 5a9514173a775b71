#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "detail/core/position_form.h"
#include "detail/detail_view.h"
#include "detail/position_card.h"
#include "detail/position_editor.h"
#include "detail/price_chart.h"
#include "panel/content_view.h"
#include "panel/item_list.h"
#include "panel/search_area.h"
#include "panel/tab_picker.h"
#include "panel_fixture.h"
#include "panel_shots.h"
#include "platform/prefs.h"
#include "store/store.h"
#include "shell/panel_window.h"
#include "ui/tones.h"

namespace {
class ContentViewTest : public PanelTest {
protected:
    void SetUp() override {
        emptyBar();
        store = makeStore();
    }
    void show(ContentView& view) {
        view.show();
        QVERIFY_(QTest::qWaitForWindowExposed(&view));
    }
    // gtest-friendly stand-in for QVERIFY in a void helper
    static void QVERIFY_(bool ok) { ASSERT_TRUE(ok); }

    std::unique_ptr<Store> store;
};
}  // namespace

TEST_F(ContentViewTest, OpensCompactOnTheFavorites) {
    ContentView view(*store);
    show(view);
    EXPECT_EQ(view.size(), QSize(380, 620));
    EXPECT_FALSE(view.sideHost()->isVisible());
    EXPECT_TRUE(view.tabContent()->isVisible());
    EXPECT_FALSE(view.searchArea()->isVisible());
    EXPECT_EQ(view.tabPicker()->current(), 0);
    EXPECT_FALSE(view.summaryCard()->isVisible());
    EXPECT_EQ(view.sidebarButton()->toolTip(), "Show sidebar");
    EXPECT_EQ(view.sidebarButton()->accessibleName(), "Show sidebar");
    EXPECT_EQ(view.enlargeButton()->toolTip(), "Enlarge");
}

TEST_F(ContentViewTest, TheSidePanelOpensAndClosesWithTheWindowSize) {
    store->update(Item{"MSFT", "Microsoft", true, false, {}});
    ContentView view(*store);
    show(view);
    QTest::mouseClick(view.sidebarButton(), Qt::LeftButton);
    EXPECT_EQ(view.size(), QSize(841, 620));
    EXPECT_TRUE(view.sideHost()->isVisible());
    EXPECT_EQ(view.sideHost()->width(), 460);
    EXPECT_EQ(view.sidePage()->objectName(), "detailView");
    EXPECT_EQ(view.sidebarButton()->toolTip(), "Hide sidebar");
    QTest::mouseClick(view.sidebarButton(), Qt::LeftButton);
    EXPECT_EQ(view.size(), QSize(380, 620));
    EXPECT_FALSE(view.sideHost()->isVisible());
}

TEST_F(ContentViewTest, FullWindowShowsThePlaceholderBesideTheColumn) {
    ContentView view(*store);
    view.state().setScreenFrame([] { return QRectF(0, 0, 1440, 900); });
    show(view);
    QTest::mouseClick(view.enlargeButton(), Qt::LeftButton);
    EXPECT_EQ(view.size(), QSize(1400, 870));
    EXPECT_FALSE(view.sidebarButton()->isVisible());
    EXPECT_EQ(view.enlargeButton()->toolTip(), "Shrink");
    EXPECT_EQ(view.sidePage()->objectName(), "sidePlaceholder");
    EXPECT_EQ(view.mainColumn()->width(), 380);
    QTest::mouseClick(view.enlargeButton(), Qt::LeftButton);
    EXPECT_EQ(view.size(), QSize(841, 620));
}

TEST_F(ContentViewTest, TheSlotsAreBuiltWhereTheirContentBelongs) {
    ContentView view(*store);
    show(view);
    EXPECT_NE(qobject_cast<ItemList*>(view.itemList()), nullptr);
    view.setSide(SidePanel::settings(), true);
    EXPECT_EQ(view.sidePage()->objectName(), "settingsPage");
    QPointer<QWidget> settings = view.sidePage();
    // The page's close button closes the side panel.
    QTest::mouseClick(view.sidePage()->findChild<QAbstractButton*>("close"), Qt::LeftButton);
    EXPECT_FALSE(view.state().sideOpen());
    view.setSide(SidePanel::settings(), true);
    view.open("AAPL", "Apple", false);
    EXPECT_EQ(view.sidePage()->objectName(), "detailView");
    QPointer<QWidget> detail = view.sidePage();
    view.open("AAPL", "Apple", true);  // edit mode: a fresh detail view
    EXPECT_NE(view.sidePage(), detail.data());
}

TEST_F(ContentViewTest, FullWindowKeepsTheOpenDetailPage) {
    store->update(Item{"AAPL", "Apple", true, false, {{"main", Position{3, 10.0}}}});
    ContentView view(*store);
    view.state().setScreenFrame([] { return QRectF(0, 0, 1440, 900); });
    show(view);
    view.open("AAPL", "Apple", true);
    auto* page = qobject_cast<DetailView*>(view.sidePage());
    ASSERT_NE(page, nullptr);
    auto* card = qobject_cast<PositionCard*>(page->positionSection());
    ASSERT_TRUE(card && card->form().editing());
    QTest::keyClicks(card->editor()->sharesField(), "7");
    const QString typed = card->editor()->sharesField()->text();
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    ASSERT_TRUE(spinUntil([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum() / 2);

    for (bool full : {true, false}) {
        const int scrolled = bar->value();
        view.state().toggleFullWindow();
        drain(20);
        EXPECT_EQ(view.sidePage(), page) << full;
        EXPECT_EQ(page->large(), full);
        EXPECT_EQ(page->chart()->plotHeight(), full ? 380 : 220);
        EXPECT_TRUE(card->form().editing());
        EXPECT_EQ(card->editor()->sharesField()->text(), typed);
        EXPECT_EQ(bar->value(), std::min(scrolled, bar->maximum()));
        EXPECT_GT(bar->value(), 0);
    }
}

TEST_F(ContentViewTest, PanelWindowHostsTheViewAndEscapeClosesItLast) {
    PanelWindow window(PanelWindow::Mode::attached);
    auto* view = new ContentView(*store);
    window.setPanel(view);
    window.open(QRectF());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view->state().setQuery("x");
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(view->state().query(), "");
    EXPECT_TRUE(window.isVisible());
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ContentViewTest, PicturesWithLongNamesAndManyRows) {
    QList<SearchResult> hits;
    for (int i = 0; i < 30; ++i)
        hits.append({QString("LONG%1").arg(i),
                     QString("Vereinigte Internationale Beteiligungsgesellschaft Nummer %1").arg(i), "EQUITY", "US"});
    env.eodhd.search("long", hits);
    for (int i = 0; i < 12; ++i) {
        const QString symbol = QString("^I%1").arg(i);
        store->addToBar(symbol, QString("A very long index name %1").arg(i));
        env.eodhd.quote(symbol, 10000 + i * 1234.5, 10000);
    }
    store->addToBar("EURUSD=X", "EUR/USD");
    Prefs::shared().setBool("introDone", true);
    Prefs::shared().setBool("starterDone", true);
    ContentView view(*store);
    view.state().setScreenFrame([] { return QRectF(0, 0, 1300, 800); });
    show(view);
    store->refresh();
    ASSERT_TRUE(spinUntil([&] { return !store->loading(); }));
    for (bool dark : {false, true}) {
        Appearance_ look(dark);
        const QString suffix = dark ? "-dark" : "-light";
        savePanelShot(&view, "bar-no-list" + suffix);
        QTest::keyClicks(view.searchField()->edit(), "long");
        ASSERT_TRUE(spinUntil([&] { return store->results().size() == 30; }));
        drain(50);
        savePanelShot(&view, "long-results" + suffix);
        view.open("LONG1", "Vereinigte Internationale Beteiligungsgesellschaft Nummer 1", false);
        savePanelShot(&view, "side-open" + suffix);
        view.state().toggleFullWindow();
        savePanelShot(&view, "full-window" + suffix);
        view.state().toggleFullWindow();
        view.state().setSide(std::nullopt, false);
        view.cancelSearch();
    }
}

TEST_F(ContentViewTest, RoundsOfUseLeaveAsManyObjectsAsTheFirst) {
    Item held{"MSFT", "Microsoft", true, false, {}};
    held.positions.insert(store->activePortfolio(), Position{10, 300});
    store->update(held);
    ContentView view(*store);
    show(view);
    // A detail page, Settings, the Portfolio tab and back, and new prices,
    // as a user and the refresh go through them again and again.
    const auto round = [&](int n) {
        view.open("MSFT", "Microsoft", false);
        drain();
        view.setSide(std::nullopt, false);
        view.state().toggleSettings();
        drain();
        view.state().toggleSettings();
        view.state().setTab(Tab::portfolio);
        Quote quote;
        quote.price = 300 + n;
        quote.previousClose = 300;
        quote.currency = "USD";
        store->setQuote("MSFT", quote);
        view.state().setTab(Tab::favorites);
        drain();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    round(0);
    const qsizetype first = view.findChildren<QObject*>().size();
    for (int n = 1; n <= 5; ++n) round(n);
    EXPECT_EQ(view.findChildren<QObject*>().size(), first);
}
