/*
 * Checks the panel's view state without a widget: which side panel, tab, search and hover key are
 * current, and which window size follows from them. A ViewState runs on a FakeStore and temporary
 * preferences, and the sizes it asks for go through a callback into a list, where the tests read
 * the last one. Further tests cover the size of the full window, the age at which data is
 * refreshed and the comparison of side panels.
 */
#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "panel/core/view_state.h"
#include "platform/prefs.h"
#include "support/fake_store.h"
#include "support/temp_prefs.h"

namespace {
class ViewStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_unique<FakeStore>();
        state = std::make_unique<ViewState>(*store);
        // Stands in for the window: requested sizes are recorded in order, so sizes.last() is the
        // size the window would have now.
        state->setResizer([this](QSize s) { sizes.append(s); });
    }
    // The name is made from the symbol, so tests can expect "MSFT Inc" for MSFT.
    void addFavorite(const QString& symbol) {
        store->update(Item{symbol, symbol + " Inc", true, false, {}});
    }

    // Declared first, so the temporary preferences are in place before SetUp() builds the store
    // and the state, and go after both.
    TempPrefs prefs;
    std::unique_ptr<FakeStore> store;
    std::unique_ptr<ViewState> state;
    QList<QSize> sizes;
};
}  // namespace

TEST_F(ViewStateTest, StartsOnTheFavoritesWithNothingOpen) {
    EXPECT_FALSE(state->fullWindow());
    EXPECT_TRUE(state->showIndices());
    EXPECT_EQ(state->rowMetric(), 0);
    EXPECT_FALSE(state->starterDone());
    EXPECT_FALSE(state->introDone());
    EXPECT_EQ(state->tab(), Tab::favorites);
    EXPECT_EQ(state->target(), SearchTarget::favorites);
    EXPECT_FALSE(state->side());
    EXPECT_FALSE(state->sideOpen());
    EXPECT_FALSE(state->searchMode());
    EXPECT_FALSE(state->barFilter());
    EXPECT_EQ(state->windowSize(), QSize(380, 620));
}

TEST_F(ViewStateTest, TheFourPreferencesOutliveTheView) {
    state->setShowIndices(false);
    state->setRowMetric(3);
    state->setStarterDone(true);
    state->setIntroDone(true);
    state->setQuery("apple");
    state->setTab(Tab::portfolio);
    // A second state on the same store plays the next start. The four settings come back, while
    // the query and the tab set above begin afresh.
    ViewState again(*store);
    EXPECT_FALSE(again.showIndices());
    EXPECT_EQ(again.rowMetric(), 3);
    EXPECT_TRUE(again.starterDone());
    EXPECT_TRUE(again.introDone());
    EXPECT_EQ(again.query(), "");
    EXPECT_EQ(again.tab(), Tab::favorites);
    EXPECT_EQ(Prefs::shared().number("rowMetric"), 3);
}

TEST(PanelSize, BigSizeFollowsTheVisibleFrame) {
    struct Case {
        std::optional<QRectF> visible;
        QSize expected;
    };
    // The size is the visible frame less 40 by 30, at least 860 by 620. A frame of 800 by 600
    // would give 760 by 570 and is raised to the minimum; 1440.5 by 900.5 gives 1400.5 by 870.5,
    // which rounds up to 1401 by 871. Without a screen a fixed size applies.
    const Case cases[] = {
        {QRectF(0, 0, 1440, 900), {1400, 870}},
        {QRectF(0, 0, 800, 600), {860, 620}},
        {QRectF(0, 0, 1439.6, 900), {1400, 870}},
        {QRectF(0, 0, 1440.5, 900.5), {1401, 871}},  // halves away from zero
        {std::nullopt, {1400, 830}},
    };
    for (const Case& c : cases) EXPECT_EQ(PanelSize::big(c.visible), c.expected);
}

TEST(PanelRefresh, OnlyStaleOrMissingDataRefreshesOnAppear) {
    // The time is passed in, so the limit can be tested to the second without a clock.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    EXPECT_TRUE(refreshOnAppear(std::nullopt, now));
    EXPECT_FALSE(refreshOnAppear(now.addSecs(-5), now));
    // Ten seconds old is still fresh; the refresh begins above that, as the eleven seconds below
    // show.
    EXPECT_FALSE(refreshOnAppear(now.addSecs(-10), now));
    EXPECT_TRUE(refreshOnAppear(now.addSecs(-11), now));
}

