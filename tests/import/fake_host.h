#pragma once
// An in-memory application state for the import: quotes, searches and rates
// come from tables the test fills, and every look-up is logged.
#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>
#include <exception>

#include "import/import_host.h"
#include "sources/errors.h"

class FakeHost : public ImportHost {
public:
    QList<Item> itemList;
    QList<Portfolio> portfolioList{{QStringLiteral("main"), QStringLiteral("Main")}};
    QString active = QStringLiteral("main");
    QString currency = QStringLiteral("EUR");
    QString marketCode = QStringLiteral("US");
    QHash<QString, QStringList> marketTable{{QStringLiteral("US"), {QStringLiteral("")}},
                                            {QStringLiteral("DE"), {QStringLiteral(".DE"), QStringLiteral(".F")}},
                                            {QStringLiteral("GB"), {QStringLiteral(".L")}}};
    QHash<QString, Quote> quoteTable;               // symbol -> quote
    QHash<QString, QList<SearchResult>> searchTable;  // query -> hits
    // Failures a symbol's quotes (the question of its currency, a query's
    // searches) meet first, in order.
    QHash<QString, QList<std::exception_ptr>> quoteFailures;
    QHash<QString, QList<std::exception_ptr>> searchFailures;
    QHash<QString, QList<std::exception_ptr>> currencyFailures;
    QList<std::chrono::milliseconds> pauses;                     // waited out, at once
    QList<QPair<quint64, QStringList>> progress;                 // importing() calls
    QHash<QString, double> rates{{QStringLiteral("EUR"), 1.0}};  // units per euro
    QHash<QString, Quote> stored;
    QHash<QString, QString> listingTable;  // identifier -> listing found for it
    QHash<QString, QString> currencyTable;  // symbol -> currency a source states
    QStringList log;  // "quote X", "search Y"
    int refreshes = 0;
    int applied = 0;  // changes put in place
    QStringList reports;
    bool backupAccepted = true;

    QList<Item> items() const override { return itemList; }
    void putQuote(const QString& symbol, const Quote& quote) override { stored.insert(symbol, quote); }
    QList<Portfolio> portfolios() const override { return portfolioList; }
    QString activePortfolio() const override { return active; }
    QString displayCurrency() const override { return currency; }
    std::optional<Quote> heldQuote(const QString& symbol) const override {
        return stored.contains(symbol) ? std::optional(stored.value(symbol)) : std::nullopt;
    }
    std::optional<QString> listingOf(const QString& identifier) const override {
        return listingTable.contains(identifier) ? std::optional(listingTable.value(identifier)) : std::nullopt;
    }
    void apply(const ImportChange& change) override {
        ++applied;
        portfolioList += change.newPortfolios;
        itemList = change.items;
        if (change.activePortfolio) active = *change.activePortfolio;
        if (change.displayCurrency) currency = *change.displayCurrency;
        listingTable.insert(change.listings);
    }
    QString market() const override { return marketCode; }
    QStringList marketSuffixes() const override { return marketTable.value(marketCode, {QStringLiteral("")}); }
    bool inMarket(const SearchResult& r) const override {
        const QStringList suffixes = marketSuffixes();
        if (suffixes == QStringList{QStringLiteral("")})
            return !r.symbol.contains(u'.') && !r.exchange.contains(QStringLiteral("OTC"));
        for (const QString& s : suffixes)
            if (r.symbol.endsWith(s)) return true;
        return false;
    }
    QCoro::Task<std::optional<double>> convert(double amount, QString from, QString to) override {
        if (from == to) co_return amount;
        if (!rates.contains(from) || !rates.contains(to)) co_return std::nullopt;
        co_return amount / rates.value(from) * rates.value(to);
    }
    QCoro::Task<Quote> quote(QString symbol) override {
        log.append(QStringLiteral("quote ") + symbol);
        if (!quoteFailures.value(symbol).isEmpty()) std::rethrow_exception(quoteFailures[symbol].takeFirst());
        if (!quoteTable.contains(symbol)) throw MarketError(MarketError::unsupported);
        co_return quoteTable.value(symbol);
    }
    QCoro::Task<QList<SearchResult>> search(QString query) override {
        log.append(QStringLiteral("search ") + query);
        if (!searchFailures.value(query).isEmpty()) std::rethrow_exception(searchFailures[query].takeFirst());
        co_return searchTable.value(query);
    }
    QCoro::Task<std::optional<QString>> currencyOf(QString symbol) override {
        log.append(QStringLiteral("currency ") + symbol);
        if (!currencyFailures.value(symbol).isEmpty()) std::rethrow_exception(currencyFailures[symbol].takeFirst());
        co_return currencyTable.contains(symbol) ? std::optional(currencyTable.value(symbol)) : std::nullopt;
    }
    QCoro::Task<> pause(std::chrono::milliseconds wait) override {
        pauses.append(wait);
        co_return;
    }
    void importing(quint64 run, const QStringList& files) override { progress.append({run, files}); }
    void startRefresh() override { ++refreshes; }
    bool importData(const QByteArray&, QString* rejection) override {
        if (!backupAccepted) *rejection = QStringLiteral("This file is not a Vendane backup.");
        return backupAccepted;
    }
    void reportImport(const QString& message) override { reports.append(message); }

    static Quote at(double price, const QString& currency = QStringLiteral("EUR"), const QString& name = {}) {
        Quote q;
        q.price = price;
        q.previousClose = price;
        q.currency = currency;
        if (!name.isEmpty()) q.name = name;
        q.type = QStringLiteral("EQUITY");
        return q;
    }
    const Item* item(const QString& symbol) const {
        for (const Item& i : itemList)
            if (i.symbol == symbol) return &i;
        return nullptr;
    }
};
