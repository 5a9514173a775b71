#include "store/market_access.h"

#include "sources/ecb.h"

MarketAccess MarketAccess::real() {
    MarketAccess m;
    m.quote = [](const QString&) -> Quote { throw MarketError(MarketError::noSource); };
    m.search = [](const QString&) { return QList<SearchResult>(); };
    m.prefetch = [](const QStringList&) {};
    m.summary = [](const QString&) -> QJsonObject { throw MarketError(MarketError::noSource); };
    m.issue = [] { return std::optional<MarketError>(); };
    m.rate = [](const QString& code) { return ECB::rate(code); };
    m.convert = [](double amount, const QString& from, const QString& to) { return ECB::convert(amount, from, to); };
    return m;
}