TEST(SidePanelValue, EqualityAndIdentity) {
    const DetailRef a{"AAPL", "Apple"};
    EXPECT_EQ(SidePanel::settings(), SidePanel::settings());
    EXPECT_EQ(SidePanel::detail(a, false), SidePanel::detail(a, false));
    EXPECT_NE(SidePanel::detail(a, false), SidePanel::detail(a, true));
    // The name counts for equality too, so a corrected name makes a different value although the
    // symbol is the same.
    EXPECT_NE(SidePanel::detail(a, false), SidePanel::detail({"AAPL", "Apple Inc"}, false));
    EXPECT_NE(SidePanel::detail(a, false), SidePanel::settings());
    EXPECT_EQ(SidePanel::detail(a, false).identity(), "AAPL");
    EXPECT_EQ(SidePanel::detail(a, true).identity(), "AAPL#e");
}

TEST_F(ViewStateTest, OpeningAListingShowsItsDetailAndASecondClickClosesIt) {
    state->open("AAPL", "Apple", false);
    EXPECT_EQ(state->side(), SidePanel::detail({"AAPL", "Apple"}, false));
    EXPECT_TRUE(state->sideOpen());
    EXPECT_EQ(state->lastDetail(), (DetailRef{"AAPL", "Apple"}));
    EXPECT_EQ(state->openSymbol(), "AAPL");
    // The open side panel adds 461 to the list's width of 380; the height stays.
    EXPECT_EQ(sizes.last(), QSize(841, 620));

    // Again with edit: a fresh detail in edit mode, still open.
    state->open("AAPL", "Apple", true);
    EXPECT_EQ(state->side()->identity(), "AAPL#e");
    EXPECT_TRUE(state->sideOpen());

    // The detail now showing is in edit mode, yet the plain click closes it: the symbol decides
    // whether it is a second click, not the edit flag.
    state->open("AAPL", "Apple", false);
    EXPECT_FALSE(state->sideOpen());
    EXPECT_EQ(sizes.last(), QSize(380, 620));
}

TEST_F(ViewStateTest, InFullWindowASecondClickKeepsTheDetail) {
    state->toggleFullWindow();
    state->open("AAPL", "Apple", false);
    state->open("AAPL", "Apple", false);
    // In the small window the second click would have closed the panel; here the detail stays.
    EXPECT_EQ(state->side(), SidePanel::detail({"AAPL", "Apple"}, false));
}

TEST_F(ViewStateTest, SidebarButtonReopensTheLastDetailElseTheFirstItem) {
    // Nothing to show: stays closed and small.
    state->toggleSidebar();
    EXPECT_FALSE(state->sideOpen());
    // last() needs a non-empty list, so even a toggle that opens nothing has to ask for a size.
    EXPECT_EQ(sizes.last(), QSize(380, 620));

    addFavorite("MSFT");
    state->toggleSidebar();
    EXPECT_TRUE(state->sideOpen());
    // No detail has been open so far, so the first item of the list steps in.
    EXPECT_EQ(state->side(), SidePanel::detail({"MSFT", "MSFT Inc"}, false));
    state->toggleSidebar();
    EXPECT_FALSE(state->sideOpen());
    EXPECT_TRUE(state->side());  // kept while hidden

    state->setLastDetail(DetailRef{"NVDA", "NVIDIA"});
    // The new state has no side panel of its own, yet it finds the last detail set through the
    // other one, and prefers it to MSFT, the first item.
    ViewState fresh(*store);
    fresh.toggleSidebar();
    EXPECT_EQ(fresh.side(), SidePanel::detail({"NVDA", "NVIDIA"}, false));
}

TEST_F(ViewStateTest, FullWindowAndBackKeepsTheSidePanelOpen) {
    // The frame comes from a function, so no real screen is needed. 1920 by 1050 less 40 by 30
    // gives the 1880 by 1020 expected below.
    state->setScreenFrame([] { return QRectF(0, 0, 1920, 1050); });
    state->toggleFullWindow();
    EXPECT_TRUE(state->fullWindow());
    EXPECT_TRUE(state->sideOpen());
    EXPECT_FALSE(state->side());  // no last detail, empty list: the placeholder
    EXPECT_EQ(sizes.last(), QSize(1880, 1020));

    state->open("AAPL", "Apple", false);
    EXPECT_EQ(sizes.last(), QSize(1880, 1020));  // full window never resizes on switches
    // Esc clears the side panel in full window, sideOpen stays.
    EXPECT_EQ(state->escape(), ViewState::Escape::closedSide);
    EXPECT_FALSE(state->side());
    EXPECT_TRUE(state->sideOpen());

    state->toggleFullWindow();
    EXPECT_FALSE(state->fullWindow());
    EXPECT_TRUE(state->sideOpen());
    EXPECT_EQ(sizes.last(), QSize(841, 620));  // back with the placeholder
}

