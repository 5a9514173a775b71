#include <QJsonArray>

#include "platform/prefs.h"
#include "store_fixture.h"

namespace {
class StorePortfolios : public StoreWithoutBar {
protected:
    void rates(const QHash<QString, double>& table) {
        for (auto it = table.begin(); it != table.end(); ++it) {
            market.rate(it.key(), it.value());
            awaitTask(store->ensureRate(it.key(), true));
        }
    }
};
}  // namespace

TEST_F(StorePortfolios, PositionInOnePortfolioOrAll) {
    struct Case {
        QMap<QString, Position> positions;
        const char* portfolio;
        std::optional<Position> expected;
    };
    const Case cases[] = {
        {{{"main", {10, 100}}, {"p2", {30, 200}}}, "all", Position{40, 175}},
        {{{"main", {10, 100}}, {"p2", {30, 200}}}, "main", Position{10, 100}},
        {{{"main", {10, 100}}, {"p2", {5, std::nullopt}}}, "all", Position{15, std::nullopt}},
        {{{"main", {0, 100}}, {"p2", {5, 50}}}, "all", Position{5, 50}},
        {{{"main", {0, 100}}}, "main", std::nullopt},
        {{{"main", {-3, 100}}}, "all", std::nullopt},
        {{{"main", {10, 100}}}, "p2", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store->position(holding("A", c.positions), QString(c.portfolio)), c.expected) << c.portfolio;
    // Without a portfolio the active one counts.
    store->setActivePortfolio("p2");
    EXPECT_EQ(store->position(holding("A", {{"p2", {2, 3}}})), (Position{2, 3}));
}

TEST_F(StorePortfolios, HoldingsOfTheActivePortfolio) {
    Item a = holding("A", {{"main", {1, 1}}});
    Item b = holding("B", {{"p2", {1, 1}}});
    b.pinned = true;
    store->setItems({favorite("F"), a, b});
    EXPECT_EQ(store->holdings().size(), 2);
    EXPECT_EQ(store->holdings()[0].symbol, "B");  // pinned first
    store->setActivePortfolio("main");
    ASSERT_EQ(store->holdings().size(), 1);
    EXPECT_EQ(store->holdings()[0].symbol, "A");
    store->setHidden({"A"});
    EXPECT_EQ(store->holdings().size(), 1);  // hidden still listed
    EXPECT_TRUE(store->visibleHoldings().isEmpty());
}

TEST_F(StorePortfolios, ActivePortfolioName) {
    store->setPortfolios({{"main", "Main"}, {"p2", "Pension"}});
    EXPECT_EQ(store->activePortfolioName(), "All portfolios");
    store->setActivePortfolio("p2");
    EXPECT_EQ(store->activePortfolioName(), "Pension");
    store->setActivePortfolio("gone");
    EXPECT_EQ(store->activePortfolioName(), "All portfolios");
}

TEST_F(StorePortfolios, FiguresInTheDisplayCurrencyWithMinorUnits) {
    store->setDisplayCurrency("EUR");
    rates({{"GBP", 0.85}, {"USD", 1.1}, {"ZAR", 20.0}});
    store->setItems({
        holding("VOD.L", {{"main", {10, 1400}}}),          // GBp
        holding("NPN.JO", {{"main", {2, std::nullopt}}}),  // ZAc
        holding("BP.X", {{"main", {100, std::nullopt}}}),  // GBX
        holding("AAPL", {{"main", {4, 100}}}),             // USD
        holding("NOQ", {{"main", {1, 50}}}),               // no quote
        holding("ODD", {{"main", {1, 5}}}),                // unknown currency
    });
    store->setQuote("VOD.L", quoteOf(1500, 1450, "GBp"));
    store->setQuote("NPN.JO", quoteOf(300000, 290000, "ZAc"));
    store->setQuote("BP.X", quoteOf(470, 460, "GBX"));
    store->setQuote("AAPL", quoteOf(110, 105, "USD"));
    store->setQuote("ODD", quoteOf(7, 6, "XYZ"));

    const double vod = 15000 / 85.0;
    const double npn = 600000 / 2000.0;
    const double bp = 47000 / 85.0;
    const double aapl = 440 / 1.1;
    EXPECT_NEAR(store->depotValue(), vod + npn + bp + aapl, 1e-9);
    EXPECT_NEAR(store->depotDayChange(), 500 / 85.0 + 20000 / 2000.0 + 1000 / 85.0 + 20 / 1.1, 1e-9);
    EXPECT_NEAR(store->depotCost(), 14000 / 85.0 + 400 / 1.1, 1e-9);
    EXPECT_NEAR(*store->depotTotalGain(), 1000 / 85.0 + 40 / 1.1, 1e-9);
    EXPECT_EQ(store->depotDividends(), std::nullopt);
    EXPECT_EQ(store->uncounted(), (StoreView::Uncounted{{"XYZ"}, true}));

    // Shown in dollars the same holdings convert through both rates.
    store->setDisplayCurrency("USD");
    EXPECT_NEAR(store->depotValue(), (vod + npn + bp + aapl) * 1.1, 1e-9);

    // Hidden symbols add nothing.
    store->setHidden({"VOD.L", "NPN.JO", "BP.X"});
    EXPECT_NEAR(store->depotValue(), 440, 1e-9);
}

TEST_F(StorePortfolios, TotalGainPresenceAndEmptyFigures) {
    EXPECT_EQ(store->depotValue(), 0);
    EXPECT_EQ(store->depotCost(), 0);
    EXPECT_EQ(store->depotTotalGain(), std::nullopt);

    store->setItems({holding("A", {{"main", {1, std::nullopt}}})});
    store->setQuote("A", quoteOf(10, 9));
    store->setDisplayCurrency("EUR");
    EXPECT_EQ(store->depotValue(), 0);  // no rate for dollars yet
    market.rate("USD", 1.1);
    awaitTask(store->ensureRate("USD", false));
    store->setDisplayCurrency("USD");
    EXPECT_NEAR(store->depotValue(), 10, 1e-9);
    EXPECT_EQ(store->depotCost(), 0);
    EXPECT_EQ(store->depotTotalGain(), std::nullopt);  // no buy price anywhere

    // A buy price without a quote makes the gain present, at 0.
    store->setItems({holding("B", {{"main", {1, 5}}})});
    EXPECT_EQ(store->depotTotalGain(), 0.0);
}

TEST_F(StorePortfolios, SetPositionAddsRemovesAndLoadsDividends) {
    QJsonObject summary{{"summaryDetail", QJsonObject{{"dividendRate", QJsonObject{{"raw", 0.96}}}}}};
    market.summary("KO", summary);
    store->setPosition(DetailRef{"KO", "Coca-Cola"}, "main", Position{10, 60});
    ASSERT_EQ(store->items().size(), 1);
    EXPECT_EQ(store->items()[0], (Item{"KO", "Coca-Cola", false, false, {{"main", {10, 60}}}}));
    ASSERT_TRUE(spinUntil([&] { return store->dividends().contains("KO"); }));
    EXPECT_EQ(store->dividends()["KO"].rate, 0.96);

    // Dividends count in the figures, converted like the rest.
    market.rate("USD", 1.0);
    awaitTask(store->ensureRate("USD", false));
    store->setQuote("KO", quoteOf(60, 60));
    EXPECT_NEAR(*store->depotDividends(), 9.6, 1e-9);

    store->setPosition(DetailRef{"KO", "Coca-Cola"}, "main", Position{0, 60});
    EXPECT_TRUE(store->items().isEmpty());  // neither favorite nor held
    store->setPosition(DetailRef{"KO", "x"}, "main", std::nullopt);
    EXPECT_TRUE(store->items().isEmpty());
}

TEST_F(StorePortfolios, AddRenameDelete) {
    store->addPortfolio("Pension");
    ASSERT_EQ(store->portfolios().size(), 2);
    const QString id = store->portfolios()[1].id;
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
    EXPECT_EQ(store->activePortfolio(), id);
    EXPECT_EQ(Prefs::shared().text("activePortfolio"), id);

    Prefs::shared().remove("portfolios");
    store->renamePortfolio("unknown", "X");  // nothing, nothing saved
    EXPECT_FALSE(Prefs::shared().contains("portfolios"));
    store->renamePortfolio(id, "Rente");
    EXPECT_EQ(store->portfolios()[1].name, "Rente");

    store->setItems({holding("A", {{"main", {1, 1}}, {id, {2, 2}}}), holding("B", {{id, {3, 3}}}),
                     holding("C", {{id, {4, 4}}}, true)});
    store->deletePortfolio(id);
    EXPECT_EQ(store->portfolios(), (QList<Portfolio>{{"main", "Main"}}));
    EXPECT_EQ(store->activePortfolio(), "all");
    ASSERT_EQ(store->items().size(), 2);  // B held nothing else and was no favorite
    EXPECT_EQ(store->items()[0].positions.keys(), QStringList{"main"});
    EXPECT_EQ(store->items()[1].symbol, "C");

    // The last portfolio is emptied, not removed.
    store->setActivePortfolio("main");
    store->deletePortfolio("main");
    EXPECT_EQ(store->portfolios(), (QList<Portfolio>{{"main", "Main"}}));
    EXPECT_EQ(store->activePortfolio(), "main");
    ASSERT_EQ(store->items().size(), 1);
    EXPECT_EQ(store->items()[0].symbol, "C");
}

TEST_F(StorePortfolios, AmountsInTheDisplayCurrencyNeedNoRateAndTheOthersAreNamed) {
    // No rate but the euro's is known.
    struct Case {
        const char* display;
        QStringList hidden;
        double value;
        double dayChange;
        StoreView::Uncounted uncounted;
    };
    const Case cases[] = {
        {"USD", {"SAP.DE", "VOD.L"}, 812.84 + 1461.6, 12.84 + 21.6, {{}, true}},
        {"GBP", {"SAP.DE", "AAPL", "MSFT"}, 150, 5, {{}, true}},  // pence in pounds
        {"EUR", {"VOD.L"}, 273.9, 3.9, {{"USD"}, true}},
        {"EUR", {"SAP.DE", "VOD.L"}, 0, 0, {{"USD"}, false}},
        {"USD", {"AAPL", "MSFT"}, 0, 0, {{"GBP", "USD"}, false}},
    };
    store->setItems({
        holding("AAPL", {{"main", {4, 190}}}),
        holding("MSFT", {{"main", {3, std::nullopt}}}),
        holding("SAP.DE", {{"main", {1.5, std::nullopt}}}),
        holding("VOD.L", {{"main", {10, std::nullopt}}}),
    });
    store->setQuote("AAPL", quoteOf(203.21, 200, "USD"));
    store->setQuote("MSFT", quoteOf(487.2, 480, "USD"));
    store->setQuote("SAP.DE", quoteOf(182.6, 180, "EUR"));
    store->setQuote("VOD.L", quoteOf(1500, 1450, "GBp"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.display) + " without " + c.hidden.join(',').toStdString());
        store->setDisplayCurrency(c.display);
        store->setHidden(QSet<QString>(c.hidden.begin(), c.hidden.end()));
        ASSERT_EQ(store->fx().size(), 1);
        EXPECT_NEAR(store->depotValue(), c.value, 1e-9);
        EXPECT_NEAR(store->depotDayChange(), c.dayChange, 1e-9);
        EXPECT_EQ(store->uncounted(), c.uncounted);
    }
}
