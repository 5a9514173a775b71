#pragma once
// The panel world (panel_fixture.h) with a settled store, an empty tile bar,
// pound and dollar reference rates, and quick ways to put listings with
// quotes into the store.
#include "panel_fixture.h"
#include "panel_shots.h"
#include "text/translation.h"
#include "support/ecb_file.h"
#include "support/await.h"

inline Quote priced(double price, double previousClose, const QString& currency = QStringLiteral("USD"),
                    QList<double> closes = {}) {
    Quote q;
    q.price = price;
    q.previousClose = previousClose;
    q.currency = currency;
    q.closes = std::move(closes);
    q.type = QStringLiteral("EQUITY");
    return q;
}

inline Item fav(const QString& symbol, const QString& name = {}) {
    return Item{symbol, name.isEmpty() ? symbol : name, true, false, {}};
}

inline Item held(const QString& symbol, double shares, std::optional<double> buyPrice = std::nullopt,
                 const QString& portfolio = QStringLiteral("main")) {
    Item i{symbol, symbol, false, false, {}};
    i.positions.insert(portfolio, Position{shares, buyPrice});
    return i;
}

class PricedStoreTest : public PanelTest {
protected:
    void SetUp() override {
        // Later routes win: dollars and pounds per euro.
        env.ecb.reply("GET", kEcbRatesPath, 200, ecbFile("2026-12-15", {{"USD", "1.25"}, {"GBP", "0.8"}}), "text/xml");
        emptyBar();
        store = makeStore();
        store->setActivePortfolio("main");
        store->setDisplayCurrency("USD");
        awaitTask(store->ensureRate("USD", false));
        awaitTask(store->ensureRate("GBP", false));
    }
    void TearDown() override { store.reset(); }

    // Listings with their quotes at once, without waiting for a refresh.
    void add(const Item& item, const std::optional<Quote>& quote) {
        QList<Item> items = store->items();
        items.append(item);
        store->setItems(items);
        if (quote) store->setQuote(item.symbol, *quote);
    }

    std::unique_ptr<Store> store;
};
