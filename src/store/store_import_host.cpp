/*
 * Gives the import its view of the store: most calls pass straight through, while the rest keep
 * track of which files are still to do and which reports are not yet on disk. A run announces its
 * files through importing(), lands rows through apply() or importData(), then either announces the
 * next file or waits in saved(). The landing_ flag links those steps, so their order matters. The
 * list of files still to do is kept in the preferences, where takeUnfinishedImport() can find it
 * if an import is cut short.
 */
#include "store/store_import_host.h"

#include <QJsonObject>
#include <QUuid>
#include <utility>

#include "platform/notifications.h"
#include "sources/settings.h"
#include "store/store.h"

// The connection ends with the store, not with this object, while the lambda uses members of this
// object. The host must therefore last as long as the store can emit; Store creates it once and
// keeps it.
StoreImportHost::StoreImportHost(Store& store) : store_(store) {
    QObject::connect(&store_, &Store::savesLanded, &store_, [this] {
        // The value is the bare report, without the "Not saved" line, and goes out under the tag
        // of the first notice.
        for (auto it = unsavedNotices_.cbegin(); it != unsavedNotices_.cend(); ++it)
            Notifications::post(it.key(), QStringLiteral("Vendane"), it.value(), false);
        // Emptied so that the next write does not post the same reports again.
        unsavedNotices_.clear();
    });
}

QList<Item> StoreImportHost::items() const { return store_.items(); }
// The store's answer is dropped, so the import does not learn of a quote that was refused.
void StoreImportHost::putQuote(const QString& symbol, const Quote& quote) { store_.setQuote(symbol, quote); }
QList<Portfolio> StoreImportHost::portfolios() const { return store_.portfolios(); }
QString StoreImportHost::activePortfolio() const { return store_.activePortfolio(); }
QString StoreImportHost::displayCurrency() const { return store_.displayCurrency(); }

// Returns a copy, so the caller's quote outlives later changes to the table.
std::optional<Quote> StoreImportHost::heldQuote(const QString& symbol) const {
    const auto it = store_.quotes().constFind(symbol);
    return it == store_.quotes().cend() ? std::nullopt : std::optional(*it);
}

// A missing entry, a value that is not a string and an empty symbol all count as unknown.
std::optional<QString> StoreImportHost::listingOf(const QString& identifier) const {
    const QJsonValue symbol = Settings::importedListings.get(store_.defaults())[identifier];
    return symbol.isString() && !symbol.toString().isEmpty() ? std::optional(symbol.toString()) : std::nullopt;
}

// New pairs overwrite stored ones with the same identifier. With 998 stored and 5 new ones the
// table reaches 1003 and is pruned; at exactly 1000 it is left whole.
void StoreImportHost::rememberListings(const QHash<QString, QString>& listings) {
    if (listings.isEmpty()) return;
    const QJsonValue stored = Settings::importedListings.get(store_.defaults());
    QJsonObject known = stored.isObject() ? stored.toObject() : QJsonObject();
    for (auto it = listings.cbegin(); it != listings.cend(); ++it) known.insert(it.key(), it.value());
    // Grown past its bound, it keeps the identifiers of listings still in use.
    if (known.size() > kMaxListings) {
        // The table maps identifier to symbol, so use is judged by the value. Identifiers just
        // added are pruned too if no item has their symbol.
        QSet<QString> inUse;
        for (const Item& item : store_.items()) inUse.insert(item.symbol);
        for (auto it = known.begin(); it != known.end();)
            it = inUse.contains(it.value().toString()) ? std::next(it) : known.erase(it);
    }
    Settings::importedListings.set(known, store_.defaults());
}

void StoreImportHost::apply(const ImportChange& change) {
    // The run names its next file (or ends) in this same turn: the mark
    // changes in the write that brings the rows.
    store_.saveTurnInOneWrite();
    // Tells saved() that rows have landed; the next importing() call clears it.
    landing_ = true;
    // The portfolios first: no item holds a position under an unknown id.
    if (!change.newPortfolios.isEmpty()) store_.setPortfolios(store_.portfolios() + change.newPortfolios);
    store_.setItems(change.items);
    if (change.activePortfolio) store_.setActivePortfolio(*change.activePortfolio);
    if (change.displayCurrency) store_.setDisplayCurrency(*change.displayCurrency);
    // Has to follow setItems(): pruning looks at the store's items, and the new listings must
    // already count as in use.
    rememberListings(change.listings);
}

