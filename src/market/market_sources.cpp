#include "market/market_sources.h"

#include "market/google_quote.h"
#include "platform/locked.h"
#include "sources/ecb.h"
#include "sources/figi.h"
#include "sources/gecko.h"
#include "sources/keychain.h"

namespace {
Market::Sources live() {
    return {
        .secret = &Keychain::get,
        .ecbQuote = &ECB::quote,
        .ecbHistory = &ECB::history,
        .convert = &ECB::convert,
        .geckoQuote = &Gecko::quote,
        .geckoHistory = &Gecko::history,
        .geckoPrefetch = &Gecko::prefetch,
        .geckoSearch = &Gecko::search,
        .figiSearch = &FIGI::search,
        .googleQuote = &Market::googleQuote,
        .sheetRow = [](const QString& s) { return GoogleSheet::shared().row(s); },
        .sheetPrefetch = [](const QStringList& s) { GoogleSheet::shared().prefetch(s); },
        .alternate = &Alt::known,
    };
}

Locked<Market::Sources>& box() {
    static Locked<Market::Sources> b(live());
    return b;
}

// Empty members of `r` take the real source.
template <class... Member>
void fill(Market::Sources& r, const Market::Sources& real, Member... members) {
    ((r.*members ? void() : void(r.*members = real.*members)), ...);
}
}  // namespace

Market::Sources Market::sources() { return box().get(); }

void Market::setSources(Sources r) {
    using S = Sources;
    fill(r, live(), &S::secret, &S::ecbQuote, &S::ecbHistory, &S::convert, &S::geckoQuote, &S::geckoHistory,
         &S::geckoPrefetch, &S::geckoSearch, &S::figiSearch, &S::googleQuote, &S::sheetRow, &S::sheetPrefetch,
         &S::alternate);
    box().set(std::move(r));
}
