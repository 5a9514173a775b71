#pragma once
// The store as the import sees it.
#include <QHash>
#include <QMap>
#include <QSet>

#include "import/import_host.h"

class Store;

class StoreImportHost : public ImportHost {
public:
    explicit StoreImportHost(Store& store);

    QList<Item> items() const override;
    void putQuote(const QString& symbol, const Quote& quote) override;
    QList<Portfolio> portfolios() const override;
    QString activePortfolio() const override;
    QString displayCurrency() const override;
    std::optional<Quote> heldQuote(const QString& symbol) const override;
    std::optional<QString> listingOf(const QString& identifier) const override;
    // Every list of the change assigned within one turn of the event loop:
    // the preferences file gets them in one write, with the files still to
    // do.
    void apply(const ImportChange& change) override;
    QStringList marketSuffixes() const override;
    QString market() const override;
    bool inMarket(const SearchResult& result) const override;
    QCoro::Task<std::optional<double>> convert(double amount, QString from, QString to) override;
    QCoro::Task<Quote> quote(QString symbol) override;
    QCoro::Task<QList<SearchResult>> search(QString query) override;
    QCoro::Task<std::optional<QString>> currencyOf(QString symbol) override;
    void startRefresh() override;
    bool importData(const QByteArray& bytes, QString* rejection) override;
    // Tells the store which file is being imported and keeps the names of
    // the files still to do in the preferences until the import ends.
    void importing(quint64 run, const QStringList& files) override;
    // The last file's rows and the end of the import's mark reach the file
    // in one write.
    QCoro::Task<> saved() override;
    // Shown in the panel's banner and posted, without sound, as a
    // notification of its own; one that says the import is not saved is
    // posted again without that once a write lands.
    void reportImport(const QString& message) override;

private:
    // Keeps the names of the files still to do in the preferences.
    void markUnderWay();
    // Adds what an import found to the stored identifiers.
    void rememberListings(const QHash<QString, QString>& listings);
    // Past this many identifiers only those of listings in use are kept.
    static constexpr qsizetype kMaxListings = 1000;

    Store& store_;
    QMap<quint64, QStringList> runs_;  // imports under way: their files still to do
    QSet<quint64> landed_;             // of those, the ones whose every file is in place
    // A file's rows were put in place by the import now running on this
    // thread; the run's next call names it.
    bool landing_ = false;
    QHash<QString, QString> unsavedNotices_;  // notification tag -> report
};
