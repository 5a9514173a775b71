#include <QTimeZone>
#include <gtest/gtest.h>

#include "panel/core/listing_row.h"
#include "priced_fake.h"

namespace {
const QString kDash = QStringLiteral("\u2013");

class ListingRowTest : public PricedFakeTest {};
// Rows that need the refresh to have asked the sources.
class ListingRowStoreTest : public PricedStoreTest {};
}  // namespace

TEST_F(ListingRowTest, BadgeFiguresForEachMetricOnBothLists) {
    const Quote q = priced(105, 100);
    const Position bought{2, 100};
    struct Case {
        int metric;
        bool holding;
        std::optional<Position> position;
        QString text;
        std::optional<double> value;
        QString label;
    };
    const Case cases[] = {
        {0, false, std::nullopt, "+5.00%", 5, "Today"},
        {1, false, std::nullopt, "+$5.000", 5, "Today"},
        // Favorites know only today's figures: 2 reads as 0, 3 as 1.
        {2, false, std::nullopt, "+5.00%", 5, "Today"},
        {3, false, std::nullopt, "+$5.000", 5, "Today"},
        {1, true, bought, "+$10.00", 10, "Today"},
        {2, true, bought, "+5.00%", 10, "Since purchase"},
        {3, true, bought, "+$10.00", 10, "Since purchase"},
        {2, true, Position{2, std::nullopt}, kDash, std::nullopt, "Since purchase"},
        {3, true, Position{2, 0.0}, kDash, std::nullopt, "Since purchase"},
        {7, true, bought, "+5.00%", 5, "Today"},
    };
    for (const Case& c : cases) {
        const Row::Badge b = Row::badge(store, q, c.metric, c.holding, c.position);
        EXPECT_EQ(b.text, c.text) << c.metric << c.holding;
        EXPECT_EQ(b.value, c.value) << c.metric << c.holding;
        EXPECT_EQ(b.label, c.label) << c.metric << c.holding;
    }

    const Row::Badge loss = Row::badge(store, priced(90, 100), 2, true, bought);
    EXPECT_EQ(loss.text, "-10.00%");
    EXPECT_EQ(loss.value, -20);

    // A previous close of 0: no change in per cent, the colour from p - c.
    const Row::Badge fresh = Row::badge(store, priced(5, 0), 0, false, std::nullopt);
    EXPECT_EQ(fresh.text, "+0.00%");
    EXPECT_EQ(fresh.value, 5);

    Languages::setLang("de");
    EXPECT_EQ(Row::badge(store, q, 0, false, std::nullopt).text, "+5,00 %");
}

TEST_F(ListingRowTest, ClicksCycleTheSharedMetric) {
    EXPECT_EQ(Row::nextMetric(0, false), 1);
    EXPECT_EQ(Row::nextMetric(1, false), 0);
    EXPECT_EQ(Row::nextMetric(3, false), 0);
    EXPECT_EQ(Row::nextMetric(2, true), 3);
    EXPECT_EQ(Row::nextMetric(3, true), 0);
    EXPECT_EQ(Row::nextMetric(-4, true), 1);
}

TEST_F(ListingRowTest, ValuesInTheDisplayCurrencyOrTheQuotesOwn) {
    store.setDisplayCurrency("EUR");
    add(fav("VOD.L", "Vodafone"), priced(250, 240, "GBp"));
    // 250 pence at 0.8 pounds per euro.
    EXPECT_EQ(Row::listing(store, store.items()[0], false, 0, true).value, QString::fromUtf8("€3.125"));

    add(fav("X.XX", "Nowhere"), priced(12, 11, "XYZ"));
    const QString unconverted = Row::listing(store, store.items()[1], false, 0, true).value;
    EXPECT_TRUE(unconverted.contains("XYZ") && unconverted.contains("12.00")) << unconverted.toStdString();
}

