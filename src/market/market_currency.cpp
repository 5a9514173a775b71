#include "market/finn.h"
#include "market/market.h"
#include "market/routing.h"

QCoro::Task<std::optional<QString>> Market::currency(QString symbol) {
    auto reading = Setup::read();
    const Setup setup = co_await reading;
    // EODHD names the currency with every search hit, the spreadsheet with
    // every row: only Finnhub is asked on its own.
    if (!setup.key || !setup.finnhub()) co_return std::nullopt;
    try {
        auto asking = Finn::currency(symbol, *setup.key);
        const std::optional<QString> said = co_await asking;
        co_return said;
    } catch (const MarketError& e) {
        // A plan without profiles, or a listing without one, says nothing.
        if (!e.notOffered()) throw;
    }
    co_return std::nullopt;
}
