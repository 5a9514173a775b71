#include <QJsonArray>

#include "platform/prefs.h"
#include "store_fixture.h"

namespace {
using StoreMenuBar = StoreWithoutBar;
}  // namespace

TEST_F(StoreMenuBar, TextInEnglishAndGerman) {
    EXPECT_EQ(store->menuBarText(), std::nullopt);  // nothing picked
    store->setIndices({favorite("^GDAXI", "DAX")});
    store->setMenuBarSymbols({"^GDAXI", "BTC-USD"});
    EXPECT_EQ(store->menuBarText(), std::nullopt);  // nothing quoted
    store->setQuote("^GDAXI", quoteOf(18234.56, 18153.4));
    EXPECT_EQ(store->menuBarText(), "DAX 18,234.56 +0.45%");
    store->setLanguage("de");
    EXPECT_EQ(store->menuBarText(), "DAX 18.234,56 +0,45 %");
    store->setLanguage("xx");  // no such language: en_US numbers
    EXPECT_EQ(store->menuBarText(), "DAX 18,234.56 +0.45%");
}

TEST_F(StoreMenuBar, PartsLabelsAndZeroChange) {
    store->setItems({favorite("LONG", "A Name Of 21 Letters!"), favorite("TWELVE", "Twelve Chars"),
                     favorite("BOTH", "From Items")});
    store->setIndices({favorite("BOTH", "From Bar")});
    store->setMenuBarSymbols({"LONG", "TWELVE", "BOTH", "PLAIN"});
    store->setQuote("LONG", quoteOf(9.5, 10));
    store->setQuote("TWELVE", quoteOf(1, 0));
    store->setQuote("BOTH", quoteOf(2, 2));
    store->setQuote("PLAIN", quoteOf(1234567.891, 1234567.891));
    EXPECT_EQ(store->menuBarText(), QString::fromUtf8("LONG 9.50 -5.00%  ·  Twelve Chars 1.00 +0.00%  ·  "
                                                      "From Items 2.00 +0.00%  ·  PLAIN 1,234,567.89 +0.00%"));
}

TEST_F(StoreMenuBar, AccentsCountAsOneCharacter) {
    // Twelve letters, one of them written with a combining accent.
    const QString name = QString::fromUtf8("Societe Gene\u0301");
    store->setItems({favorite("GLE.PA", name)});
    store->setMenuBarSymbols({"GLE.PA"});
    store->setQuote("GLE.PA", quoteOf(30, 30, "EUR"));
    EXPECT_TRUE(store->menuBarText()->startsWith(name + " "));
}

TEST_F(StoreMenuBar, ToggleAddsAtTheEndAndRemovesEveryOccurrence) {
    market.quote("ETH-USD", quoteOf(3000, 2900));
    store->setMenuBarSymbols({"A", "B", "A"});
    store->toggleMenuBar("A");
    EXPECT_EQ(store->menuBarSymbols(), QStringList{"B"});
    store->toggleMenuBar("ETH-USD");
    EXPECT_EQ(store->menuBarSymbols(), (QStringList{"B", "ETH-USD"}));
    EXPECT_EQ(Prefs::shared().json("menuBarSymbols"), QJsonArray({"B", "ETH-USD"}));
    ASSERT_TRUE(spinUntil([&] { return store->quotes().contains("ETH-USD"); }));
    EXPECT_EQ(store->menuBarText(), "ETH-USD 3,000.00 +3.45%");
}
