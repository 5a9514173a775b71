#pragma once
// The store as the import sees it.
#include <QMap>

#include "import/import_host.h"

class Store;

class StoreImportHost : public ImportHost {
public:
    explicit StoreImportHost(Store& store) : store_(store) {}

    QList<Item> items() const override;
    void putQuote(const QString& symbol, const Quote& quote) override;
    QList<Portfolio> portfolios() const override;
    QString activePortfolio() const override;
    QString displayCurrency() const override;
    // Every list of the change assigned within one turn of the event loop:
    // the preferences file gets them in one write.
    void apply(const ImportChange& change) override;
    QStringList marketSuffixes() const override;
    QString market() const override;
    bool inMarket(const SearchResult& result) const override;
    QCoro::Task<std::optional<double>> convert(double amount, QString from, QString to) override;
    QCoro::Task<Quote> quote(QString symbol) override;
    QCoro::Task<QList<SearchResult>> search(QString query) override;
    void startRefresh() override;
    bool importData(const QByteArray& bytes, QString* rejection) override;
    // Tells the store which file is being imported and keeps the names of
    // the files still to do in the preferences until the import ends.
    void importing(quint64 run, const QStringList& files) override;
    QCoro::Task<> saved() override;
    // Shown in the panel's banner and posted, without sound, as a
    // notification of its own.
    void reportImport(const QString& message) override;

private:
    Store& store_;
    QMap<quint64, QStringList> runs_;  // imports under way: their files still to do
};
