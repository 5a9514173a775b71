#include <QJsonArray>
#include <QJsonDocument>

#include "platform/prefs.h"
#include "records/record_lists.h"
#include "store_fixture.h"

namespace {
class StoreDividends : public StoreTest {
protected:
    void SetUp() override { Prefs::shared().setJson("bar", QJsonArray()); }
};

QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(json).object();
}
}  // namespace

TEST_F(StoreDividends, ReadFromTheSummary) {
    struct Case {
        const char* summary;
        std::optional<double> rate;
        std::optional<double> yield;
        std::optional<qint64> exDate;
    };
    const Case cases[] = {
        {R"({"summaryDetail":{"dividendRate":{"raw":0.96},"exDividendDate":{"raw":1700000000},"dividendYield":{"raw":0.03}}})",
         0.96, 0.03, 1700000000},
        {R"({"summaryDetail":{"trailingAnnualDividendRate":{"raw":1.2},"yield":{"raw":0.015}}})", 1.2, 0.015,
         std::nullopt},
        {R"({"summaryDetail":{"dividendRate":0.96,"dividendYield":"0.03"}})", std::nullopt, std::nullopt, std::nullopt},
        {R"({"price":{}})", std::nullopt, std::nullopt, std::nullopt},
    };
    QList<Item> held;
    for (int i = 0; i < 4; ++i) {
        const QString symbol = QString("D%1").arg(i);
        market.summary(symbol, object(cases[i].summary));
        held << holding(symbol, {{"p2", {1, std::nullopt}}});  // not the active portfolio: still loaded
    }
    Prefs::shared().setJson("items", *listToJson(held));
    auto store = makeStore();
    for (int i = 0; i < 4; ++i) {
        const QString symbol = QString("D%1").arg(i);
        ASSERT_TRUE(store->dividends().contains(symbol)) << i;
        const Dividend d = store->dividends()[symbol];
        EXPECT_EQ(d.rate, cases[i].rate) << i;
        EXPECT_EQ(d.yield, cases[i].yield) << i;
        EXPECT_EQ(d.exDate.has_value(), cases[i].exDate.has_value()) << i;
        if (d.exDate) {
            EXPECT_EQ(d.exDate->toSecsSinceEpoch(), *cases[i].exDate);
        }
    }
    // Loaded once per run, even when nothing was in it.
    awaitTask(store->refresh());
    EXPECT_EQ(market.summaryCalls("D3"), 0);
}

TEST_F(StoreDividends, OnlyHeldItemsAndFailuresAreTriedAgain) {
    auto store = makeStore();
    store->setItems({favorite("FAV"), holding("HELD", {{"main", {1, 1}}})});
    store->setIndices({favorite("^BAR")});
    market.summary("HELD", MarketError::limit);
    market.reset();
    awaitTask(store->refresh());
    EXPECT_EQ(market.summaryCalls("FAV"), 0);
    EXPECT_EQ(market.summaryCalls("^BAR"), 0);
    EXPECT_EQ(market.summaryCalls("HELD"), 1);
    EXPECT_FALSE(store->dividends().contains("HELD"));

    market.summary("HELD", object(R"({"summaryDetail":{"dividendRate":{"raw":2}}})"));
    awaitTask(store->refresh());
    EXPECT_EQ(market.summaryCalls("HELD"), 2);
    EXPECT_EQ(store->dividends()["HELD"].rate, 2.0);
}
