/*
 * Tests the panel's search from the typed key to the change in the store. SearchAreaTest sends
 * mouse and key events to a shown ContentView over a Store whose sources are fakes, and reads the
 * outcome from the search area, the view's state and the store. The SearchModel and
 * SearchResultsModel tests check the rules beneath without a view: what a kind filter keeps, when
 * a failure is told, and when rows are replaced or merely repainted. Searches end asynchronously,
 * so rows and messages are read after store->searching() has turned false.
 */
#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "panel/content_view.h"
#include "panel/core/search_model.h"
#include "panel/core/search_results_model.h"
#include "failing_search.h"
#include "panel/result_view.h"
#include "panel/search_area.h"
#include "panel_fixture.h"
#include "panel_shots.h"
#include "text/translation.h"
#include "store/store.h"
#include "ui/tones.h"

namespace {
// A shown panel over a settled store, with two hits for "apple" and a quote for AAPL alone. The
// view works on a reference to the store, so it is declared after it and destroyed first.
class SearchAreaTest : public PanelTest {
protected:
    void SetUp() override {
        // Comes before makeStore, as the store is built over the preferences as they stand at that
        // moment.
        emptyBar();
        env.eodhd.search("apple", {{"AAPL", "Apple Inc", "EQUITY", "US"}, {"APC", "Apple Hospitality", "EQUITY", "US"}});
        env.eodhd.quote("AAPL", 190, 188);
        store = makeStore();
        view = std::make_unique<ContentView>(*store);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    void TearDown() override { view->cancelSearch(); }

    SearchArea* area() const { return view->searchArea(); }
    // An item view takes its mouse events on the viewport, and visualRect answers in the
    // viewport's coordinates, so clicks are aimed there and not at the view itself.
    QWidget* list() const { return area()->resultView()->viewport(); }
    // A click on a result's button.
    void clickButton(const QString& symbol) {
        // A missing row ends this helper with a recorded failure but not the calling test, which
        // goes on with its next line.
        ASSERT_TRUE(area()->row(symbol).isValid());
        QTest::mouseClick(list(), Qt::LeftButton, {}, area()->resultView()->buttonRect(area()->row(symbol)).center());
    }

    // Suits queries that have hits: it also waits for results to arrive, so a text that finds
    // nothing would run into the timeout and fail. Tests of empty answers wait for the end of the
    // search by themselves.
    void type(const QString& text) {
        QTest::keyClicks(view->searchField()->edit(), text);
        ASSERT_TRUE(spinUntil([&] { return !store->searching() && !store->results().isEmpty(); }));
        drain(20);
    }

    std::unique_ptr<Store> store;
    std::unique_ptr<ContentView> view;
};
}  // namespace

TEST_F(SearchAreaTest, TypingShowsTheResultsAndTheStarAddsAFavorite) {
    type("apple");
    EXPECT_TRUE(view->searchArea()->isVisible());
    EXPECT_FALSE(view->searchArea()->header()->isVisible());  // favorites search has no header
    ASSERT_EQ(view->searchArea()->rows().size(), 2);
    ASSERT_TRUE(area()->row("AAPL").isValid());
    EXPECT_EQ(area()->addButton("AAPL").tip, "Add to favorites");
    EXPECT_EQ(area()->addButton("AAPL").icon, "star-outline");
    savePanelShot(view.get(), "search-results");

    clickButton("AAPL");
    EXPECT_TRUE(store->isFavorite("AAPL"));
    EXPECT_EQ(area()->addButton("AAPL").icon, "star-fill");
    EXPECT_EQ(area()->addButton("AAPL").tip, "Remove from favorites");
    // The favorite is there as soon as the click returns, but its price has to be fetched from the
    // fake first, hence the wait.
    ASSERT_TRUE(spinUntil([&] { return store->quotes().contains("AAPL"); }));
    EXPECT_EQ(store->quotes().value("AAPL").price, 190);

    // A second click drops the favorite again (no position).
    clickButton("AAPL");
    EXPECT_FALSE(store->isFavorite("AAPL"));
    EXPECT_TRUE(store->items().isEmpty());
}

// What the field can undo belongs to one opening of the panel: searches
// typed and deleted day after day must not pile up behind it.
TEST_F(SearchAreaTest, ThePanelClosedLeavesTheFieldNothingToUndo) {
    QLineEdit* field = view->searchField()->edit();
    type(QStringLiteral("apple"));
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    // Proves that typing and deleting left something to undo; without this the check after
    // reopening would pass on a field that never had a history.
    ASSERT_TRUE(field->isUndoAvailable());
    view->hide();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_FALSE(field->isUndoAvailable());
    EXPECT_TRUE(field->text().isEmpty());
}

TEST_F(SearchAreaTest, AClickOnARowOpensItsDetail) {
    type("apple");
    const QModelIndex row = area()->row("APC");
    // Aims near the row's top left corner, away from the button, since a click on the button would
    // run its action and not open the detail.
    QTest::mouseClick(list(), Qt::LeftButton, {}, area()->resultView()->visualRect(row).topLeft() + QPoint(20, 10));
    EXPECT_EQ(view->state().openSymbol(), "APC");
    EXPECT_EQ(view->size(), QSize(841, 620));
}

TEST_F(SearchAreaTest, PortfolioSearchOffersFavoritesAndOpensThePositionEditor) {
    // The favorite has to exist before the search opens: with nothing typed, it is what the
    // portfolio search offers as a suggestion.
    store->update(Item{"MSFT", "Microsoft", true, false, {}});
    view->state().setTab(Tab::portfolio);
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    EXPECT_EQ(view->state().target(), SearchTarget::portfolio);
    EXPECT_TRUE(view->searchArea()->header()->isVisible());
    EXPECT_EQ(view->searchArea()->title()->text(), "Add to portfolio");
    EXPECT_EQ(view->searchField()->edit()->placeholderText(), "Search a value for your portfolio");
    QWidget* suggestion = view->searchArea()->suggestions()->findChild<QWidget*>("suggestion:MSFT");
    ASSERT_TRUE(suggestion);
    EXPECT_TRUE(view->searchArea()->suggestions()->findChild<QWidget*>("importHint"));
    savePanelShot(view.get(), "search-portfolio-suggestions");
    QTest::mouseClick(suggestion, Qt::LeftButton, {}, QPoint(10, 10));
    // The name in the reference comes from the stored item here, and from the search hit in the
    // same check for AAPL below.
    EXPECT_EQ(view->state().side(), SidePanel::detail({"MSFT", "Microsoft"}, true));

    // A result's plus opens the editor too.
    type("apple");
    EXPECT_EQ(area()->addButton("AAPL").tip, "Add a position");
    clickButton("AAPL");
    EXPECT_EQ(view->state().side(), SidePanel::detail({"AAPL", "Apple Inc"}, true));

    // A holding shows the briefcase.
    store->setPosition(DetailRef{"AAPL", "Apple Inc"}, "main", Position{3, std::nullopt});
    // A position without a buy price already counts as a holding, and the button follows the store
    // without a new search.
    EXPECT_EQ(area()->addButton("AAPL").icon, "briefcase-fill");
    EXPECT_EQ(area()->addButton("AAPL").tip, "Edit position");
}

TEST_F(SearchAreaTest, BarSearchKeepsTheQueryAndFiltersByKind) {
    type("apple");
    view->startSearch(SearchTarget::indexBar);
    EXPECT_EQ(view->state().query(), "apple");
    // Read without waiting: the hits found for the favorites serve the bar as well, and just the
    // meaning of their buttons changes.
    EXPECT_EQ(view->searchArea()->rows().size(), 2);
    EXPECT_EQ(area()->addButton("AAPL").tip, "Add to bar");
    clickButton("AAPL");
    EXPECT_TRUE(store->inBar("AAPL"));
    EXPECT_EQ(area()->addButton("AAPL").icon, "check-circle-fill");
    clickButton("AAPL");
    EXPECT_FALSE(store->inBar("AAPL"));

    // Commodities keep only futures, which no source delivers.
    view->state().setBarFilter(BarKind::commodity);
    // Both hits are of type EQUITY, so the filter hides them although the store still holds them;
    // the message goes by the filtered rows, not by what was found.
    EXPECT_EQ(view->searchArea()->title()->text(), "Add to bar · Commodities");
    EXPECT_TRUE(view->searchArea()->rows().isEmpty());
    EXPECT_TRUE(view->searchArea()->noResults()->isVisible());
}

TEST_F(SearchAreaTest, EmptyBarSearchOffersThePopularChips) {
    view->startSearch(SearchTarget::indexBar);
    // The chips are asked for again at each step and not kept in a variable, because they are
    // built anew when the search changes and an old pointer would be left dangling.
    ASSERT_TRUE(view->searchArea()->popularChips());
    EXPECT_EQ(view->searchArea()->popularChips()->items().size(), 34);
    view->state().setBarFilter(BarKind::fx);
    ASSERT_TRUE(view->searchArea()->popularChips());
    EXPECT_EQ(view->searchArea()->popularChips()->items().size(), 6);
    QTest::mouseClick(view->searchArea()->popularChips()->chip("EURUSD=X"), Qt::LeftButton);
    EXPECT_TRUE(store->inBar("EURUSD=X"));
    savePanelShot(view.get(), "search-bar-chips");
    QTest::mouseClick(view->searchArea()->popularChips()->chip("EURUSD=X"), Qt::LeftButton);
    EXPECT_FALSE(store->inBar("EURUSD=X"));
}

TEST_F(SearchAreaTest, TypingGoesOnIntoTheFieldAfterAPopularChip) {
    // A widget has the focus only while its window is active, so the focus checks below depend on
    // this.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->startSearch(SearchTarget::indexBar);
    ASSERT_TRUE(view->searchField()->edit()->hasFocus());
    QTest::mouseClick(view->searchArea()->popularChips()->chip("GC=F"), Qt::LeftButton);
    EXPECT_TRUE(store->inBar("GC=F"));
    drain(20);  // the chips are built anew
    // The keys go to whichever widget holds the focus now. Sent straight to the field, they would
    // arrive even if the click on the chip had taken the focus away.
    QWidget* keys = QApplication::focusWidget();
    ASSERT_NE(keys, nullptr);
    QTest::keyClicks(keys, "gold");
    EXPECT_EQ(view->state().query(), "gold");
}

TEST_F(SearchAreaTest, NoResultsWaitsForTheSearchToEnd) {
    // Typed directly and not through type(), which would wait for hits that never come for this
    // text.
    QTest::keyClicks(view->searchField()->edit(), "zz");
    // Checked before any waiting, while the search is still under way: the spinner has to show and
    // the message has to hold back.
    EXPECT_TRUE(store->searching());
    EXPECT_TRUE(view->searchField()->spinner()->isVisible());
    EXPECT_FALSE(view->searchArea()->noResults()->isVisible());
    ASSERT_TRUE(spinUntil([&] { return !store->searching(); }));
    EXPECT_TRUE(view->searchArea()->noResults()->isVisible());
    EXPECT_FALSE(view->searchField()->spinner()->isVisible());
    // The clear button leaves the search.
    QTest::mouseClick(view->searchField()->clearButton(), Qt::LeftButton);
    EXPECT_FALSE(view->state().searchMode());
    EXPECT_TRUE(view->tabContent()->isVisible());
}

// Joins the symbols that pass the filter, so a result reads as a list of types: "ADEF" means that
// the index kind keeps EQUITY, ETF, INDEX and MUTUALFUND. None of the six types is a future, so
// commodities keep nothing.
TEST(SearchModel, KindFilterKeepsTheTypesOfEachKind) {
    const QList<SearchResult> hits{{"A", "a", "EQUITY", ""},        {"B", "b", "CURRENCY", ""},
                                   {"C", "c", "CRYPTOCURRENCY", ""}, {"D", "d", "ETF", ""},
                                   {"E", "e", "INDEX", ""},          {"F", "f", "MUTUALFUND", ""}};
    const auto symbols = [&](SearchTarget target, std::optional<BarKind> k) {
        QStringList out;
        for (const SearchResult& r : SearchModel::filtered(hits, target, k)) out << r.symbol;
        return out.join("");
    };
    EXPECT_EQ(symbols(SearchTarget::indexBar, BarKind::index), "ADEF");
    EXPECT_EQ(symbols(SearchTarget::indexBar, BarKind::fx), "B");
    EXPECT_EQ(symbols(SearchTarget::indexBar, BarKind::crypto), "C");
    EXPECT_EQ(symbols(SearchTarget::indexBar, BarKind::commodity), "");
    EXPECT_EQ(symbols(SearchTarget::indexBar, std::nullopt), "ABCDEF");
    EXPECT_EQ(symbols(SearchTarget::favorites, BarKind::fx), "ABCDEF");  // only bar searches filter
    // An empty exchange still leaves its separator at the end of the subtitle.
    EXPECT_EQ(SearchModel::subtitle({"X", "x", "EQUITY", ""}), "X · EQUITY · ");
}

// An empty text means that nothing takes the list's place. Rows on show, a running search or an
// empty field each silence the message, even where an earlier search failed; after that, failed
// decides between the two texts.
TEST(SearchModel, WhatShowsInPlaceOfTheList) {
    const struct {
        bool typed;
        qsizetype shown;
        bool searching, failed;
        const char* text;
    } cases[] = {
        {true, 0, false, false, "No results"},
        {true, 0, false, true, kSearchFailed},
        {true, 0, true, true, ""},    // a newer search runs
        {true, 2, false, false, ""},  // rows show
        {false, 0, false, true, ""},  // nothing typed: the suggestions
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchModel::emptyText(c.typed, c.shown, c.searching, c.failed), c.text)
            << c.typed << c.shown << c.searching << c.failed;
}

// A source that failed beside the others' hits fails what the list keeps
// only where it could have found a type the kind filter keeps.
TEST(SearchModel, AFailedSourceFailsTheKindsItCouldHaveFound) {
    // The types a failed source could have delivered. They matter where they overlap with what the
    // filter keeps: the index kind keeps EQUITY, so missing shares fail it, while the currency
    // kind shares no type with them and stays unharmed.
    const QSet<QString> coins{"CRYPTOCURRENCY"};
    const QSet<QString> shares{"EQUITY", "ETF", "MUTUALFUND"};
    const struct {
        // A general failure counts by itself, whatever the filter and even with no types listed as
        // unsearched, as the second case shows.
        bool failed;
        QSet<QString> unsearched;
        SearchTarget target;
        std::optional<BarKind> filter;
        bool result;
    } cases[] = {
        {false, {}, SearchTarget::indexBar, BarKind::crypto, false},
        {true, {}, SearchTarget::indexBar, BarKind::crypto, true},
        {false, coins, SearchTarget::indexBar, BarKind::crypto, true},
        {false, coins, SearchTarget::indexBar, BarKind::index, false},
        {false, shares, SearchTarget::indexBar, BarKind::index, true},
        {false, shares, SearchTarget::indexBar, BarKind::fx, false},
        {false, coins, SearchTarget::indexBar, std::nullopt, true},
        {false, coins, SearchTarget::favorites, BarKind::index, true},  // only bar searches filter
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchModel::failedFor(c.failed, c.unsearched, c.target, c.filter), c.result)
            << c.failed << " " << c.unsearched.values().join(",").toStdString() << " " << int(c.target) << " "
            << (c.filter ? int(*c.filter) : -1);
}

// A search that a source could not answer, with no hits from the others,
// says so; one that every source answered and that found nothing says "No
// results"; a source that answered beside failing ones shows its hits.
TEST_F(SearchAreaTest, ASearchNoSourceAnsweredSaysSo) {
    // The query is emptied first so that "amazon" typed again and again is a change each time and
    // starts a new search. It waits for the end of the search alone, as most of these searches
    // leave no rows to wait for.
    const auto search = [&](const char* text) {
        view->state().setQuery(QString());
        view->state().setQuery(QString::fromLatin1(text));
        ASSERT_TRUE(spinUntil([&] { return !store->searching(); }));
        drain(20);
    };
    // A hidden label counts as an empty text, so one comparison covers both whether the message
    // shows and what it says; wording left over in a hidden label does not matter.
    const auto shown = [&] { return area()->noResults()->isVisible() ? area()->noResults()->text() : QString(); };
    for (const SearchFailure& way : kSearchFailures) {
        SCOPED_TRACE(way.name);
        env.eodhd.failAll(way.status, way.body, way.type);
        search("amazon");
        EXPECT_EQ(shown(), kSearchFailed);
        EXPECT_TRUE(area()->rows().isEmpty());
    }
    // Lifts the failure: the same word that failed a moment ago now finds nothing, and "apple" has
    // its hits again.
    env.eodhd.failAll(0, "");
    search("amazon");
    EXPECT_EQ(shown(), "No results");
    search("apple");
    EXPECT_EQ(area()->rows(), (QStringList{"AAPL", "APC"}));
    EXPECT_EQ(shown(), "");

    // The same search that could say "No results" with a key must report a failure without one,
    // since the shares were not looked up.
    forgetTheKey();
    search("amazon");
    EXPECT_EQ(shown(), kSearchFailed);
    // The share sources failing beside CoinGecko's empty answer, without a
    // key or with Finnhub's: no "No results".
    KeylessSources keyless;
    for (const SharesDown& down : kSharesDown) {
        SCOPED_TRACE(down.name);
        keyless.fail(down);
        search("amazon");
        EXPECT_EQ(shown(), kSearchFailed);
        EXPECT_TRUE(area()->rows().isEmpty());
    }
    // CoinGecko's hit shows where the share sources fail.
    keyless.fail(kSharesDown[3], true);
    search("amazon");
    EXPECT_EQ(area()->rows(), QStringList{"AMZT-USD"});
    EXPECT_EQ(shown(), "");
    // Now the sources answer and find nothing, which clears both the failure and the coin of the
    // search before.
    keyless.answer(false);
    search("amazon");
    EXPECT_EQ(shown(), "No results");
}

// A bar search with a kind chip says "No results" only where every source
// that could have found that kind answered; where one failed, the search
// says it could not be made, also when the chip hides what the others found.
TEST_F(SearchAreaTest, AKindChipSaysNoResultsOnlyWhereEverySourceOfItsKindAnswered) {
    KeylessSources keyless;
    // AMZN is the hit that remains when CoinGecko is down. The Indices chip lets it through and
    // the Crypto chip hides it, which is what the cases below tell apart.
    keyless.finnhub.search(
        "amaz",
        QJsonArray{QJsonObject{{"symbol", "AMZN"}, {"description", "AMAZON.COM INC"}, {"type", "Common Stock"}}});
    view->state().startSearch(SearchTarget::indexBar);
    const auto shown = [&] { return area()->noResults()->isVisible() ? area()->noResults()->text() : QString(); };
    // Named values for the coinsDown column, so that a case reads as the side that fails.
    const bool coins = true, shares = false;
    const struct {
        const char* name;
        bool coinsDown;  // else OpenFIGI and Finnhub refuse and CoinGecko finds a coin
        std::optional<BarKind> chip;
        QStringList rows;
        const char* text;
    } cases[] = {
        {"CoinGecko down, Crypto", coins, BarKind::crypto, {}, kSearchFailed},
        {"shares down, Indices", shares, BarKind::index, {}, kSearchFailed},
        {"CoinGecko down, Indices", coins, BarKind::index, {"AMZN"}, ""},
        {"CoinGecko down, all kinds", coins, std::nullopt, {"AMZN"}, ""},
        {"shares down, Crypto", shares, BarKind::crypto, {"AMZT-USD"}, ""},
        // No source that failed finds currencies, and none finds futures.
        {"CoinGecko down, Currencies", coins, BarKind::fx, {}, "No results"},
        {"shares down, Commodities", shares, BarKind::commodity, {}, "No results"},
    };
    // For "CoinGecko down, Crypto", Finnhub still finds AMZN but the chip hides it, and the source
    // that knows coins did not answer: no rows, and the failure is told. With the Indices chip the
    // same answers show AMZN and no message, because a row is on show.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.coinsDown)
            keyless.coinsDown();
        else
            keyless.fail(kSharesDown[3], true);
        // The chip is set before the query, so that rows and message are judged for this case's
        // kind when the search ends.
        view->state().setBarFilter(c.chip);
        view->state().setQuery(QString());
        view->state().setQuery("amaz");
        ASSERT_TRUE(spinUntil([&] { return !store->searching(); }));
        drain(20);
        EXPECT_EQ(area()->rows(), c.rows);
        EXPECT_EQ(shown(), c.text);
        if (QString(c.text) == kSearchFailed)
            savePanelShot(view.get(), QStringLiteral("search-chip-failed-%1").arg(c.name));
    }
    // Every source answering with nothing of the kind: "No results".
    keyless.answer(true);
    view->state().setBarFilter(BarKind::fx);
    view->state().setQuery(QString());
    view->state().setQuery("amaz");
    ASSERT_TRUE(spinUntil([&] { return !store->searching(); }));
    drain(20);
    EXPECT_EQ(shown(), "No results");
}

