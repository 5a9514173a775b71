#include "store/market_access.h"

#include "market/market.h"
#include "sources/ecb.h"

MarketAccess MarketAccess::real() {
    MarketAccess m;
    m.quote = [](const QString& symbol) { return Market::quote(symbol); };
    m.search = [](const QString& query) { return Market::search(query); };
    m.searchHits = [](const QString& query) { return Market::searchHits(query); };
    m.lookup = [](const QString& query) { return Market::lookup(query); };
    m.prefetch = [](const QStringList& symbols) { return Market::prefetch(symbols); };
    m.summary = [](const QString& symbol) { return Market::summary(symbol); };
    m.currency = [](const QString& symbol) { return Market::currency(symbol); };
    m.history = [](const QString& symbol, const QString& range) { return Market::history(symbol, range); };
    m.issue = [] { return Market::issue.get(); };
    m.rate = [](const QString& code) { return ECB::rate(code); };
    m.convert = [](double amount, const QString& from, const QString& to) { return ECB::convert(amount, from, to); };
    m.round = [] { return ECB::round(); };
    return m;
}
