#pragma once
// Turns broker CSV exports of holdings or transactions, and backups, into the
// user's portfolios. Files, rows and look-ups are handled strictly one after
// the other on the GUI thread.
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <exception>
#include <functional>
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

    // Why a row was left out, or added without a figure or with one in
    // doubt: a cell that could not be read, no exchange rate, no price.
    enum class Figure { unreadable, unsure, unreadableBuyPrice, noRate, noRateBuyPrice, noPrice };
    // The note naming the rows of one of those.
    static QString figureNote(Figure why, const QStringList& names);

    // Why a look-up left a row's listing open: the source's request limit
    // holds (a daily one, or one still there after waiting), or the source
    // did not answer (no connection, a time-out, a server error, an answer
    // it could not read: any failure but one about the symbol). Neither says
    // anything about the symbol.
    enum class Unanswered { limit, outage };
    // The notes naming the rows added without price for one of those.
    static QString unansweredNote(Unanswered why, const QStringList& names);
    // The notes naming the rows left out for one of those: they may stand
    // for a position already held, which stays as it was.
    static QString leftOutNote(Unanswered why, const QStringList& names);
    // A transaction export that leaves its depot as it was, naming the
    // holdings no source could answer by why.
    static QString leftAsItWas(const QStringList& limited, const QStringList& unanswered);
    // Portfolio id for a name from a file. A name that matches neither a
    // portfolio nor one of `added` gets a new portfolio, appended to `added`.
    QString portfolioID(const std::optional<QString>& name, QList<Portfolio>& added) const;

    // None when nothing is found. A source that could not answer (after a
    // short rate limit was waited out) throws Unanswered: the row then keeps
    // its own identifier rather than taking another listing.
    QCoro::Task<std::optional<Listing>> resolve(std::optional<QString> symbol, std::optional<QString> isin,
                                                std::optional<QString> name);
    QCoro::Task<std::optional<Listing>> resolveEuro(QString isin, QString name, QStringList longNames,
                                                    double refPrice, QString refCurrency);
    // The longest rate-limit wait taken for a short one; a service that asks
    // for more has a lasting limit.
    static constexpr std::chrono::seconds kLongestWait{120};
    // The wait when the service does not say how long.
    static constexpr std::chrono::seconds kLimitWait{60};
    // Exchange rank of a search hit for the current preferred market.
    int rank(const SearchResult& hit) const;

private:
    QCoro::Task<QString> importHoldings(Csv::Table table);
    QCoro::Task<QString> importTransactions(QList<QStringList> rows, Tx::Columns columns, QString depot,
                                            bool tradeRepublic);
    QCoro::Task<std::optional<Listing>> find(std::optional<QString> symbol, std::optional<QString> isin,
                                             std::optional<QString> name);
    QCoro::Task<std::optional<Listing>> findEuro(QString isin, QString name, QStringList longNames, double refPrice,
                                                 QString refCurrency);
    // The quote, or none when the source does not know the symbol; throws
    // Unanswered. Each symbol is asked once per row.
    QCoro::Task<std::optional<Quote>> tryQuote(QString symbol);
    // The hits, none when nothing is found; throws Unanswered.
    QCoro::Task<QList<SearchResult>> searchFor(QString query);
    QCoro::Task<QList<SearchResult>> typedSearch(QString query);
    // Whether to ask again after a failure: true once a short rate limit is
    // waited out; false for an answer about the symbol. Throws Unanswered
    // for a lasting limit or an outage.
    QCoro::Task<bool> askAgain(std::exception_ptr failure, int waited);
    // Asks until the source answers: the answer, or nothing when the source
    // does not know what was asked (or the importer is gone). A short rate
    // limit is waited out and asked again; throws Unanswered as askAgain.
    template <class T>
    QCoro::Task<std::optional<T>> untilAnswered(std::function<QCoro::Task<T>()> ask);
    // The currency a listing trades in, as a source named it before (in the
    // symbol information or its quote) or the symbol itself names it, else
    // as the source states it now; none when no source can say. A figure is
    // never converted by a guess. Throws Unanswered.
    QCoro::Task<std::optional<QString>> currencyOf(QString symbol, std::optional<Quote> quote);
    // A new row: its look-ups start afresh.
    void newRow() { quoted_.clear(); }
    // A listing the application knows, with its quote: the source's (fresh)
    // when it answers, else the one held, if any. Nothing when the source
    // does not know the symbol.
    struct Known {
        QString symbol;
        std::optional<Quote> quote;
        bool fresh = false;
    };
    QCoro::Task<std::optional<Known>> quoteKnown(QString symbol);
    // Where a row's look-ups lead: to a listing proven by a source or by an
    // identifier that stands for it, to nothing found, or to no answer. A
    // name alone is never proof.
    struct Road {
        enum Kind { proven, notFound, unanswered } kind = notFound;
        std::optional<Listing> listing;  // proven
        std::optional<Quote> quote;      // a source's when fresh, else the one held
        bool fresh = false;
        bool learnt = false;  // a source found the listing just now
        Unanswered why = Unanswered::outage;
    };
    // `own` is what the row is written under without listing, `symbol` a
    // symbol the row gives beside it, `known` the listing an earlier import
    // found for `own`; `look` asks the sources and throws Unanswered.
    QCoro::Task<Road> roadTo(QString own, std::optional<QString> symbol, std::optional<QString> name,
                             std::optional<QString> known, std::function<QCoro::Task<std::optional<Listing>>()> look);
    // The symbols of the positions portfolio `pid` holds that none of `ties`
    // names: what a row no source could answer may stand for.
    QStringList untied(const QString& pid, const QSet<QString>& ties) const;

    ImportHost* host_;
    // The quotes of the current row's look-ups, a failed one as none.
    QHash<QString, std::optional<Quote>> quoted_;
    // Set for the rest of an import once a rate limit outlasted its wait.
    bool limitHolds_ = false;
    quint64 runs_ = 0;
    // Expires with the importer: an import whose store was destroyed while
    // it waited ends at its next step without touching anything.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
