#include "market/routing.h"

#include <qcoro/qcorofuture.h>

#include "market/market.h"

QCoro::Task<Market::Setup> Market::Setup::read() {
    Setup s{Market::sources(), Provider::current(), std::nullopt};
    QFuture<void> ready = s.sources.secretsReady();
    if (!ready.isFinished()) co_await ready;
    s.key = s.sources.secret(Provider::rawValue(s.provider));
    co_return s;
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
    case MarketError::googleLost:
    case MarketError::googleUnreachable: return true;
    default: return false;
    }
}

void Market::record(const MarketError& e) {
    if (recorded(e.kind())) issue.set(e);
}
