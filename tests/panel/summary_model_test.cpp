#include <gtest/gtest.h>

#include "panel/core/summary_model.h"
#include "priced_fake.h"
#include "priced_store.h"

namespace {
const QString kDash = QStringLiteral("\u2013");

class SummaryModelTest : public PricedStoreTest {};
}  // namespace

TEST_F(SummaryModelTest, FiguresOfEachMetric) {
    add(held("H", 1), priced(1012.5, 1000));
    EXPECT_EQ(Summary::valueText(*store), "$1,012.50");
    EXPECT_EQ(Summary::depotMetric(*store, 0), (Summary::Figure{"+1.25%", 12.5}));
    EXPECT_EQ(Summary::depotMetric(*store, 1), (Summary::Figure{"+$12.50", 12.5}));
    // No buy price anywhere: nothing since purchase.
    EXPECT_EQ(Summary::depotMetric(*store, 2), (Summary::Figure{kDash, std::nullopt}));
    EXPECT_EQ(Summary::depotMetric(*store, 3), (Summary::Figure{kDash, std::nullopt}));
    EXPECT_FALSE(Summary::dividendsText(*store));

    store->setPosition(DetailRef{"H", "H"}, "main", Position{1, 1100});
    EXPECT_EQ(Summary::depotMetric(*store, 2), (Summary::Figure{"-7.95%", -87.5}));
    EXPECT_EQ(Summary::depotMetric(*store, 3), (Summary::Figure{"-$87.50", -87.5}));

    Languages::setLang("de");
    EXPECT_EQ(Summary::depotMetric(*store, 0).text, "+1,25 %");
    Languages::setLang("en");

    // Everything gained today: no base to measure against.
    store->setQuote("H", priced(10, 0));
    EXPECT_EQ(Summary::depotMetric(*store, 0), (Summary::Figure{kDash, std::nullopt}));
    EXPECT_EQ(Summary::depotMetric(*store, 1).text, "+$10.00");

    EXPECT_EQ(Summary::metricName(0, "EUR"), "Today %");
    EXPECT_EQ(Summary::metricName(3, "GBP"), "Since purchase GBP");
}

// A holding saved before figures had bounds may sum to infinity: the card
// shows dashes in no colour, never "∞" or a day change of 0 %.
TEST_F(SummaryModelTest, HoldingsSavedWithAbsurdFiguresShowDashes) {
    add(held("H", 1e308, 100.0), priced(120, 121));
    EXPECT_EQ(Summary::valueText(*store), kDash);
    EXPECT_EQ(Summary::depotMetric(*store, 0), (Summary::Figure{kDash, std::nullopt}));
    EXPECT_EQ(Summary::depotMetric(*store, 2), (Summary::Figure{kDash, std::nullopt}));
    EXPECT_EQ(Summary::depotMetric(*store, 3), (Summary::Figure{kDash, std::nullopt}));
    store->setQuote("H", priced(120, 119e306));
    EXPECT_EQ(Summary::depotMetric(*store, 1), (Summary::Figure{kDash, std::nullopt}));
}

TEST_F(SummaryModelTest, AMinorUnitDisplayCurrency) {
    add(held("VOD.L", 100), priced(251, 201, "GBp"));
    store->setDisplayCurrency("GBp");
    EXPECT_EQ(Summary::valueText(*store), "25,100.00 GBp");
    EXPECT_EQ(Summary::depotMetric(*store, 1).text, "+5,000.00 GBp");
    store->setDisplayCurrency("USD");
    // 251 pence at 0.8 pounds and 1.25 dollars per euro.
    EXPECT_EQ(Summary::valueText(*store), "$392.19");
}

TEST_F(SummaryModelTest, RenameAndDeleteAddressOnePortfolio) {
    store->renamePortfolio("main", "Main");
    store->setActivePortfolio("all");
    ASSERT_EQ(store->portfolios().size(), 1);
    EXPECT_EQ(Summary::menuLabel(*store), "Main");
    EXPECT_EQ(Summary::deleteTarget(*store)->name, "Main");

    EXPECT_FALSE(Summary::finishRename(*store, " \t "));
    EXPECT_EQ(store->portfolios()[0].name, "Main");
    EXPECT_TRUE(Summary::finishRename(*store, "  Depot \t"));
    EXPECT_EQ(store->portfolios()[0].name, "Depot");

    store->addPortfolio("Second");
    store->setActivePortfolio("all");
    EXPECT_EQ(Summary::menuLabel(*store), "All portfolios");
    EXPECT_FALSE(Summary::deleteTarget(*store));
    EXPECT_EQ(Summary::renamePlaceholder(*store), "Trade Republic");
    EXPECT_FALSE(Summary::finishRename(*store, "X"));
    EXPECT_EQ(Summary::choices(*store).size(), 3);

    // Deleting the active one of two leaves "all" with one portfolio, which
    // the card then addresses.
    store->setActivePortfolio(store->portfolios()[1].id);
    Summary::deleteTargetPortfolio(*store);
    EXPECT_EQ(store->activePortfolio(), "all");
    EXPECT_EQ(Summary::menuLabel(*store), "Depot");
    EXPECT_EQ(Summary::deleteTarget(*store)->name, "Depot");

    // The last one stays, without its positions.
    add(held("H", 3), priced(1, 1));
    Summary::deleteTargetPortfolio(*store);
    EXPECT_EQ(store->portfolios().size(), 1);
    EXPECT_TRUE(store->holdings().isEmpty());
}

namespace {
class SummaryNote : public PricedFakeTest {};
}  // namespace

TEST_F(SummaryNote, TheFiguresAreIncompleteUntilEveryCountedHoldingsDividendsAreAnswered) {
    const QString pending = "Incomplete: some holdings' dividends are not loaded yet";
    add(held("AAPL", 10), priced(200, 198));
    add(held("MSFT", 5), priced(400, 390));
    add(fav("FAV"), priced(10, 9));  // not held: nothing to wait for
    EXPECT_EQ(Summary::incompleteText(store), pending);
    EXPECT_FALSE(Summary::dividendsText(store));

    Dividend paying;
    paying.rate = 1.0;
    store.setDividends({{"AAPL", paying}});
    EXPECT_EQ(Summary::dividendsText(store), QString::fromUtf8("Dividends p.a. \u2248 $10.00"));
    EXPECT_EQ(Summary::incompleteText(store), pending);

    // No dividends to give is an answer too.
    store.setDividends({{"AAPL", paying}, {"MSFT", Dividend{}}});
    EXPECT_EQ(Summary::incompleteText(store), std::nullopt);

    // A hidden holding and one left out for want of a rate are not in the
    // figure: their dividends are not waited for.
    add(held("HID", 1), priced(1, 1));
    store.setHidden({"HID"});
    add(held("VOLV-B.ST", 1), priced(100, 100, "SEK"));
    EXPECT_EQ(Summary::incompleteText(store), "Incomplete: no exchange rate for SEK");

    add(held("NEW", 1), priced(5, 5));
    EXPECT_EQ(Summary::incompleteText(store), "Incomplete: no exchange rate for SEK\n" + pending);
    Languages::setLang("de");
    EXPECT_EQ(Summary::incompleteText(store),
              QString::fromUtf8("Unvollständig: kein Wechselkurs für SEK\nUnvollständig: Dividenden einiger Positionen "
                                "noch nicht geladen"));
}
