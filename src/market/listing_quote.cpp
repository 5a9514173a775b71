#include "market/listing_quote.h"

#include "platform/clock.h"
#include "platform/dates.h"
#include "sources/sym.h"
#include "sources/symbol_info.h"

Quote Market::listingQuote(const QString& symbol, double price, std::optional<double> previousClose,
                           std::optional<QDateTime> quoteTime) {
    const auto info = SymbolInfo::get(symbol);
    Quote q;
    q.price = price;
    // Providers write 0 where they have no previous close: none, not a day
    // change of the whole price.
    q.previousClose = previousClose && *previousClose != 0 ? *previousClose : price;
    q.currency = info && !info->currency.isEmpty() ? info->currency : Sym::guessCurrency(symbol);
    q.name = info ? std::optional(info->name) : std::nullopt;
    q.closes = {};
    q.state = Sym::state(symbol, quoteTime);
    q.type = info ? info->type : Sym::guessType(symbol);
    q.time = std::nullopt;  // the provider's time only decides the state
    q.estimated = false;
    q.receivedMs = Clock::monotonicMs();  // read from the provider's answer just now
    return q;
}

std::optional<QDateTime> Market::epoch(double seconds) {
    const QDateTime time = Dates::fromUnix(seconds);
    if (!time.isValid()) return std::nullopt;
    return time;
}