// The failure, the longest text that takes the list's place, wraps within
// the compact panel in the longest languages, light and dark.
TEST_F(SearchAreaTest, TheSearchFailureWrapsWithinThePanel) {
    env.eodhd.failAll(502, kSearchFailures[0].body, "text/html");
    // Made compact before the search, so the message is laid out from the start in the narrow
    // width that forces it to wrap.
    view->resize(PanelSize::compact);
    view->state().setQuery("amazon");
    ASSERT_TRUE(spinUntil([&] { return !store->searching(); }));
    // The same label is kept through the loop: it has to take up a new language while it shows,
    // without another search.
    ToneLabel* text = area()->noResults();
    for (const char* language : {"en", "fr", "ru", "uk", "de"}) {
        SCOPED_TRACE(language);
        store->setLanguage(QString::fromLatin1(language));
        // Delivers the language change to the widgets that have it pending, so the label has its
        // new text before the layout is given time to follow.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        drain(20);
        ASSERT_TRUE(text->isVisible());
        EXPECT_EQ(text->text(), t(QString::fromLatin1(kSearchFailed)));
        // The comparison with t() would also hold if a translation were missing and the English
        // came back, so the other languages must differ from the source text as well.
        if (QLatin1String(language) != QLatin1String("en")) {
            EXPECT_NE(text->text(), kSearchFailed);
        }
        // Whole: as wide as the area at most, as tall as its lines need.
        const QRect inArea(text->mapTo(area(), QPoint()), text->size());
        EXPECT_TRUE(area()->rect().contains(inArea)) << inArea.x() << "," << inArea.width();
        EXPECT_LE(area()->width(), PanelSize::mainWidth);
        EXPECT_GE(text->height(), text->heightForWidth(text->width()));
        // A single line is about one font height tall, so a needed height of more than two shows
        // that the text runs over several lines.
        EXPECT_GT(text->heightForWidth(text->width()), 2 * text->fontMetrics().height());  // wrapped, not cut
        for (const bool dark : {false, true}) {
            Appearance_ look(dark);
            drain(20);
            savePanelShot(view.get(), QStringLiteral("search-failed-%1-%2").arg(language, dark ? "dark" : "light"));
        }
    }
    store->setLanguage("en");
}