TEST_F(ListingRowStoreTest, RowsForALiveAnEstimatedAMissingAndAPendingQuote) {
    Quote live = priced(105, 100, "USD", {101, 99, 104});
    live.time = QDateTime::fromSecsSinceEpoch(1709564400, QTimeZone::utc());  // days old: still shown
    Item pinned = held("AAPL", 2.5, 100);
    pinned.name = "Apple";
    pinned.pinned = true;
    add(pinned, live);
    store->addAlert(PriceAlert{QUuid::createUuid(), "AAPL", "Apple", PriceAlert::Kind::above, 200, true});

    const Row::Listing row = Row::listing(*store, store->items()[0], true, 0, true);
    EXPECT_TRUE(row.pinned);
    EXPECT_TRUE(row.alert);
    EXPECT_EQ(row.subtitle, QString::fromUtf8("2.500 sh. · AAPL"));
    EXPECT_EQ(row.right, Row::Right::value);
    EXPECT_EQ(row.value, "$262.50");
    ASSERT_TRUE(row.spark);
    EXPECT_EQ(row.spark->baseline, 100);
    EXPECT_TRUE(row.up);
    EXPECT_EQ(row.badgeTip, QString::fromUtf8("Today – Click to switch the value"));
    EXPECT_EQ(Row::listing(*store, held("AAPL", 10), true, 0, true).subtitle, QString::fromUtf8("10 sh. · AAPL"));
    EXPECT_EQ(Row::listing(*store, store->items()[0], false, 0, true).subtitle, "AAPL");

    // Two closes are no line; a fall is drawn as one.
    store->setQuote("AAPL", priced(95, 100, "USD", {101, 99}));
    EXPECT_FALSE(Row::listing(*store, store->items()[0], false, 0, true).spark);
    store->setQuote("AAPL", priced(95, 100, "USD", {101, 99, 96}));
    EXPECT_FALSE(Row::listing(*store, store->items()[0], false, 0, true).up);

    Quote estimated = priced(20, 20);
    estimated.estimated = true;
    add(fav("PRIV"), estimated);
    const Row::Listing guess = Row::listing(*store, store->items()[1], false, 0, true);
    EXPECT_EQ(guess.subtitle, QString::fromUtf8("PRIV · ≈ estimated"));
    EXPECT_EQ(guess.subtitleTip, "Price entered by you, no live quote.");
    EXPECT_TRUE(guess.estimated);

    add(fav("PENDING"), std::nullopt);
    EXPECT_EQ(Row::listing(*store, store->items()[2], false, 0, true).right, Row::Right::loading);

    // The refresh finds nothing for it.
    ASSERT_TRUE(spinUntil([&] { return !store->loading(); }));
    awaitTask(store->refresh());
    const Row::Listing none = Row::listing(*store, store->items()[2], false, 0, true);
    ASSERT_EQ(none.right, Row::Right::noQuote);
    EXPECT_EQ(none.noQuoteTip, "Your data source has no quote for this listing.");
    EXPECT_EQ(Row::listing(*store, store->items()[2], false, 0, false).noQuoteTip,
              QString::fromUtf8("No free quote for this listing. Add your own EODHD key in Settings → Data source."));
}

TEST_F(ListingRowTest, HoverButtonsAndMenuFollowTheTabAndTheItem) {
    Item both = held("AAPL", 3);
    both.favorite = true;
    add(both, priced(1, 1));
    Quote estimated = priced(20, 20);
    estimated.estimated = true;
    Item watch = fav("PRIV");
    watch.pinned = true;
    add(watch, estimated);

    auto tips = [](const QList<Row::Button>& buttons) {
        QStringList out;
        for (const Row::Button& b : buttons) out << b.tip;
        return out;
    };
    EXPECT_EQ(tips(Row::actions(store, store.items()[0], false)), (QStringList{"Pin", "Edit position"}));
    EXPECT_EQ(tips(Row::actions(store, store.items()[0], true)), (QStringList{"Pin", "Hide from portfolio"}));
    EXPECT_EQ(tips(Row::actions(store, store.items()[1], false)),
              (QStringList{"Edit price", "Unpin", "Add to portfolio"}));
    EXPECT_EQ(Row::actions(store, store.items()[1], false)[1].tint, Row::Tint::orange);

    store.setHidden({store.items()[0].symbol});
    const Row::Button eye = Row::eyeButton(store, store.items()[0]);
    EXPECT_EQ(eye.icon, "eye-slash");
    EXPECT_EQ(eye.tip, "Show in portfolio");
    EXPECT_TRUE(Row::listing(store, store.items()[0], true, 0, true).hidden);
    EXPECT_FALSE(Row::listing(store, store.items()[0], false, 0, true).hidden);

    QStringList entries;
    for (const Row::MenuEntry& e : Row::menu(store.items()[0])) entries << e.text;
    EXPECT_EQ(entries, (QStringList{"Details", "Edit position", "Pin", "Open in Stocks", "Remove"}));
    EXPECT_TRUE(Row::menu(store.items()[0]).last().separatorBefore);
    EXPECT_EQ(Row::menu(store.items()[1])[1].text, "Add to portfolio");
    EXPECT_EQ(Row::menu(store.items()[1])[2].text, "Unpin");
}

TEST(RowDrag, HalfARowPassesTheNeighbour) {
    struct Case {
        int index;
        double dy;
        int count;
        int insertion;
        bool moves;
    };
    const Case cases[] = {
        {2, 27, 6, 3, false}, {2, 28, 6, 4, true},  {2, 84, 6, 5, true},  {2, -27, 6, 2, false},
        {2, -28, 6, 1, true}, {2, -500, 6, 0, true}, {5, 900, 6, 6, false}, {3, 500, 6, 6, true},
    };
    for (const Case& c : cases) {
        const int at = Row::insertion(c.index, c.dy, c.count);
        EXPECT_EQ(at, c.insertion) << c.index << " " << c.dy;
        EXPECT_EQ(Row::moves(c.index, at), c.moves) << c.index << " " << c.dy;
    }
}

TEST(RowText, SharesWholeOrWithThreeDigits) {
    Languages::setLang("en");
    EXPECT_EQ(Row::sharesText(10), "10");
    EXPECT_EQ(Row::sharesText(2.5), "2.500");
    EXPECT_EQ(Row::sharesText(1234), "1,234");
}