QStringList StoreImportHost::marketSuffixes() const {
    for (const MarketChoice& m : Store::markets())
        if (m.code == store_.market()) return m.suffixes;
    // An unknown market still yields one element, so a caller looping over suffixes runs once.
    return {QString()};
}

QString StoreImportHost::market() const { return store_.market(); }
bool StoreImportHost::inMarket(const SearchResult& result) const { return store_.inMarket(result); }

QCoro::Task<std::optional<double>> StoreImportHost::convert(double amount, QString from, QString to) {
    auto converting = store_.convert(amount, from, to);
    const std::optional<double> converted = co_await converting;
    co_return converted;
}

QCoro::Task<Quote> StoreImportHost::quote(QString symbol) {
    // The shared pointer keeps the market layer alive across the wait. A failed fetch throws
    // through to the caller.
    const auto access = store_.marketAccess();
    auto fetching = access->quote(symbol);
    const Quote quote = co_await fetching;
    co_return quote;
}

QCoro::Task<QList<SearchResult>> StoreImportHost::search(QString query) {
    const auto access = store_.marketAccess();
    // The lookup function is optional; when it is set, it takes the place of the general search.
    auto searching = access->lookup ? access->lookup(query) : access->search(query);
    const QList<SearchResult> hits = co_await searching;
    co_return hits;
}

QCoro::Task<std::optional<QString>> StoreImportHost::currencyOf(QString symbol) {
    const auto access = store_.marketAccess();
    if (!access->currency) co_return std::nullopt;
    auto asking = access->currency(symbol);
    const std::optional<QString> said = co_await asking;
    co_return said;
}

void StoreImportHost::startRefresh() {
    // Runs on by itself; a refresh never fails.
    store_.refresh();
}

bool StoreImportHost::importData(const QByteArray& bytes, QString* rejection) {
    const bool restored = store_.importData(bytes, rejection);
    // Only a restore that succeeded counts as landed; a rejected document leaves the flag as it
    // was.
    if (restored) landing_ = true;
    return restored;
}

void StoreImportHost::importing(quint64 run, const QStringList& files) {
    // Cleared first, so that rows of a file already dealt with are not credited to another run in
    // saved().
    landing_ = false;
    if (files.isEmpty()) {
        runs_.remove(run);
        landed_.remove(run);
    } else {
        runs_.insert(run, files);
    }
    markUnderWay();
    // The map is ordered by run number, so the highest run's first file is shown. When that run
    // ends, the name falls back to the next lower one.
    store_.setImporting(runs_.isEmpty() ? std::nullopt : std::optional(runs_.last().first()));
}

void StoreImportHost::markUnderWay() {
    QStringList underWay;
    for (auto it = runs_.cbegin(); it != runs_.cend(); ++it)
        if (!landed_.contains(it.key())) underWay += it.value();
    if (underWay.isEmpty())
        Settings::importsUnderWay.remove(store_.defaults());
    else
        Settings::importsUnderWay.set(underWay, store_.defaults());
}

QCoro::Task<> StoreImportHost::saved() {
    // An import asks once its last file is done. When that file's rows were
    // just put in place, the asking run is the one at its last file; should
    // two be, the mark goes when the run ends, as it would without rows.
    if (std::exchange(landing_, false)) {
        // With run 1 at {a} and run 2 at {b, c}, only run 1 is at its last file, so it is marked
        // landed and b and c stay stored. With {a} and {b} the owner is unclear and both stay.
        QList<quint64> atLast;
        for (auto it = runs_.cbegin(); it != runs_.cend(); ++it)
            if (it.value().size() == 1 && !landed_.contains(it.key())) atLast.append(it.key());
        if (atLast.size() == 1) {
            landed_.insert(atLast.first());
            markUnderWay();
        }
    }
    auto saving = store_.saved();
    co_await saving;
}

void StoreImportHost::reportImport(const QString& result) {
    // Read once, so the banner and the stored notice agree even if the state changes later.
    const bool unsaved = store_.unsaved();
    store_.setImportMessage(result, unsaved);
    // A fresh tag: a later import never replaces an earlier one's notice.
    const QString tag = QUuid::createUuid().toString(QUuid::WithoutBraces);
    Notifications::post(tag, QStringLiteral("Vendane"), *store_.importMessage(), false);
    if (unsaved) unsavedNotices_.insert(tag, result);
}
