// The detail page on the real Store against fake services.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QStyleFactory>
#include <QTest>
#include <QWheelEvent>

#include "detail/core/detail_caches.h"
#include "detail/core/chart_model.h"
#include "detail/detail_header.h"
#include "detail/detail_view.h"
#include "detail/price_block.h"
#include "detail/price_chart.h"
#include "detail/range_picker.h"
#include "detail_world.h"
#include "sources/net.h"
#include "ui/hover.h"
#include "ui/theme.h"

namespace {
// Gives n values starting at from, so rising(22, 90, 1) runs from 90 to 111. The tests then know a
// daily chart by its 22 points.
QList<double> rising(int n, double from, double step) {
    QList<double> out;
    for (int i = 0; i < n; ++i) out.append(from + step * i);
    return out;
}

// Picks a range through a real mouse click, so the picker's hit test and signal run too. The
// segment's index is the range's place in ChartRanges::allCases. The search has no end check, so
// the range must be in that list.
void clickRange(DetailView& view, ChartRange range) {
    RangePicker* picker = view.rangePicker();
    int index = 0;
    while (ChartRanges::allCases[index] != range) ++index;
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(index).center());
}

// Waits for the chart and for the extras. A failed load also counts as settled, so callers still
// have to check the history or the error.
bool settled(DetailView& view) {
    return spinUntil([&] {
        const DetailState& s = view.loader().state();
        return !s.loadingChart && s.extrasDone;
    });
}
}  // namespace

class DetailViewTest : public DetailWorld {
protected:
    // The page works on *store and asks for its data as it opens, so makeStore() and the fake
    // answers must come first. The caller owns the page. Its close callback only raises the
    // counter and leaves the page alive.
    std::unique_ptr<DetailView> open(const QString& symbol, const QString& name, bool large = false) {
        auto view = std::make_unique<DetailView>(*store, DetailRef{symbol, name}, false, large, [this] { ++closed; });
        view->resize(large ? 1200 : 461, 900);
        view->show();
        return view;
    }
    // A full set for one stock: a quote of 101.5 against 100, four samples of the day and 22 daily
    // closes. The day's chart therefore has 4 points and the month's 22, which tells them apart in
    // the checks.
    void stockAnswers() {
        realtime("AAPL.US", 101.5, 100);
        intraday("AAPL.US", {100.5, 101, 100.8, 101.5}, 100);
        daily("AAPL.US", rising(22, 90, 1));
    }
    // The month's chart of a US stock whose request failed: with the service
    // back, the page shown again (the panel reopened) asks again and draws it.
    void shownAgainWithTheServiceBack(DetailView& view, const QString& symbol) {
        // Replaces whatever failing, slow or dropped answer the test had put under this path.
        daily(symbol.toStdString() + ".US", rising(22, 90, 1));
        const int asks = asked("/api/eod/");
        view.hide();
        view.show();
        // Waits for the history itself, which the failed load left empty. The loading flag may
        // already be down from before and would prove nothing.
        ASSERT_TRUE(spinUntil([&] { return view.loader().state().history.has_value(); }));
        // The prefix covers the daily closes of every symbol, so any second request on that path,
        // for whatever purpose, fails this check as well.
        EXPECT_EQ(asked("/api/eod/"), asks + 1);
        EXPECT_TRUE(view.chart()->area().chart);
        EXPECT_TRUE(DetailCaches::of(*store).history.contains(DetailCache::chartKey(symbol, ChartRange::month)));
    }
    // Raised by the close callback of each page made with open(), so two pages of one test share
    // the count.
    int closed = 0;
};

