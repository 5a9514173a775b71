#include "market/routing.h"

#include "market/market.h"

Market::Setup Market::Setup::read() {
    Setup s{Market::sources(), Provider::current(), std::nullopt};
    s.key = s.sources.secret(Provider::rawValue(s.provider));
    return s;
}

bool Market::Setup::google() const {
    return sources.secret(QStringLiteral("google.refresh")).has_value();
}

bool Market::recorded(MarketError::Case c) {
    switch (c) {
    case MarketError::noSource:
    case MarketError::invalidKey:
    case MarketError::limit:
    case MarketError::busy:
    case MarketError::sourceBusy:
    case MarketError::googleLost: return true;
    default: return false;
    }
}

void Market::record(const MarketError& e) {
    if (recorded(e.kind())) issue.set(e);
}