TEST_F(SearchAreaTest, PortfolioTitleNamesTheActivePortfolioOnlyAmongSeveral) {
    EXPECT_EQ(SearchModel::modeTitle(*store, SearchTarget::portfolio, std::nullopt), "Add to portfolio");
    // A new portfolio becomes the active one at once, which is why the title names it without a
    // call to setActivePortfolio. "all" stands for no single portfolio, so the name goes again
    // although there are now several.
    store->addPortfolio("Depot");
    EXPECT_EQ(SearchModel::modeTitle(*store, SearchTarget::portfolio, std::nullopt), "Add to portfolio · Depot");
    store->setActivePortfolio("all");
    EXPECT_EQ(SearchModel::modeTitle(*store, SearchTarget::portfolio, std::nullopt), "Add to portfolio");
}

// The tester watches the model through the whole test and aborts it when signals, indexes and row
// counts do not agree. The two spies tell a full reset, which would cost a view its current row,
// from a change to single rows.
TEST(SearchResultsModel, PassesTheTesterAndKeepsRowsWhenOnlyTheMarksChange) {
    SearchResultsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    const QList<SearchResult> hits{{"AAPL", "Apple Inc", "EQUITY", "US"}, {"APC", "Apple Hospitality", "EQUITY", "US"}};

    // The last argument holds the symbols whose mark is on: APC is row 1, so row 0 starts without
    // a mark.
    model.setResults(hits, SearchTarget::favorites, {"APC"});
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_FALSE(model.index(0).data(SearchResultsModel::OnRole).toBool());
    EXPECT_TRUE(model.index(1).data(SearchResultsModel::OnRole).toBool());
    EXPECT_EQ(model.button(1).icon, "star-fill");
    EXPECT_EQ(resets.size(), 1);

    // The same hits again: only the row whose mark moved changes.
    model.setResults(hits, SearchTarget::favorites, {"AAPL", "APC"});
    EXPECT_EQ(resets.size(), 1);
    ASSERT_EQ(changes.size(), 1);
    // AAPL went from off to on while APC stayed on, so the one signal names row 0.
    EXPECT_EQ(changes[0][0].value<QModelIndex>().row(), 0);
    // The same marks once more change nothing and must send no signal.
    model.setOn({"AAPL", "APC"});
    EXPECT_EQ(changes.size(), 1);

    // Another target or other hits are other rows.
    model.setResults(hits, SearchTarget::indexBar, {});
    // The hits are the same, but another target gives the rows other buttons, so they are replaced
    // as a whole.
    EXPECT_EQ(resets.size(), 2);
    EXPECT_EQ(model.button(0).icon, "plus-circle");
    model.setResults({}, SearchTarget::indexBar, {});
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.indexOf("AAPL"), -1);
}

