#pragma once
// The cards at the top of the list area: the intro card until it is
// dismissed, then the data-problem banner while the last refresh left one,
// and the starter picker of popular listings on the Favorites tab until it is
// finished.
#include <QList>
#include <optional>

#include "panel/core/view_state.h"
#include "store/store_view.h"
#include "sources/errors.h"
#include "records/catalog.h"

namespace Onboarding {
// The ten listings the starter picker offers.
const QList<CatalogEntry>& popular();

inline bool showIntro(bool introDone) { return !introDone; }
inline bool showBanner(bool introDone, const std::optional<MarketError>& issue) { return introDone && issue; }
inline bool showStarter(bool introDone, Tab tab, bool starterDone) {
    return introDone && tab == Tab::favorites && !starterDone;
}

// The banner's text, translated. Sources that do not answer before any
// price came speak of no prices shown.
QString bannerText(const MarketError& issue, bool pricesShown);
// A row or tile of the lists shows a price.
bool pricesShown(const StoreView& store);

// The banner's symbol: an hourglass for a wait, a key for everything else.
QString bannerIcon(MarketError::Case issue);
// A "Settings" button, except where only waiting helps.
bool bannerOffersSettings(MarketError::Case issue);
}  // namespace Onboarding
