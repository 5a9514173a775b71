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

template <class F>
void fill(F& member, const F& fallback) {
    if (!member) member = fallback;
}
}  // namespace

Market::Sources Market::sources() { return box().get(); }

void Market::setSources(Sources r) {
    const Sources real = live();
    fill(r.secret, real.secret);
    fill(r.ecbQuote, real.ecbQuote);
    fill(r.ecbHistory, real.ecbHistory);
    fill(r.convert, real.convert);
    fill(r.geckoQuote, real.geckoQuote);
    fill(r.geckoHistory, real.geckoHistory);
    fill(r.geckoPrefetch, real.geckoPrefetch);
    fill(r.geckoSearch, real.geckoSearch);
    fill(r.figiSearch, real.figiSearch);
    fill(r.googleQuote, real.googleQuote);
    fill(r.sheetRow, real.sheetRow);
    fill(r.sheetPrefetch, real.sheetPrefetch);
    fill(r.alternate, real.alternate);
    box().set(std::move(r));
}
