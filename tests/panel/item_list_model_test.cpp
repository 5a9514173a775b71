#include <QSignalSpy>
#include <gtest/gtest.h>

#include "panel/core/item_list_model.h"
#include "priced_store.h"

namespace {
QStringList symbols(const ItemListModel& model) {
    QStringList out;
    for (const Item& i : model.shown()) out << i.symbol;
    return out;
}

class ItemListModelTest : public PricedStoreTest {
protected:
    void SetUp() override {
        PricedStoreTest::SetUp();
        for (const char* s : {"A", "B", "C", "D"}) add(fav(s), priced(10, 10));
    }
};
}  // namespace

TEST_F(ItemListModelTest, AQuoteTellsOnlyItsOwnRow) {
    ItemListModel model(*store);
    ASSERT_EQ(model.rowCount(), 4);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    store->setQuote("C", priced(11, 10));
    store->setQuote("C", priced(12, 10));  // gathered into one pass
    drain();
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 2);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 2);
    EXPECT_EQ(model.listing(2).badge.text, "+20.00%");
    EXPECT_EQ(reset.size(), 0);

    // An unchanged quote changes nothing.
    store->setQuote("C", priced(12, 10));
    drain();
    EXPECT_EQ(changed.size(), 1);

    // A new entry rebuilds the list; pinned entries come first.
    store->togglePin(store->items()[3]);
    drain();
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(symbols(model), (QStringList{"D", "A", "B", "C"}));
}

TEST_F(ItemListModelTest, HoldingsOfTheActivePortfolioAndTheSharedMetric) {
    add(held("H1", 2, 5), priced(10, 8));
    add(held("H2", 1, std::nullopt, "other"), priced(3, 3));
    ItemListModel model(*store);
    model.setPortfolio(true);
    EXPECT_EQ(symbols(model), (QStringList{"H1"}));
    store->setActivePortfolio("all");
    drain();
    EXPECT_EQ(symbols(model), (QStringList{"H1", "H2"}));

    model.setMetric(3);
    EXPECT_EQ(model.listing(0).badge.text, "+$10.00");
    EXPECT_EQ(model.listing(0).badge.label, "Since purchase");
}

TEST_F(ItemListModelTest, ADraggedOrderHoldsUntilTheDrop) {
    ItemListModel model(*store);
    model.freeze();
    // Something else reorders and removes while the row is under the pointer.
    store->togglePin(store->items()[3]);
    store->remove(store->items()[0]);
    store->setQuote("B", priced(20, 10));
    drain();
    EXPECT_EQ(symbols(model), (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(model.listing(1).badge.text, "+100.00%");

    // Drop B before D: the vanished A does not come back.
    model.drop("B", 3);
    EXPECT_FALSE(model.frozen());
    QStringList stored;
    for (const Item& i : store->items()) stored << i.symbol;
    EXPECT_FALSE(stored.contains("A"));
    EXPECT_EQ(symbols(model), (QStringList{"D", "C", "B"}));
}
