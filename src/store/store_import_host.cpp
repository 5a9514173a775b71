#include "store/store_import_host.h"

#include <QUuid>

#include "platform/notifications.h"
#include "sources/settings.h"
#include "store/store.h"
#include "text/translation.h"

QList<Item> StoreImportHost::items() const { return store_.items(); }
void StoreImportHost::putQuote(const QString& symbol, const Quote& quote) { store_.setQuote(symbol, quote); }
QList<Portfolio> StoreImportHost::portfolios() const { return store_.portfolios(); }
QString StoreImportHost::activePortfolio() const { return store_.activePortfolio(); }
QString StoreImportHost::displayCurrency() const { return store_.displayCurrency(); }

void StoreImportHost::apply(const ImportChange& change) {
    // The portfolios first: no item holds a position under an unknown id.
    if (!change.newPortfolios.isEmpty()) store_.setPortfolios(store_.portfolios() + change.newPortfolios);
    store_.setItems(change.items);
    if (change.activePortfolio) store_.setActivePortfolio(*change.activePortfolio);
    if (change.displayCurrency) store_.setDisplayCurrency(*change.displayCurrency);
}

QStringList StoreImportHost::marketSuffixes() const {
    for (const MarketChoice& m : Store::markets())
        if (m.code == store_.market()) return m.suffixes;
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
    const auto access = store_.marketAccess();
    auto fetching = access->quote(symbol);
    const Quote quote = co_await fetching;
    co_return quote;
}

QCoro::Task<QList<SearchResult>> StoreImportHost::search(QString query) {
    const auto access = store_.marketAccess();
    auto searching = access->lookup ? access->lookup(query) : access->search(query);
    const QList<SearchResult> hits = co_await searching;
    co_return hits;
}

void StoreImportHost::startRefresh() {
    // Runs on by itself; a refresh never fails.
    store_.refresh();
}

bool StoreImportHost::importData(const QByteArray& bytes, QString* rejection) {
    return store_.importData(bytes, rejection);
}

void StoreImportHost::importing(quint64 run, const QStringList& files) {
    if (files.isEmpty())
        runs_.remove(run);
    else
        runs_.insert(run, files);
    QStringList underWay;
    for (const QStringList& left : std::as_const(runs_)) underWay += left;
    if (underWay.isEmpty())
        Settings::importsUnderWay.remove(store_.defaults());
    else
        Settings::importsUnderWay.set(underWay, store_.defaults());
    store_.setImporting(runs_.isEmpty() ? std::nullopt : std::optional(runs_.last().first()));
}

QCoro::Task<> StoreImportHost::saved() {
    auto saving = store_.saved();
    co_await saving;
}

void StoreImportHost::reportImport(const QString& result) {
    // What was imported is in use but would be gone at the next start.
    const QString message =
        store_.unsaved() ? t(QStringLiteral("Not saved: the preferences file could not be written.")) + u'\n' + result
                         : result;
    store_.setImportMessage(message);
    // A fresh tag: a later import never replaces an earlier one's notice.
    Notifications::post(QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("Vendane"), message,
                        false);
}