TEST_F(SearchAreaTest, ArrowKeysWalkTheResultsReturnOpensAndSpaceRunsTheButton) {
    type("apple");
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    ResultView* results = area()->resultView();
    // Entering by the Tab key makes the first row current, so the arrows have a place to start
    // from.
    results->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(results->currentIndex().row(), 0);
    QTest::keyClick(results, Qt::Key_Down);
    EXPECT_EQ(results->currentIndex().row(), 1);
    savePanelShot(view.get(), "search-results-keyboard");
    QTest::keyClick(results, Qt::Key_Return);
    EXPECT_EQ(view->state().openSymbol(), "APC");
    // The keys are sent to the list directly, so they work on it even with the detail open. Up
    // returns to row 0, which is why Space marks AAPL and not APC.
    QTest::keyClick(results, Qt::Key_Up);
    QTest::keyClick(results, Qt::Key_Space);
    EXPECT_TRUE(store->isFavorite("AAPL"));
    EXPECT_EQ(area()->addButton("AAPL").icon, "star-fill");
    // Key_Enter is the one on the number pad and has to open a row just as Return does.
    QTest::keyClick(results, Qt::Key_Enter);
    EXPECT_EQ(view->state().openSymbol(), "AAPL");
}

TEST_F(SearchAreaTest, EachResultIsNamedWithWhatItShowsAndItsButton) {
    type("apple");
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(area()->resultView());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->childCount(), 2);
    // The name joins the listing's name and the subtitle with a comma; the description is the tip
    // of the row's button, so a screen reader also tells what the button would do.
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), "Apple Inc, AAPL · EQUITY · US");
    EXPECT_EQ(list->child(0)->text(QAccessible::Description), "Add to favorites");
    EXPECT_EQ(list->child(1)->role(), QAccessible::ListItem);
}

