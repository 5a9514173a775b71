#include "market/eod.h"
#include "market/finn.h"
#include "market/market.h"
#include "market/routing.h"
#include "market/spark.h"
#include "sources/gecko.h"
#include "sources/sym.h"

namespace {
using Market::Setup;

bool isPair(const QString& symbol) { return symbol.endsWith(QLatin1String("=X")); }

// A source asked first (or as a fallback): its problems are recorded.
Quote recording(const std::function<Quote(const QString&)>& source, const QString& symbol) {
    try {
        return source(symbol);
    } catch (const MarketError& e) {
        Market::record(e);
        throw;
    }
}

// EODHD or Finnhub with the key. A success clears the banner; a rejected key
// is final; other problems of the provider fall back to the ECB for a pair
// and to Google when signed in.
Quote keyed(const Setup& setup, const QString& symbol) {
    std::optional<MarketError> failure;
    try {
        Quote q = setup.finnhub() ? Finn::quote(symbol, *setup.key) : EOD::quote(symbol, *setup.key);
        Market::issue.set(std::nullopt);
        return q;
    } catch (const MarketError& e) {
        failure = e;
    }
    if (failure->kind() != MarketError::invalidKey) {
        if (isPair(symbol)) return recording(setup.sources.ecbQuote, symbol);
        if (setup.google()) return recording(setup.sources.googleQuote, symbol);
    }
    Market::record(*failure);
    throw *failure;
}

Quote route(const Setup& setup, const QString& symbol) {
    if (isPair(symbol) && (!setup.key || setup.finnhub())) return recording(setup.sources.ecbQuote, symbol);
    if (Sym::isCrypto(symbol) || Gecko::metals().contains(symbol)) {
        if (setup.eodhdKey()) return keyed(setup, symbol);
        Quote q = recording(setup.sources.geckoQuote, symbol);
        // CoinGecko answers again: its rate-limit banner has had its day.
        Market::issue.with([](std::optional<MarketError>& i) {
            if (i && i->kind() == MarketError::sourceBusy) i.reset();
        });
        return q;
    }
    if (setup.key) return keyed(setup, symbol);
    if (setup.google()) return recording(setup.sources.googleQuote, symbol);
    const MarketError none(MarketError::noSource);
    Market::record(none);
    throw none;
}
}  // namespace

Quote Market::quote(const QString& symbol) {
    Quote q = route(Setup::read(), symbol);
    q.closes = appendSpark(symbol, q);
    return q;
}
