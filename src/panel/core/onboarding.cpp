#include "panel/core/onboarding.h"

#include <algorithm>

#include "text/translation.h"

const QList<CatalogEntry>& Onboarding::popular() {
    static const QList<CatalogEntry> rows{
        {QStringLiteral("AAPL"), QStringLiteral("Apple")},
        {QStringLiteral("MSFT"), QStringLiteral("Microsoft")},
        {QStringLiteral("NVDA"), QStringLiteral("NVIDIA")},
        {QStringLiteral("AMZN"), QStringLiteral("Amazon")},
        {QStringLiteral("GOOGL"), QStringLiteral("Alphabet")},
        {QStringLiteral("TSLA"), QStringLiteral("Tesla")},
        {QStringLiteral("EUNL.DE"), QStringLiteral("iShares Core MSCI World ETF")},
        {QStringLiteral("VOO"), QStringLiteral("Vanguard S&P 500 ETF")},
        {QStringLiteral("BTC-USD"), QStringLiteral("Bitcoin")},
        {QStringLiteral("ETH-USD"), QStringLiteral("Ethereum")},
    };
    return rows;
}

QString Onboarding::bannerIcon(MarketError::Case issue) {
    switch (issue) {
    case MarketError::limit:
    case MarketError::busy:
    case MarketError::sourceBusy:
    case MarketError::unreachable:
    case MarketError::googleUnreachable: return QStringLiteral("hourglass");
    default: return QStringLiteral("key");
    }
}

bool Onboarding::bannerOffersSettings(MarketError::Case issue) {
    // The keyring is unlocked outside Vendane, and a source that does not
    // answer comes back by itself; Vendane tries again in both cases.
    return issue != MarketError::busy && issue != MarketError::sourceBusy && issue != MarketError::keyringUnread &&
           issue != MarketError::unreachable && issue != MarketError::googleUnreachable;
}

QString Onboarding::bannerText(const MarketError& issue, bool pricesShown) {
    if (issue.kind() == MarketError::unreachable && !pricesShown)
        return t(QStringLiteral("The data sources are not answering. Vendane keeps trying."));
    return t(issue.message());
}

bool Onboarding::pricesShown(const StoreView& store) {
    const auto priced = [&store](const Item& i) { return store.quotes().contains(i.symbol); };
    return std::any_of(store.items().cbegin(), store.items().cend(), priced) ||
           std::any_of(store.indices().cbegin(), store.indices().cend(), priced);
}
