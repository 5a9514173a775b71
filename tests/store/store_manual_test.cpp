#include <QJsonArray>

#include "platform/prefs.h"
#include "sources/symbol_info.h"
#include "store_fixture.h"
#include "support/fake_clock.h"

namespace {
class StoreManual : public StoreWithoutBar {
protected:
    void SetUp() override {
        SymbolInfo::reload();
        StoreWithoutBar::SetUp();
    }
};
}  // namespace

TEST_F(StoreManual, AFixedPrice) {
    FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC));
    SymbolInfo::remember("FUND1", {"EUR", "Fund", "MUTUALFUND", ""});
    store->setItems({favorite("FUND1", "My Fund")});
    market.rate("EUR", 1);
    EXPECT_TRUE(awaitTask(store->setManual("FUND1", 12.5, std::nullopt, std::nullopt)));
    const ManualQuote m = store->manualQuotes()["FUND1"];
    EXPECT_EQ(m.currency, "EUR");
    EXPECT_EQ(m.date, clock.now());
    EXPECT_EQ(m.ref, std::nullopt);
    const Quote q = store->quotes()["FUND1"];
    EXPECT_EQ(q.price, 12.5);
    EXPECT_EQ(q.previousClose, 12.5);
    EXPECT_TRUE(q.closes.isEmpty());
    EXPECT_EQ(q.state, MarketState::closed);
    EXPECT_EQ(q.type, "MUTUALFUND");
    EXPECT_EQ(q.name, "My Fund");
    EXPECT_TRUE(q.estimated);
    EXPECT_TRUE(Prefs::shared().json("manualQuotes")->toObject().contains("FUND1"));
}

TEST_F(StoreManual, FollowingAReference) {
    market.quote("GC=F", quoteOf(2000, 1990, "USD"));
    SymbolInfo::remember("GOLDFUND", {"USD", "Gold Fund", "ETF", ""});
    EXPECT_TRUE(awaitTask(store->setManual("GOLDFUND", 50, "GC=F", "Gold")));
    EXPECT_EQ(store->manualQuotes()["GOLDFUND"].refPrice, 2000);
    EXPECT_EQ(store->manualQuotes()["GOLDFUND"].refName, "Gold");
    EXPECT_TRUE(store->quotes().contains("GC=F"));  // the fetched reference is kept

    // The reference moves: the estimate follows by the same factor.
    store->setItems({favorite("GOLDFUND")});
    market.quote("GC=F", quoteOf(2100, 2050, "USD"));
    market.quote("GOLDFUND", MarketError::unsupported);
    awaitTask(store->refresh());
    EXPECT_NEAR(store->quotes()["GOLDFUND"].price, 52.5, 1e-9);
    EXPECT_NEAR(store->quotes()["GOLDFUND"].previousClose, 51.25, 1e-9);
    EXPECT_FALSE(store->noQuote().contains("GOLDFUND"));
}

TEST_F(StoreManual, AReferenceInAnotherCurrencyIsConverted) {
    market.rate("USD", 1.25);
    market.quote("GC=F", quoteOf(2500, 2500, "USD"));
    SymbolInfo::remember("EUGOLD", {"EUR", "EU Gold", "ETF", ""});
    EXPECT_TRUE(awaitTask(store->setManual("EUGOLD", 40, "GC=F", std::nullopt)));
    EXPECT_NEAR(*store->manualQuotes()["EUGOLD"].refPrice, 2000, 1e-9);
    EXPECT_NEAR(store->quotes()["EUGOLD"].price, 40, 1e-9);
}

TEST_F(StoreManual, TheCurrencyIsGuessedWithoutSymbolInformation) {
    EXPECT_TRUE(awaitTask(store->setManual("XYZ.L", 1, std::nullopt, std::nullopt)));
    EXPECT_EQ(store->manualQuotes()["XYZ.L"].currency, "GBp");
}

TEST_F(StoreManual, ReferencesThatCannotBeFollowed) {
    SymbolInfo::remember("F", {"USD", "F", "ETF", ""});
    // No quote and none to fetch.
    EXPECT_FALSE(awaitTask(store->setManual("F", 10, "NOPE", std::nullopt)));
    // Itself.
    EXPECT_FALSE(awaitTask(store->setManual("F", 10, "F", std::nullopt)));
    // Another estimate.
    EXPECT_TRUE(awaitTask(store->setManual("OTHER", 10, std::nullopt, std::nullopt)));
    EXPECT_FALSE(awaitTask(store->setManual("F", 10, "OTHER", std::nullopt)));
    // A price that cannot be converted.
    market.quote("JPREF", quoteOf(1000, 1000, "JPY"));
    EXPECT_FALSE(awaitTask(store->setManual("F", 10, "JPREF", std::nullopt)));
    EXPECT_FALSE(store->manualQuotes().contains("F"));
}

TEST_F(StoreManual, TheEstimateFallsBackToTheFixedPrice) {
    const QDateTime now = Clock::now();
    store->setItems({favorite("A"), favorite("B"), favorite("C")});
    store->setManualQuotes({{"A", ManualQuote{10, "USD", now, "REF", 0.0, {}}},
                            {"B", ManualQuote{20, "USD", now, "MISSING", 100.0, {}}},
                            {"C", ManualQuote{30, "USD", now, "REF", std::nullopt, {}}}});
    market.quote("REF", quoteOf(200, 100));
    awaitTask(store->refresh());
    EXPECT_EQ(store->quotes()["A"].price, 10);
    EXPECT_EQ(store->quotes()["B"].price, 20);
    EXPECT_EQ(store->quotes()["C"].price, 30);
}

TEST_F(StoreManual, RemoveManual) {
    const QDateTime now = Clock::now();
    store->setManualQuotes({{"EST", ManualQuote{1, "USD", now, {}, {}, {}}}, {"LIVE", ManualQuote{2, "USD", now, {}, {}, {}}}});
    store->setItems({favorite("EST"), favorite("LIVE")});
    market.quote("LIVE", quoteOf(5, 5));
    awaitTask(store->refresh());
    store->removeManual("EST");
    store->removeManual("LIVE");
    EXPECT_TRUE(store->manualQuotes().isEmpty());
    EXPECT_FALSE(store->quotes().contains("EST"));
    EXPECT_TRUE(store->noQuote().contains("EST"));
    EXPECT_EQ(store->quotes()["LIVE"].price, 5);
    EXPECT_FALSE(store->noQuote().contains("LIVE"));
}

TEST_F(StoreManual, SuggestedReference) {
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"Physical Gold ETC", "GC=F"},       {"Europe 600 Index Fund", "^STOXX"}, {"Gold World 600", "GC=F"},
        {"Acme Tools", std::nullopt},         {"GOLD MINERS", "GC=F"},             {"iShares Silber", "SI=F"},
        {"MSCI World", "URTH"},               {"S&P500 Tracker", "^GSPC"},         {"DAX Fonds", "^GDAXI"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(Store::suggestedRef(name), expected) << name;
}
