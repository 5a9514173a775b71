/*
 * Drives the import's host object directly against a live store, without reading a file. One test
 * sends a change and quotes through the host and checks them on the store; the other sends reports
 * and checks the banner text and what a fake notification server received.
 */
#include <QJsonArray>

#include "platform/prefs.h"
#include "store/store_import_host.h"
#include "store_fixture.h"
#include "support/fake_notifications.h"

namespace {
using StoreImportHostTest = StoreTest;
}

TEST_F(StoreImportHostTest, TheImportSeesAndChangesTheStore) {
    Prefs::shared().setJson("bar", QJsonArray());
    auto store = makeStore();
    StoreImportHost host(*store);
    market.quote("SAP.DE", quoteOf(120, 118, "EUR"));

    ImportChange change;
    change.newPortfolios = {{"p2", "Broker"}};
    // The store's own items go back in, leaving the portfolio as the only addition.
    change.items = store->items();
    host.apply(change);
    EXPECT_EQ(store->portfolios().size(), 2);
    EXPECT_TRUE(Prefs::shared().json("portfolios")->toArray().size() == 2);
    store->setMarket("DE");
    EXPECT_EQ(host.marketSuffixes(), (QStringList{".DE", ".F"}));
    store->setMarket("??");
    EXPECT_EQ(host.marketSuffixes(), QStringList{QString()});

    EXPECT_EQ(awaitTask(host.quote("SAP.DE")).price, 120);
    // No answer is scripted for this symbol, so the fake market throws unsupported.
    EXPECT_THROW(awaitTask(host.quote("NOPE")), MarketError);
    // The price differs from the scripted 120, so 121 can only come from this call.
    host.putQuote("SAP.DE", quoteOf(121, 118, "EUR"));
    EXPECT_EQ(store->quotes()["SAP.DE"].price, 121);
}

TEST_F(StoreImportHostTest, TheReportIsShownAndPostedQuietly) {
    FakeNotifications server({"body", "sound"});
    if (!server.ready()) GTEST_SKIP() << "no dbus-daemon";
    auto store = makeStore();
    StoreImportHost host(*store);
    host.reportImport("Imported positions: 3");
    host.reportImport("Imported.");
    EXPECT_EQ(store->importMessage(), "Imported.");
    ASSERT_TRUE(server.waitFor(2));
    EXPECT_EQ(server.received()[0].summary, "Vendane");
    EXPECT_EQ(server.received()[0].body, "Imported positions: 3");
    EXPECT_EQ(server.received()[1].replacesId, 0u);  // each import its own notice
    EXPECT_TRUE(server.received()[1].hints.value("suppress-sound").toBool());
}
