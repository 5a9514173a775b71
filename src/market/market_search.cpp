#include <future>

#include "market/eod.h"
#include "market/finn.h"
#include "market/market.h"
#include "market/routing.h"
#include "sources/sym.h"

namespace {
// A symbol with an exchange suffix, which Finnhub's plans rarely serve.
bool listedAbroad(const QString& symbol) {
    return symbol.contains(QLatin1Char('.')) && !symbol.startsWith(QLatin1Char('^')) &&
           symbol != QLatin1String("000001.SS");
}

template <class F>
auto quietly(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const std::exception&) {
        return {};
    }
}
}  // namespace

QList<SearchResult> Market::search(const QString& query) {
    const Setup setup = Setup::read();
    if (setup.eodhdKey()) return EOD::search(query, *setup.key);

    // CoinGecko on a thread of its own (never this pool: a pool thread must
    // not wait on work queued behind it) while OpenFIGI runs here.
    auto crypto = std::async(std::launch::async, [&setup, query] { return quietly([&] { return setup.sources.geckoSearch(query); }); });
    QList<SearchResult> hits = quietly([&] { return setup.sources.figiSearch(query); });
    if (hits.isEmpty() && setup.finnhub() && setup.key)
        hits = quietly([&] { return Finn::search(query, *setup.key); });
    hits.append(crypto.get());
    return hits;
}

void Market::prefetch(const QStringList& symbols) {
    const Setup setup = Setup::read();
    if (!setup.eodhdKey()) quietly([&] { setup.sources.geckoPrefetch(symbols); return 0; });
    if (!setup.google()) return;

    QStringList sheet;
    for (const QString& s : symbols) {
        if (s.endsWith(QLatin1String("=X")) || Sym::isCrypto(s)) continue;
        if (!setup.key || (setup.finnhub() && listedAbroad(s))) sheet.append(s);
    }
    const qsizetype kept = sheet.size();
    for (qsizetype i = 0; i < kept; ++i)
        if (const auto alt = quietly([&] { return setup.sources.alternate(sheet.at(i)); })) sheet.append(*alt);

    try {
        setup.sources.sheetPrefetch(sheet);
        issue.set(std::nullopt);
    } catch (const MarketError& e) {
        if (e.kind() == MarketError::googleLost || e.kind() == MarketError::limit || e.kind() == MarketError::busy)
            issue.set(e);
    } catch (const std::exception&) {
        // Anything else says nothing about the sources; the quotes will tell.
    }
}

Market::KeyTest Market::test(DataProvider provider, const QString& key) {
    const QString probe = QStringLiteral("AAPL");
    try {
        if (provider == DataProvider::finnhub)
            Finn::quote(probe, key);
        else
            EOD::quote(probe, key);
        return {};
    } catch (const MarketError& e) {
        return {true, e};
    } catch (const TransportError&) {
        return {false, std::nullopt};
    } catch (const std::exception&) {
        return {true, MarketError(MarketError::unsupported)};
    }
}