// Pictures of many results with long names, light and dark.
TEST_F(SearchAreaTest, Pictures) {
    QList<SearchResult> hits;
    // Fourteen hits with names too long for a row show how the list looks when the text has to be
    // cut and the rows are many.
    for (int i = 0; i < 14; ++i)
        hits.append({QStringLiteral("LONG%1.EXCHANGE").arg(i),
                     QStringLiteral("A listing with a very long name that cannot fit the row %1").arg(i), "EQUITY",
                     "XETRA"});
    env.eodhd.search("long", hits);
    type("long");
    // Marks one row after the search, so that the pictures hold a filled star among the outlined
    // ones.
    store->update(Item{"LONG1.EXCHANGE", "long", true, false, {}});
    for (const bool dark : {false, true}) {
        Appearance_ look(dark);
        drain(20);
        savePanelShot(view.get(), dark ? "search-many-dark" : "search-many-light");
    }
}

TEST_F(SearchAreaTest, EveryPlaceholderShowsWholeInTheCompactPanel) {
    // Where the field has too little room the placeholder gets smaller; the
    // English ones always fit, in light and in dark.
    PromptEdit* edit = view->searchField()->edit();
    // Whole means that the text drawn equals the full placeholder, so nothing was cut from it, and
    // that it did not shrink below the smallest size allowed.
    const auto whole = [&] {
        drain(20);
        return edit->shownPrompt() == edit->placeholderText() && edit->promptPx() >= PromptEdit::promptFloorPx;
    };
    for (const bool dark : {false, true}) {
        Appearance_ look(dark);
        for (const SearchTarget target : {SearchTarget::favorites, SearchTarget::portfolio, SearchTarget::indexBar}) {
            // Favorites are the state without a special search, so they are reached by cancelling;
            // in the dark round this also leaves the bar search that the light round ended with.
            if (target == SearchTarget::favorites)
                view->cancelSearch();
            else
                view->startSearch(target);
            EXPECT_TRUE(whole()) << edit->shownPrompt().toStdString() << (dark ? " dark" : " light");
        }
        // The loop ends with the bar search, so this looks at its placeholder: it fits only by
        // being drawn smaller than the field's 13 pixels.
        EXPECT_LT(edit->promptPx(), 13);  // the bar's in a smaller size
        savePanelShot(view.get(), dark ? "search-bar-placeholder-dark" : "search-bar-placeholder-light");
    }
    // Typed text keeps the field's size.
    QTest::keyClicks(edit, "x");
    // Shrinking concerns the placeholder alone; the font for typed text must still be 13 pixels
    // although the prompt before it was smaller.
    EXPECT_EQ(edit->font().pixelSize(), 13);
}
