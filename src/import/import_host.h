#pragma once
// What the import needs of the application state and the market data. The
// store implements it; tests give an in-memory one. Every member runs on the
// GUI thread.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include "records/item.h"
#include "records/portfolio.h"
#include "records/quote.h"
#include "records/search_result.h"

// All that one import changes in the user's lists.
struct ImportChange {
    QList<Portfolio> newPortfolios;  // appended to the portfolio list
    QList<Item> items;               // the whole item list
    std::optional<QString> activePortfolio;
    std::optional<QString> displayCurrency;
    // For the identifier a row without listing is written under (an ISIN,
    // a WKN, a name in capitals), the listing a source found for it.
    QHash<QString, QString> listings;
};

class ImportHost {
public:
    virtual ~ImportHost() = default;

    virtual QList<Item> items() const = 0;
    virtual void putQuote(const QString& symbol, const Quote& quote) = 0;
    virtual QList<Portfolio> portfolios() const = 0;
    virtual QString activePortfolio() const = 0;
    virtual QString displayCurrency() const = 0;
    // The quote the application holds for a symbol, if any.
    virtual std::optional<Quote> heldQuote(const QString& symbol) const = 0;
    // The listing an earlier import found for an identifier that a row
    // without listing would be written under; none when none did.
    virtual std::optional<QString> listingOf(const QString& identifier) const = 0;

    // Puts an import's change in place and saves it, in one step: an import
    // stopped before it leaves the lists as they were.
    virtual void apply(const ImportChange& change) = 0;

    // Symbol suffixes of the preferred market ({""} for the US).
    virtual QStringList marketSuffixes() const = 0;
    virtual QString market() const = 0;
    virtual bool inMarket(const SearchResult& result) const = 0;

    // amount ÷ rate(from) × rate(to), loading missing rates; nothing when a
    // rate stays unknown.
    virtual QCoro::Task<std::optional<double>> convert(double amount, QString from, QString to) = 0;
    // The market data; both throw on failure, a search also when its
    // sources failed without a hit.
    virtual QCoro::Task<Quote> quote(QString symbol) = 0;
    virtual QCoro::Task<QList<SearchResult>> search(QString query) = 0;
    // The trading currency a source states for a listing, none when none
    // does; throws as quote does when the source does not answer.
    virtual QCoro::Task<std::optional<QString>> currencyOf(QString symbol) = 0;
    // Waits out a source's rate limit before it is asked again.
    virtual QCoro::Task<> pause(std::chrono::milliseconds wait) { co_await QCoro::sleepFor(wait); }

    // Starts a refresh that the import does not wait for.
    virtual void startRefresh() = 0;
    // Restores a backup; false when the bytes are not one, with the sentence
    // for the user (which part could not be read) in *rejection.
    virtual bool importData(const QByteArray& bytes, QString* rejection) = 0;
    // Waits until what the import changed is written, or its write failed.
    virtual QCoro::Task<> saved() { co_return; }
    // The names of the files of import `run` not yet imported, the first
    // being imported now; empty once the import has ended. What is left when
    // the application ends names an import cut short.
    virtual void importing(quint64 run, const QStringList& files) {
        (void)run;
        (void)files;
    }
    // The joined report: shown in the panel's banner and posted as a
    // notification (plain text; the notifier escapes it for markup).
    virtual void reportImport(const QString& message) = 0;
};
