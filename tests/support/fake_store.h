#pragma once
// An in-memory store for the view logic: plain setters that announce their
// change, writes applied to the lists or recorded, no network. Its
// preferences are the shared ones (TempPrefs points them at a fresh file).
#include <QStringList>

#include "store/store_edits.h"

class FakeStore : public StoreEdits {
    Q_OBJECT
public:
    FakeStore();

    const QList<Item>& items() const override { return items_; }
    const QList<Item>& indices() const override { return indices_; }
    const QList<Portfolio>& portfolios() const override { return portfolios_; }
    const QList<PriceAlert>& alerts() const override { return alerts_; }
    const QMap<QString, ManualQuote>& manualQuotes() const override { return manualQuotes_; }
    QString activePortfolio() const override { return activePortfolio_; }
    const QSet<QString>& hidden() const override { return hidden_; }
    QString displayCurrency() const override { return displayCurrency_; }
    const QStringList& menuBarSymbols() const override { return menuBarSymbols_; }
    DataProvider dataProvider() const override { return dataProvider_; }
    bool googleConnected() const override { return googleConnected_; }
    const QHash<QString, Quote>& quotes() const override { return quotes_; }
    const QSet<QString>& noQuote() const override { return noQuote_; }
    const QHash<QString, Dividend>& dividends() const override { return dividends_; }
    const QHash<QString, double>& fx() const override { return fx_; }
    bool loading() const override { return loading_; }
    std::optional<MarketError> dataIssue() const override { return dataIssue_; }
    // Whether the last search asked had a query.
    bool searching() const { return searching_; }

    void setItems(QList<Item> items);
    void setIndices(QList<Item> indices);
    void setPortfolios(QList<Portfolio> portfolios);
    void setAlerts(QList<PriceAlert> alerts);
    void setManualQuotes(QMap<QString, ManualQuote> quotes);
    void setActivePortfolio(const QString& id);
    void setHidden(QSet<QString> hidden);
    void setDisplayCurrency(const QString& code);
    void setMenuBarSymbols(QStringList symbols);
    void setGoogleConnectedState(bool connected);
    void setNoQuote(QSet<QString> symbols);
    void setDividends(QHash<QString, Dividend> dividends);
    // Units per euro of a major currency.
    void setRate(const QString& code, double perEuro);
    void setLoading(bool on);
    void setDataIssue(std::optional<MarketError> issue);
    // The item, added or replaced, with its quote when given.
    void add(const Item& item, const std::optional<Quote>& quote = std::nullopt);

    Prefs& defaults() const override;
    std::shared_ptr<const MarketAccess> marketAccess() const override { return access_; }
    void setMarketAccess(MarketAccess access);

    bool setQuote(const QString& symbol, const Quote& quote) override;
    QCoro::Task<std::optional<double>> convert(double amount, QString from, QString to) override;
    QCoro::Task<> refresh() override;
    void search(const QString& query) override;
    void update(const Item& item) override;
    void moveItem(const QString& symbol, int toInsertion, const QList<Item>& list) override;
    void addToBar(const QString& symbol, const QString& name) override;
    void removeIndex(const QString& symbol) override;
    void moveIndex(const QString& symbol, int toInsertion, const QList<Item>& list) override;
    void setPosition(const DetailRef& ref, const QString& portfolio, const std::optional<Position>& position) override;
    void renamePortfolio(const QString& id, const QString& name) override;
    void deletePortfolio(const QString& id) override;
    QCoro::Task<bool> setManual(QString symbol, double price, std::optional<QString> ref,
                                std::optional<QString> refName) override;
    void removeManual(const QString& symbol) override;
    void setDataProvider(DataProvider provider) override;
    void setGoogleConnected(bool connected) override;
    bool importData(const QByteArray& data, QString* rejection = nullptr) override;
    std::optional<QString> writeBackup(const QString& path) const override;

    // What the writes without an effect here were asked, one line each
    // ("search AAPL", "move AAPL 2", "refresh", ...).
    mutable QStringList calls;

private:
    QList<Item> items_;
    QList<Item> indices_;
    QList<Portfolio> portfolios_;
    QList<PriceAlert> alerts_;
    QMap<QString, ManualQuote> manualQuotes_;
    QString activePortfolio_ = QStringLiteral("all");
    QSet<QString> hidden_;
    QString displayCurrency_ = QStringLiteral("EUR");
    QStringList menuBarSymbols_;
    DataProvider dataProvider_ = DataProvider::eodhd;
    bool googleConnected_ = false;
    QHash<QString, Quote> quotes_;
    QSet<QString> noQuote_;
    QHash<QString, Dividend> dividends_;
    QHash<QString, double> fx_;
    bool loading_ = false;
    bool searching_ = false;
    std::optional<MarketError> dataIssue_;
    std::shared_ptr<const MarketAccess> access_;
};
