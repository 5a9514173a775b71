#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "panel/content_view.h"
#include "panel/item_list.h"
#include "panel/summary_card.h"
#include "priced_store.h"

namespace {
class ListInPanelTest : public PricedStoreTest {};
}  // namespace

TEST_F(ListInPanelTest, TheSlotsHoldTheListAndTheCard) {
    store->defaults().setBool("introDone", true);
    store->defaults().setBool("starterDone", true);
    add(fav("AAPL", "Apple Inc."), priced(189.84, 187.2, "USD", {187, 188.5, 188, 189.9, 189.84}));
    Item sap = held("SAP.DE", 12.5, 150);
    sap.name = "SAP SE";
    sap.favorite = true;
    add(sap, priced(180.5, 178, "EUR", {178, 179, 181, 180.5}));
    add(held("VOD.L", 400, 80), priced(71.5, 73.2, "GBp", {73, 72.1, 72.5, 71.5}));

    for (bool dark : {false, true}) {
        Appearance_ look(dark);
        ContentView view(*store);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        auto* list = qobject_cast<ItemList*>(view.itemList());
        ASSERT_NE(list, nullptr);
        drain();
        EXPECT_EQ(list->model().rowCount(), 2);
        savePanelShot(&view, dark ? "panel-favorites-dark" : "panel-favorites-light");

        view.state().setTab(Tab::portfolio);
        drain();
        EXPECT_EQ(list->model().rowCount(), 2);
        EXPECT_NE(view.summaryCard()->findChild<SummaryCard*>(), nullptr);
        EXPECT_TRUE(view.summaryCard()->isVisible());
        savePanelShot(&view, dark ? "panel-portfolio-dark" : "panel-portfolio-light");
    }
}
