#include "support/fake_store.h"

#include "platform/prefs.h"

using namespace Qt::StringLiterals;

FakeStore::FakeStore() : access_(std::make_shared<const MarketAccess>()) { fx_.insert(u"EUR"_s, 1.0); }

void FakeStore::setItems(QList<Item> items) {
    items_ = std::move(items);
    Q_EMIT changed(Change::items);
}

void FakeStore::setIndices(QList<Item> indices) {
    indices_ = std::move(indices);
    Q_EMIT changed(Change::indices);
}

void FakeStore::setPortfolios(QList<Portfolio> portfolios) {
    portfolios_ = std::move(portfolios);
    Q_EMIT changed(Change::portfolios);
}

void FakeStore::setAlerts(QList<PriceAlert> alerts) {
    alerts_ = std::move(alerts);
    Q_EMIT changed(Change::alerts);
}

void FakeStore::setManualQuotes(QMap<QString, ManualQuote> quotes) {
    manualQuotes_ = std::move(quotes);
    Q_EMIT changed(Change::manualQuotes);
}

void FakeStore::setActivePortfolio(const QString& id) {
    activePortfolio_ = id;
    Q_EMIT changed(Change::portfolios);
}

void FakeStore::setHidden(QSet<QString> hidden) {
    hidden_ = std::move(hidden);
    Q_EMIT changed(Change::hidden);
}

void FakeStore::setDisplayCurrency(const QString& code) {
    displayCurrency_ = code;
    Q_EMIT changed(Change::displayCurrency);
}

void FakeStore::setMenuBarSymbols(QStringList symbols) {
    menuBarSymbols_ = std::move(symbols);
    Q_EMIT changed(Change::menuBar);
}

void FakeStore::setGoogleConnectedState(bool connected) {
    googleConnected_ = connected;
    Q_EMIT changed(Change::dataSource);
}

void FakeStore::setNoQuote(QSet<QString> symbols) {
    noQuote_ = std::move(symbols);
    Q_EMIT changed(Change::noQuote);
}

void FakeStore::setDividends(QHash<QString, Dividend> dividends) {
    dividends_ = std::move(dividends);
    Q_EMIT changed(Change::dividends);
}

void FakeStore::setRate(const QString& code, double perEuro) {
    fx_.insert(code, perEuro);
    Q_EMIT changed(Change::rates);
}

void FakeStore::setLoading(bool on) {
    loading_ = on;
    Q_EMIT changed(Change::loading);
}

void FakeStore::setDataIssue(std::optional<MarketError> issue) {
    dataIssue_ = std::move(issue);
    Q_EMIT changed(Change::dataSource);
}

void FakeStore::add(const Item& item, const std::optional<Quote>& quote) {
    QList<Item> list = items_;
    list.removeIf([&](const Item& i) { return i.symbol == item.symbol; });
    list.append(item);
    setItems(std::move(list));
    if (quote) setQuote(item.symbol, *quote);
}

Prefs& FakeStore::defaults() const { return Prefs::shared(); }

void FakeStore::setMarketAccess(MarketAccess access) {
    access_ = std::make_shared<const MarketAccess>(std::move(access));
}

bool FakeStore::setQuote(const QString& symbol, const Quote& quote) {
    quotes_.insert(symbol, quote);
    Q_EMIT changed(Change::quotes);
    return true;
}

QCoro::Task<std::optional<double>> FakeStore::convert(double amount, QString from, QString to) {
    co_return from == to ? std::optional<double>(amount) : convertAt(amount, rate(from), rate(to));
}

QCoro::Task<> FakeStore::refresh() {
    calls.append(u"refresh"_s);
    co_return;
}

void FakeStore::search(const QString& query) {
    searching_ = !query.trimmed().isEmpty();
    calls.append(u"search "_s + query);
}

void FakeStore::update(const Item& item) {
    QList<Item> list = items_;
    const auto at = std::find_if(list.begin(), list.end(), [&](const Item& i) { return i.symbol == item.symbol; });
    const bool keep = item.favorite || item.held();
    if (at != list.end() && keep)
        *at = item;
    else if (at != list.end())
        list.erase(at);
    else if (keep)
        list.append(item);
    setItems(std::move(list));
}

void FakeStore::moveItem(const QString& symbol, int toInsertion, const QList<Item>&) {
    calls.append(u"move %1 %2"_s.arg(symbol).arg(toInsertion));
}

void FakeStore::moveIndex(const QString& symbol, int toInsertion, const QList<Item>&) {
    calls.append(u"move tile %1 %2"_s.arg(symbol).arg(toInsertion));
}

void FakeStore::addToBar(const QString& symbol, const QString& name) {
    QList<Item> bar = indices_;
    bar.append(Item{symbol, name, true, false, {}});
    setIndices(std::move(bar));
}

void FakeStore::removeIndex(const QString& symbol) {
    QList<Item> bar = indices_;
    bar.removeIf([&](const Item& i) { return i.symbol == symbol; });
    setIndices(std::move(bar));
}

void FakeStore::setPosition(const DetailRef& ref, const QString& portfolio, const std::optional<Position>& position) {
    update(withPosition(ref, portfolio, position));
}

void FakeStore::renamePortfolio(const QString& id, const QString& name) {
    QList<Portfolio> list = portfolios_;
    for (Portfolio& p : list)
        if (p.id == id) p.name = name;
    setPortfolios(std::move(list));
}

void FakeStore::deletePortfolio(const QString& id) {
    QList<Portfolio> list = portfolios_;
    list.removeIf([&](const Portfolio& p) { return p.id == id; });
    setPortfolios(std::move(list));
}

QCoro::Task<bool> FakeStore::setManual(QString symbol, double price, std::optional<QString> ref,
                                       std::optional<QString> refName) {
    ManualQuote quote;
    quote.price = price;
    quote.ref = std::move(ref);
    quote.refName = std::move(refName);
    QMap<QString, ManualQuote> quotes = manualQuotes_;
    quotes.insert(symbol, quote);
    setManualQuotes(std::move(quotes));
    co_return true;
}

void FakeStore::removeManual(const QString& symbol) {
    QMap<QString, ManualQuote> quotes = manualQuotes_;
    quotes.remove(symbol);
    setManualQuotes(std::move(quotes));
}

void FakeStore::setDataProvider(DataProvider provider) {
    dataProvider_ = provider;
    Q_EMIT changed(Change::dataSource);
}

void FakeStore::setGoogleConnected(bool connected) { setGoogleConnectedState(connected); }

bool FakeStore::importData(const QByteArray&, QString* rejection) {
    if (rejection) *rejection = u"not a backup"_s;
    return false;
}

std::optional<QString> FakeStore::writeBackup(const QString& path) const {
    calls.append(u"backup "_s + path);
    return std::nullopt;
}