TEST_F(DetailViewTest, OpensWithQuoteChartAndCaches) {
    makeStore();
    stockAnswers();
    auto view = open("AAPL", "Apple");
    ASSERT_TRUE(settled(*view));

    const DetailState& s = view->loader().state();
    ASSERT_TRUE(s.history);
    // The service sends five samples: Friday's at 100 and Monday's four. Only Monday's become
    // points.
    EXPECT_EQ(s.history->points.size(), 4);
    EXPECT_EQ(s.history->previousClose, 100);
    EXPECT_TRUE(store->quotes().contains("AAPL"));
    // Chart keys join the symbol and a range code: 1T for the day, 1M for the month, 1J for the
    // year. The long history is kept under the symbol alone.
    EXPECT_TRUE(DetailCaches::of(*store).history.contains("AAPL|1T"));
    EXPECT_TRUE(DetailCaches::of(*store).longHistory.contains("AAPL"));

    EXPECT_EQ(view->header()->nameLabel()->text(), "Apple");
    EXPECT_EQ(view->header()->metaLabel()->text(), "AAPL \u00B7 USD \u00B7 Stock");
    EXPECT_EQ(view->priceBlock()->priceLabel()->text(), "$101.50");
    // 101.50 less the previous close of 100 is 1.50, which is 1.50% of 100.
    EXPECT_EQ(view->priceBlock()->changeLabel()->text(), "+1.50 (+1.50%)");
    EXPECT_EQ(view->priceBlock()->whenLabel()->text(), "today");
    EXPECT_TRUE(view->chart()->area().chart);
    EXPECT_TRUE(view->positionSection()->isVisible());

    // Reopened within the minute: everything from the caches, no request.
    view.reset();
    // Empties the request log between the two pages, so that the count below belongs to the second
    // one alone.
    eod.clear();
    view = open("AAPL", "Apple");
    EXPECT_TRUE(view->loader().state().history);
    EXPECT_FALSE(view->loader().state().loadingChart);
    ASSERT_TRUE(settled(*view));
    // Read only after the page has settled, so a request made by the extras would be counted too.
    EXPECT_EQ(eod.count(), 0u);
}

TEST_F(DetailViewTest, RangePickerUsesFreshCacheAndRefetchesStaleOnes) {
    makeStore();
    stockAnswers();
    auto view = open("AAPL", "Apple");
    ASSERT_TRUE(settled(*view));

    clickRange(*view, ChartRange::month);
    EXPECT_EQ(view->loader().state().range, ChartRange::month);
    // Nothing is cached for the month yet, so the page has to show that it loads. With a cached
    // chart, fresh or old, the flag stays down, as the later clicks show.
    EXPECT_TRUE(view->loader().state().loadingChart);
    ASSERT_TRUE(spinUntil([&] { return !view->loader().state().loadingChart; }));
    // The 22 closes run from 9 February to 1 March, all within a month of the clock's 4 March.
    EXPECT_EQ(view->loader().state().history->points.size(), 22);
    EXPECT_TRUE(DetailCaches::of(*store).history.contains("AAPL|1M"));
    EXPECT_EQ(view->priceBlock()->whenLabel()->text(), "1 month");

    // Back to the day within the minute: no request, no spinner.
    eod.clear();
    clickRange(*view, ChartRange::day);
    EXPECT_FALSE(view->loader().state().loadingChart);
    EXPECT_EQ(view->loader().state().history->points.size(), 4);
    // Gives a stray request time to arrive. Without this the count of zero could be read too
    // early.
    drain();
    EXPECT_EQ(eod.count(), 0u);

    // Two minutes on: the old month chart shows at once while a new request
    // runs; when that fails, the old chart stays and no error shows.
    clock.advance(120);
    // Set before the click, so the refresh of the old month chart meets the failure and not the
    // good answer still in the table.
    answer("/api/eod/AAPL.US", 429, "{}");
    clickRange(*view, ChartRange::month);
    EXPECT_FALSE(view->loader().state().loadingChart);
    EXPECT_EQ(view->loader().state().history->points.size(), 22);
    ASSERT_TRUE(spinUntil([&] { return asked("/api/eod/AAPL.US") == 1; }));
    // The wait above ends when the request is seen, while its answer may still be on the way. The
    // failure has to reach the page before the checks below mean anything.
    drain(200);
    EXPECT_EQ(view->loader().state().history->points.size(), 22);
    EXPECT_FALSE(view->loader().state().chartError);
    EXPECT_TRUE(view->chart()->area().chart);
}

