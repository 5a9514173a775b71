#include "market/eod.h"
#include "market/finn.h"
#include "market/market.h"
#include "market/routing.h"
#include "market/spark.h"
#include "sources/gecko.h"
#include "sources/sym.h"

namespace {
using Market::Setup;
using Source = std::function<QCoro::Task<Quote>(const QString&)>;

bool isPair(const QString& symbol) { return symbol.endsWith(QLatin1String("=X")); }

// A source asked first (or as a fallback): its problems are recorded.
QCoro::Task<Quote> recording(Source source, QString symbol, QString name) {
    std::optional<MarketError> failure;
    try {
        auto asking = source(symbol);
        Quote q = co_await asking;
        q.source = name;
        co_return q;
    } catch (const MarketError& e) {
        failure = e;
    }
    Market::record(*failure);
    throw *failure;
}

// EODHD or Finnhub with the key. A success clears the banner; a rejected key
// is final; other problems of the provider fall back to the ECB for a pair
// and to Google when signed in.
QCoro::Task<Quote> keyed(Setup setup, QString symbol) {
    std::optional<MarketError> failure;
    try {
        auto asking = setup.withKey(&Finn::quote, &EOD::quote, symbol);
        Quote q = co_await asking;
        q.source = setup.finnhub() ? QStringLiteral("finnhub") : QStringLiteral("eodhd");
        Market::issue.set(std::nullopt);
        co_return q;
    } catch (const MarketError& e) {
        failure = e;
    }
    if (failure->kind() != MarketError::invalidKey) {
        if (isPair(symbol)) {
            auto fallback = recording(setup.sources.ecbQuote, symbol, QStringLiteral("ecb"));
            Quote q = co_await fallback;
            co_return q;
        }
        if (setup.google()) {
            auto fallback = recording(setup.sources.googleQuote, symbol, QStringLiteral("google"));
            Quote q = co_await fallback;
            co_return q;
        }
    }
    Market::record(*failure);
    throw *failure;
}

QCoro::Task<Quote> route(Setup setup, QString symbol) {
    if (isPair(symbol) && (!setup.key || setup.finnhub())) {
        auto asking = recording(setup.sources.ecbQuote, symbol, QStringLiteral("ecb"));
        Quote q = co_await asking;
        co_return q;
    }
    if (Sym::isCrypto(symbol) || Gecko::metals().contains(symbol)) {
        if (setup.eodhdKey()) {
            auto asking = keyed(setup, symbol);
            Quote q = co_await asking;
            co_return q;
        }
        auto asking = recording(setup.sources.geckoQuote, symbol, QStringLiteral("coingecko"));
        Quote q = co_await asking;
        // CoinGecko answers again: its rate-limit banner has had its day.
        Market::issue.with([](std::optional<MarketError>& i) {
            if (i && i->kind() == MarketError::sourceBusy) i.reset();
        });
        co_return q;
    }
    if (setup.key) {
        auto asking = keyed(setup, symbol);
        Quote q = co_await asking;
        co_return q;
    }
    if (setup.google()) {
        auto asking = recording(setup.sources.googleQuote, symbol, QStringLiteral("google"));
        Quote q = co_await asking;
        co_return q;
    }
    const MarketError none(MarketError::noSource);
    Market::record(none);
    throw none;
}
}  // namespace

QCoro::Task<Quote> Market::quote(QString symbol) {
    auto reading = Setup::read();
    const Setup setup = co_await reading;
    auto routing = route(setup, symbol);
    Quote q = co_await routing;
    q.closes = appendSpark(symbol, q);
    co_return q;
}
