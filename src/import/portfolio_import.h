#pragma once
// Turns broker CSV exports of holdings or transactions, and backups, into the
// user's portfolios. Files, rows and look-ups are handled strictly one after
// the other on the GUI thread.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "import/csv_table.h"
#include "import/import_host.h"
#include "import/transactions.h"

class PortfolioImport {
public:
    // The host outlives every import (it is the application's store).
    explicit PortfolioImport(ImportHost& host) : host_(&host) {}

    struct Listing {
        QString symbol;
        std::optional<QString> name;
        friend bool operator==(const Listing&, const Listing&) = default;
    };

    // Imports the files in order, publishes the joined report and posts it.
    QCoro::Task<QString> importFiles(QStringList paths);
    // The report of one CSV file.
    QCoro::Task<QString> importCSV(QByteArray bytes, QString fileName);

    // The note that names positions added without price (at most eight).
    static QString missingNote(const QStringList& names);
    // The note that names rows left out because a figure is not finite.
    static QString refusedNote(const QStringList& names);
    // Portfolio id for a name from a file. A name that matches neither a
    // portfolio nor one of `added` gets a new portfolio, appended to `added`.
    QString portfolioID(const std::optional<QString>& name, QList<Portfolio>& added) const;

    QCoro::Task<std::optional<Listing>> resolve(std::optional<QString> symbol, std::optional<QString> isin,
                                                std::optional<QString> name);
    QCoro::Task<std::optional<Listing>> resolveEuro(QString isin, QString name, QStringList longNames,
                                                    double refPrice, QString refCurrency);
    // Exchange rank of a search hit for the current preferred market.
    int rank(const SearchResult& hit) const;

private:
    QCoro::Task<QString> importHoldings(Csv::Table table);
    QCoro::Task<QString> importTransactions(QList<QStringList> rows, Tx::Columns columns, QString depot,
                                            bool tradeRepublic);
    QCoro::Task<std::optional<Quote>> tryQuote(QString symbol);
    QCoro::Task<QList<SearchResult>> typedSearch(QString query);

    ImportHost* host_;
    // Expires with the importer: an import whose store was destroyed while
    // it waited ends at its next step without touching anything.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