TEST_F(DetailViewTest, FailedLoadsSayWhatTheyCan) {
    makeStore();
    realtime("MSFT.US", 400, 398);
    // The two paths fail in different ways: the day's chart gets a refusal by status, while the
    // daily closes get a good status with a body that cannot be read.
    answer("/api/intraday/MSFT.US", 402, "{}");
    answer("/api/eod/MSFT.US", 200, "this is not JSON");
    auto view = open("MSFT", "Microsoft");
    ASSERT_TRUE(settled(*view));
    // A provider error without a cached chart is shown.
    ASSERT_TRUE(view->loader().state().chartError);
    EXPECT_EQ(view->chart()->area().message, view->loader().state().chartError->message());
    EXPECT_EQ(view->priceBlock()->priceLabel()->text(), "$400.00");
    // An unreadable ten-year history is no provider error.
    EXPECT_FALSE(view->loader().state().longError);

    // An unreadable answer is no provider error: the service did not answer.
    clickRange(*view, ChartRange::month);
    // The click found no cached month chart, so loading began at once and this wait cannot end
    // before the request has failed.
    ASSERT_TRUE(spinUntil([&] { return !view->loader().state().loadingChart; }));
    EXPECT_FALSE(view->loader().state().chartError);
    EXPECT_EQ(view->chart()->area().message, "The price service did not answer.");

    answer("/api/eod/MSFT.US", 402, "{}");
    clickRange(*view, ChartRange::year);
    ASSERT_TRUE(spinUntil([&] { return !view->loader().state().loadingChart; }));
    ASSERT_TRUE(view->loader().state().chartError);
    // On the daily path a 402 is reported as notInPlan. The same status for the day's chart gives
    // chartNeedsKey, as a later test checks.
    EXPECT_EQ(view->loader().state().chartError->kind(), MarketError::notInPlan);
    EXPECT_EQ(view->chart()->area().message, MarketError::message(MarketError::notInPlan));
}

TEST_F(DetailViewTest, AServiceErrorIsNoChartAndIsNotCached) {
    makeStore();
    realtime("MSFT.US", 400, 398);
    answer("/api/intraday/MSFT.US", 402, "{}");
    // The body is valid JSON but an object in place of the list of closes, so the failure must not
    // be taken for an empty chart and cached.
    answer("/api/eod/MSFT.US", 500, R"({"error":"Internal Server Error"})");
    auto view = open("MSFT", "Microsoft");
    ASSERT_TRUE(settled(*view));
    clickRange(*view, ChartRange::month);
    ASSERT_TRUE(spinUntil([&] { return !view->loader().state().loadingChart; }));
    EXPECT_FALSE(DetailCaches::of(*store).history.contains("MSFT|1M"));
    EXPECT_FALSE(DetailCaches::of(*store).longHistory.contains("MSFT"));

    // A stale chart stays on screen and in the cache.
    daily("MSFT.US", rising(22, 300, 1));
    // The new page is built before the assignment destroys the old one, so for a moment both live
    // on the same store.
    view = open("MSFT", "Microsoft");
    clickRange(*view, ChartRange::year);
    ASSERT_TRUE(spinUntil([&] { return DetailCaches::of(*store).history.contains("MSFT|1J"); }));
    ASSERT_TRUE(settled(*view));
    // Takes the cached year chart past its minute, so the next page shows it and also asks for a
    // new one.
    clock.advance(120);
    answer("/api/eod/MSFT.US", 500, R"({"error":"Internal Server Error"})");
    // Read before the page opens, since opening may itself ask for daily closes.
    const int asks = asked("/api/eod/");
    view = open("MSFT", "Microsoft");
    clickRange(*view, ChartRange::year);
    // An old chart shows without the loading flag, so the flag alone would end this wait at once.
    // The higher count proves that a request really went out.
    ASSERT_TRUE(spinUntil([&] { return asked("/api/eod/") > asks && !view->loader().state().loadingChart; }));
    drain(50);
    ASSERT_TRUE(view->loader().state().history);
    EXPECT_EQ(view->loader().state().history->points.size(), 22);
    // The failed refresh must not replace the old entry: its 22 points are still there.
    EXPECT_EQ(DetailCaches::of(*store).history.value("MSFT|1J").value.points.size(), 22);
}