TEST_F(ViewStateTest, SettingsToggleReplacesADetail) {
    state->open("AAPL", "Apple", false);
    state->setSide(SidePanel::settings(), true);
    EXPECT_EQ(state->side(), SidePanel::settings());
    EXPECT_TRUE(state->sideOpen());
    // The settings belong to no listing, so no row counts as open any more.
    EXPECT_FALSE(state->openSymbol());
}

TEST_F(ViewStateTest, SearchStartsAndCancels) {
    QSignalSpy focus(state.get(), &ViewState::searchFocusedChanged);
    state->setQuery("app");
    EXPECT_TRUE(state->searchMode());
    EXPECT_TRUE(store->searching());
    state->startSearch(SearchTarget::indexBar);
    EXPECT_EQ(state->target(), SearchTarget::indexBar);
    EXPECT_EQ(state->query(), "app");  // carried over
    EXPECT_TRUE(state->searchFocused());
    // Asking for the focus again must not send a running index bar search back to the favorites.
    state->focusSearch();
    EXPECT_EQ(state->target(), SearchTarget::indexBar);

    state->cancelSearch();
    EXPECT_EQ(state->query(), "");
    EXPECT_EQ(state->target(), SearchTarget::favorites);
    EXPECT_FALSE(state->searchFocused());
    EXPECT_FALSE(store->searching());
    EXPECT_FALSE(state->searchMode());
    // Gaining and losing the focus once would make two signals; at least three are expected here.
    EXPECT_GE(focus.count(), 3);
}

TEST_F(ViewStateTest, EscapeActsOnTheInnermostThingFirst) {
    state->open("AAPL", "Apple", false);
    state->setQuery("x");
    state->setRenaming(true);
    // Three things are open at once, and each Esc takes one: the name editor, then the search,
    // then the side panel. With nothing left, the answer is to close the window.
    EXPECT_EQ(state->escape(), ViewState::Escape::closedEditor);
    EXPECT_FALSE(state->renaming());
    EXPECT_EQ(state->escape(), ViewState::Escape::cancelledSearch);
    EXPECT_TRUE(state->sideOpen());  // the search went, the side panel stayed
    // The target alone makes this a search, so Esc has to end it although no text was typed.
    state->startSearch(SearchTarget::portfolio);  // empty query, still a search
    EXPECT_EQ(state->escape(), ViewState::Escape::cancelledSearch);
    EXPECT_EQ(state->escape(), ViewState::Escape::closedSide);
    // In the small window Esc really closes the panel, unlike in the full window, where sideOpen
    // stays true.
    EXPECT_FALSE(state->sideOpen());
    EXPECT_EQ(state->escape(), ViewState::Escape::closeWindow);
}

TEST_F(ViewStateTest, ShownItemsFollowTheTab) {
    addFavorite("AAPL");
    // MSFT gets a position but is no favorite, so each tab has exactly one item and a mix-up of
    // the lists would show.
    store->setPosition(DetailRef{"MSFT", "Microsoft"}, "main", Position{5, std::nullopt});
    EXPECT_EQ(state->shownItems().size(), 1);
    EXPECT_EQ(state->shownItems().first().symbol, "AAPL");
    state->setTab(Tab::portfolio);
    EXPECT_EQ(state->shownItems().first().symbol, "MSFT");
}

TEST_F(ViewStateTest, HoverLeavesOnlyItsOwnKey) {
    state->setHovered(QString("i:A"));
    state->setHovered(QString("i:B"));
    // The pointer may reach B before A reports that it left. This late report must not clear the
    // key of B.
    state->leave("i:A");
    EXPECT_EQ(state->hovered(), "i:B");
    state->leave("i:B");
    EXPECT_FALSE(state->hovered());
}