TEST_F(DetailViewTest, AChartWithoutAnswerSaysSoAndIsAskedAgainWhenThePageShowsNext) {
    makeStore();
    stockAnswers();
    auto view = open("AAPL", "Apple");
    ASSERT_TRUE(settled(*view));
    // The month's chart comes long after the requests' deadline.
    const Net::Limits before = Net::limits();
    // Shortens only the time limit and keeps the size limit. This comes after the page has
    // settled, so its first load still ran under the usual limits.
    Net::setLimits({std::chrono::milliseconds(300), before.maxBytes});
    // An answer after 1500 ms against a limit of 300 ms: the request gives up long before the
    // service replies.
    daily("AAPL.US", rising(22, 90, 1), 1500);
    clickRange(*view, ChartRange::month);
    ASSERT_TRUE(spinUntil([&] { return !view->loader().state().loadingChart; }));
    // A request that ran out of time leaves neither a chart nor a provider error. The page then
    // has to fill the chart area with its own message.
    EXPECT_FALSE(view->loader().state().history);
    EXPECT_FALSE(view->loader().state().chartError);
    EXPECT_EQ(view->chart()->area().message, "The price service did not answer.");
    EXPECT_EQ(view->chart()->area().messagePx, 11);
    EXPECT_FALSE(DetailCaches::of(*store).history.contains("AAPL|1M"));
    // The folder must exist before the picture can be written. The picture is for looking at; no
    // check depends on it.
    QDir().mkpath(QStringLiteral(QT_TESTCASE_BUILDDIR "/detail-shots"));
    view->grab().save(QStringLiteral(QT_TESTCASE_BUILDDIR "/detail-shots/chart-unanswered.png"));

    // The 300 ms limit is still in force, and the new answer fits in it because it comes without
    // delay.
    shownAgainWithTheServiceBack(*view, "AAPL");
    // A chart that came is not asked for again by showing the page.
    const int asks = asked("/api/eod/");
    view->hide();
    view->show();
    // Leaves time for an unwanted request to show up in the log before the count is compared.
    drain(100);
    EXPECT_EQ(asked("/api/eod/"), asks);

    // Without answer again, the range picked anew asks again.
    clock.advance(120);
    daily("AAPL.US", rising(22, 90, 1), 1500);
    // The year was never loaded in this test, so no old chart can hide the missing answer.
    clickRange(*view, ChartRange::year);
    ASSERT_TRUE(spinUntil([&] { return !view->loader().state().loadingChart; }));
    EXPECT_EQ(view->chart()->area().message, "The price service did not answer.");
    daily("AAPL.US", rising(22, 90, 1));
    // The page already stands at the year, so another range is picked in between to make the
    // second click a real change.
    clickRange(*view, ChartRange::month);
    clickRange(*view, ChartRange::year);
    ASSERT_TRUE(spinUntil([&] { return !view->loader().state().loadingChart; }));
    EXPECT_TRUE(view->chart()->area().chart);
    // The limits are shared by all requests of the process, so the old ones go back for the tests
    // that follow.
    Net::setLimits(before);
}

// A chart request that failed says nothing about the listing: the page says
// that the service did not answer (not that there is no data, nor the key
// hint), keeps nothing, and asks again when it shows next.
TEST_F(DetailViewTest, AFailedChartRequestSaysTheServiceDidNotAnswerAndIsAskedAgain) {
    makeStore();
    realtime("MSFT.US", 400, 398);
    const struct {
        const char* what;
        int status;  // 0: the connection drops
        std::string body;
    } failures[] = {
        {"server error page", 500, "<html><body><h1>500 Internal Server Error</h1></body></html>"},
        {"service's error object", 500, R"({"error":"Internal Server Error"})"},
        {"page instead of data", 200, "<!DOCTYPE html><html><body>Sign in to this network</body></html>"},
        {"dropped connection", 0, ""},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        // The round before ended with a good month chart in the cache. Left there, it would be
        // shown here and the check for an empty history would fail.
        DetailCaches::of(*store).history.clear();
        // The day's chart comes from the intraday path and the month's from the daily one, so both
        // must fail. This also replaces the good closes set at the end of the round before.
        for (const char* path : {"/api/intraday/MSFT.US", "/api/eod/MSFT.US"}) {
            if (f.status)
                answer(path, f.status, f.body);
            else
                dropped(path);
        }
        auto view = open("MSFT", "Microsoft");
        ASSERT_TRUE(settled(*view));
        // The month has to come last, because the helper after the loop expects the page to stand
        // at the month's chart.
        for (const ChartRange range : {ChartRange::day, ChartRange::month}) {
            clickRange(*view, range);
            ASSERT_TRUE(spinUntil([&] { return !view->loader().state().loadingChart; }));
            EXPECT_FALSE(view->loader().state().history);
            EXPECT_FALSE(view->loader().state().chartError);
            EXPECT_EQ(view->chart()->area().message, "The price service did not answer.");
            EXPECT_EQ(view->chart()->area().messagePx, 11);
            // A failure kept in the cache would be served as a fresh chart for the next minute and
            // hold back the new request.
            EXPECT_FALSE(DetailCaches::of(*store).history.contains(DetailCache::chartKey("MSFT", range)));
        }
        shownAgainWithTheServiceBack(*view, "MSFT");
    }
}

// With a key, the day's chart gives the key hint only when the provider says
// the plan has no intraday data (and no samples of the day stand in).
TEST_F(DetailViewTest, TheDaysChartGivesTheKeyHintOnlyWhenThePlanLacksTheData) {
    makeStore();
    // Only the quote gets an answer. The daily closes are not in the table, so that path answers
    // 404 and no chart can come from there.
    realtime("MSFT.US", 400, 398);
    const QString noAnswer = QStringLiteral("The price service did not answer.");
    // Statuses 402 and 403 both mean that the key does not cover the data and give the hint. A
    // used-up limit has its own message, and a server error or a lost connection counts as no
    // answer.
    const struct {
        int status;  // 0: the connection drops
        QString message;
    } cases[] = {
        {403, MarketError::message(MarketError::chartNeedsKey)},
        {402, MarketError::message(MarketError::chartNeedsKey)},
        {429, MarketError::message(MarketError::limit)},
        {500, noAnswer},
        {0, noAnswer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        DetailCaches::of(*store).history.clear();
        if (c.status)
            answer("/api/intraday/MSFT.US", c.status, "{}");
        else
            dropped("/api/intraday/MSFT.US");
        auto view = open("MSFT", "Microsoft");
        ASSERT_TRUE(settled(*view));
        EXPECT_EQ(view->chart()->area().message, c.message);
    }
}

TEST_F(DetailViewTest, ALateResultNeverReachesAPageThatMovedOn) {
    makeStore();
    realtime("AAPL.US", 101.5, 100);
    // The 600 ms delay keeps the day's answer on its way while the range changes below. It holds
    // for each later request of this path too.
    intraday("AAPL.US", {100.5, 101}, 100, 600);
    daily("AAPL.US", rising(22, 90, 1));

    // Another range picked while the day loads: the day's late answer goes
    // to the cache only.
    auto view = open("AAPL", "Apple");
    clickRange(*view, ChartRange::month);
    // Waits for the late answer to arrive in the cache; only then can it be shown that the page
    // ignored it.
    ASSERT_TRUE(spinUntil([&] { return DetailCaches::of(*store).history.contains("AAPL|1T"); }));
    drain();
    EXPECT_EQ(view->loader().state().range, ChartRange::month);
    // 22 points are the month's chart. The day's late answer has only 2 and would show here if it
    // had been written into the page.
    EXPECT_EQ(view->loader().state().history->points.size(), 22);

    // The page closed while its load runs (the sanitizers would catch a
    // write into it): the late answer goes to the cache only, and the next
    // page of the listing shows it without asking again.
    clock.advance(120);
    // Removes the day's chart altogether, so that the next page must ask and has a request running
    // when it closes.
    DetailCaches::of(*store).history.clear();
    view.reset();
    const int asks = asked("/api/intraday/");
    view = open("AAPL", "Apple");
    view.reset();
    EXPECT_FALSE(DetailCaches::of(*store).history.contains("AAPL|1T"));  // still on its way
    // No page is left now, so the entry can only come from a request that outlived the page that
    // started it.
    ASSERT_TRUE(spinUntil([&] { return DetailCaches::of(*store).history.contains("AAPL|1T"); }));
    drain(100);
    EXPECT_EQ(asked("/api/intraday/"), asks + 1);
    view = open("AAPL", "Apple");
    ASSERT_TRUE(settled(*view));
    ASSERT_TRUE(view->loader().state().history);
    EXPECT_EQ(view->loader().state().history->points.size(), 2);
    // The third page opens with the clock unmoved, so the chart left by the closed page is still
    // fresh and the count stays the same.
    EXPECT_EQ(asked("/api/intraday/"), asks + 1);
}

TEST_F(DetailViewTest, StarAndPinForUnknownFavoriteAndHeldListings) {
    makeStore();
    stockAnswers();
    auto view = open("AAPL", "Apple");
    // The same two buttons are read after each change, so their texts have to follow the store
    // while the page stays open.
    HoverButton* star = view->header()->starButton();
    HoverButton* pin = view->header()->pinButton();
    EXPECT_EQ(star->toolTip(), "Add to favorites");
    EXPECT_EQ(star->accessibleName(), "Add to favorites");
    EXPECT_EQ(pin->toolTip(), "Pin");

    QTest::mouseClick(star, Qt::LeftButton);
    EXPECT_TRUE(store->isFavorite("AAPL"));
    EXPECT_EQ(star->toolTip(), "Remove from favorites");
    QTest::mouseClick(star, Qt::LeftButton);
    // The listing had neither pin nor position, so nothing keeps it in the store once the star
    // goes.
    EXPECT_TRUE(store->items().isEmpty());

    // Pinning a listing the store does not hold keeps it as a pinned favorite.
    QTest::mouseClick(pin, Qt::LeftButton);
    ASSERT_EQ(store->items().size(), 1);
    EXPECT_TRUE(store->items()[0].pinned);
    EXPECT_TRUE(store->items()[0].favorite);
    EXPECT_EQ(pin->toolTip(), "Unpin");

    // A held favorite loses only its star.
    store->setPosition(DetailRef{"AAPL", "Apple"}, "main", Position{3, 90});
    QTest::mouseClick(star, Qt::LeftButton);
    ASSERT_EQ(store->items().size(), 1);
    EXPECT_FALSE(store->items()[0].favorite);
    EXPECT_EQ(star->toolTip(), "Add to favorites");
}

TEST_F(DetailViewTest, PriceBlockByMarketStateAndRates) {
    makeStore();
    store->setDisplayCurrency("EUR");
    // The rates come from the fake service in the background. The converted prices below need the
    // dollar's rate to be there.
    spinUntil([&] { return store->rate("USD").has_value(); });
    // The previous close equals the price, so these quotes carry no change of their own.
    auto make = [](double price, const QString& currency, MarketState state, const QString& type = "EQUITY") {
        Quote q;
        q.price = price;
        q.previousClose = price;
        q.currency = currency;
        q.state = state;
        q.type = type;
        return q;
    };
    // An empty converted means that the label must be hidden. At 1.08 dollars to the euro, 108
    // dollars show as €100.00. The francs have no rate in the fake file, euros need no conversion,
    // and an index is not converted although its currency has a rate.
    const struct {
        const char* symbol;
        Quote quote;
        const char* badge;
        std::optional<QString> converted;
    } cases[] = {
        {"OPEN", make(108, "USD", MarketState::open), "Market open", QString("\u2248 €100.00")},
        {"SHUT", make(108, "USD", MarketState::closed), "Market closed", QString("\u2248 €100.00")},
        {"EARLY", make(108, "USD", MarketState::pre), "Pre-market", QString("\u2248 €100.00")},
        {"NORATE", make(50, "CHF", MarketState::open), "Market open", std::nullopt},
        {"SAME", make(50, "EUR", MarketState::open), "Market open", std::nullopt},
        {"INDEXED", make(5000, "USD", MarketState::open, "INDEX"), "Market open", std::nullopt},
    };
    for (const auto& c : cases) {
        // Put straight into the store, because the fake service knows none of these symbols and
        // answers 404 for them.
        store->setQuote(c.symbol, c.quote);
        auto view = open(c.symbol, c.symbol);
        PriceBlock* block = view->priceBlock();
        EXPECT_EQ(block->badge()->text(), c.badge) << c.symbol;
        EXPECT_EQ(block->convertedLabel()->isVisible(), c.converted.has_value()) << c.symbol;
        if (c.converted) {
            EXPECT_EQ(block->convertedLabel()->text(), *c.converted) << c.symbol;
        }
    }

    // A manual price's estimated quote shows like any other; no chart yet.
    Quote estimated = make(42, "USD", MarketState::closed);
    estimated.estimated = true;
    store->setQuote("GUESS", estimated);
    auto view = open("GUESS", "Guess");
    EXPECT_EQ(view->priceBlock()->priceLabel()->text(), "$42.00");
    EXPECT_FALSE(view->priceBlock()->changeLabel()->isVisible());

    // Nothing known at all: a dash, the range label and a closed market.
    auto unknown = open("NOPE", "Nope");
    EXPECT_EQ(unknown->priceBlock()->priceLabel()->text(), "\u2013");
    EXPECT_EQ(unknown->priceBlock()->whenLabel()->text(), "today");
    EXPECT_EQ(unknown->priceBlock()->badge()->text(), "Market closed");
}

TEST_F(DetailViewTest, HoverSelectsAPointAndAlertsDrawLines) {
    makeStore();
    stockAnswers();
    PriceAlert above;
    above.symbol = "AAPL";
    above.value = 101.2;
    store->addAlert(above);
    PriceAlert far = above;
    // The copy carries the first alert's id and needs one of its own to be a separate alert.
    far.id = QUuid::createUuid();
    far.value = 130;
    store->addAlert(far);

    auto view = open("AAPL", "Apple");
    ASSERT_TRUE(settled(*view));
    PriceChart* chart = view->chart();
    // The day's closes run from 100.5 to 101.5. The alert at 101.2 lies among them and gets a
    // line, while the one at 130 is far outside and gets none.
    EXPECT_EQ(chart->alertLines(), QList<double>{101.2});

    const QRectF plot = chart->plotRect();
    // One pixel inside the left edge is nearest to the first sample, which is index 0 with a price
    // of 100.50.
    QTest::mouseMove(chart, QPoint(int(plot.left() + 1), int(plot.center().y())));
    ASSERT_TRUE(spinUntil([&] { return view->loader().state().selected == 0; }, 2000));
    EXPECT_EQ(view->priceBlock()->priceLabel()->text(), "$100.50");
    // The change is now that of the chosen point: 100.50 against the previous close of 100.
    EXPECT_EQ(view->priceBlock()->changeLabel()->text(), "+0.50 (+0.50%)");
    EXPECT_NE(view->priceBlock()->whenLabel()->text(), "today");
    // The wheel scrolls the page from under the pointer: the marker goes.
    const QPointF at(plot.left() + 1, plot.center().y());
    QWheelEvent wheel(at, chart->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent returns after the event has been handled, so the selection can be checked on the
    // next line without waiting.
    QApplication::sendEvent(chart, &wheel);
    EXPECT_EQ(view->loader().state().selected, std::nullopt);
    // One pixel lower than the first move, so that the pointer really changes its place and the
    // chart gets a new move event.
    QTest::mouseMove(chart, QPoint(int(plot.left() + 1), int(plot.center().y()) + 1));
    ASSERT_TRUE(spinUntil([&] { return view->loader().state().selected == 0; }, 2000));
    // The selection goes with a new range.
    clickRange(*view, ChartRange::month);
    EXPECT_EQ(view->loader().state().selected, std::nullopt);
}

TEST_F(DetailViewTest, LayoutEscapeAndIndexWithoutPosition) {
    makeStore();
    Quote index;
    index.price = 5000;
    index.previousClose = 4990;
    index.currency = "USD";
    index.type = "INDEX";
    store->setQuote("^GSPC", index);

    auto compact = open("^GSPC", "S&P 500");
    // Nobody holds an index itself, so its page leaves the position section out.
    EXPECT_FALSE(compact->positionSection()->isVisible());
    EXPECT_EQ(compact->chart()->plotHeight(), 220);
    EXPECT_GT(compact->chart()->height(), 220);  // the date row below
    EXPECT_EQ(compact->column()->geometry().left(), 20);

    auto large = open("^GSPC", "S&P 500", true);
    // Lets the layout run before positions and sizes are read.
    QApplication::processEvents();
    // The page is 1200 wide but the column stops at 980, less a margin of 28 on both sides, which
    // gives 924.
    EXPECT_EQ(large->column()->width(), 980 - 2 * 28);
    // A column of 924 leaves 276 of the 1200 free. A left edge beyond the margin shows that not
    // all of it lies on the right.
    EXPECT_GT(large->column()->geometry().left(), 28);
    EXPECT_EQ(large->chart()->plotHeight(), 380);
    // The whole difference of 160 comes from the plot, so the row below it is equally high in both
    // layouts.
    EXPECT_EQ(large->chart()->height() - compact->chart()->height(), 380 - 220);

    // The same page laid out anew for the full window and back.
    compact->resize(1200, 900);
    compact->setLarge(true);
    QApplication::processEvents();
    EXPECT_EQ(compact->column()->width(), 980 - 2 * 28);
    EXPECT_EQ(compact->chart()->height(), large->chart()->height());
    compact->setLarge(false);
    QApplication::processEvents();
    EXPECT_EQ(compact->column()->geometry().left(), 20);
    // The compact layout has no upper width: at 1200 the column takes all but its two margins of
    // 20, which is 1160.
    EXPECT_EQ(compact->column()->width(), 1200 - 2 * 20);
    EXPECT_EQ(compact->chart()->plotHeight(), 220);
    compact->resize(461, 900);

    // A key event goes to the page only as its focus allows, so the focus is set before Escape is
    // pressed.
    compact->setFocus();
    QTest::keyClick(compact.get(), Qt::Key_Escape);
    // The callback may come later than the key press, so the test waits for it. The page is still
    // there afterwards, as the callback only counts, and can be closed a second time by its
    // button.
    ASSERT_TRUE(spinUntil([&] { return closed == 1; }, 2000));
    QTest::mouseClick(compact->header()->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return closed == 2; }, 2000));
    EXPECT_EQ(compact->header()->closeButton()->accessibleName(), "Close (Esc)");
}

TEST_F(DetailViewTest, AProvidersLongExchangeNameKeepsThePageInsideItsPanelInEveryLanguage) {
    makeStore();
    // The venue as Finnhub's profile names it.
    const QString exchange = QStringLiteral("NEW YORK STOCK EXCHANGE, INC.");
    // Entered before any page opens, so that the header finds the long name when it builds its
    // line.
    SymbolInfo::remember("IBM", SymbolInfo::Entry{"USD", "International Business Machines Corp", "EQUITY", exchange});
    realtime("IBM.US", 185.2, 183.9);
    intraday("IBM.US", {184.1, 184.8, 185.2}, 183.9);
    for (const Languages::Language& language : Languages::languages()) {
        Languages::setLang(language.code);
        auto view = std::make_unique<DetailView>(*store, DetailRef{"IBM", "International Business Machines Corp"},
                                                 false, false, [] {});
        // Direction and width are set before the page shows, so right-to-left languages are laid
        // out mirrored from the start.
        view->setLayoutDirection(Languages::rightToLeft(language.code) ? Qt::RightToLeft : Qt::LeftToRight);
        view->resize(460, 900);
        view->show();
        ASSERT_TRUE(settled(*view)) << language.code.toStdString();
        QApplication::processEvents();
        ASSERT_TRUE(view->header()->metaLabel()->text().contains(exchange));
        // The line wraps instead: every part of the page lies across inside it.
        for (const QWidget* w : view->column()->findChildren<QWidget*>()) {
            // Hidden parts are skipped, since their place says nothing about what the user sees.
            if (!w->isVisibleTo(view.get())) continue;
            const QRect r(w->mapTo(view.get(), QPoint(0, 0)), w->size());
            // QRect::right() is the last column inside the rectangle, so a part filling a page 460
            // wide ends at 459 and still passes.
            EXPECT_TRUE(r.left() >= 0 && r.right() < view->width())
                << language.code.toStdString() << ": " << w->metaObject()->className() << " "
                << w->objectName().toStdString() << " at " << r.left() << ".." << r.right();
        }
        // Higher than a single line means that the text was wrapped and not cut off or squeezed.
        EXPECT_GT(view->header()->metaLabel()->height(), view->header()->metaLabel()->fontMetrics().lineSpacing());
        const QRect close(view->header()->closeButton()->mapTo(view.get(), QPoint(0, 0)),
                          view->header()->closeButton()->size());
        EXPECT_TRUE(view->rect().contains(close)) << language.code.toStdString();
    }
    Languages::setLang(QStringLiteral("en"));
}
