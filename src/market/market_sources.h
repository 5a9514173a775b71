#pragma once
// Everything the router reaches outside the keyed clients: the keyring and
// the key-less sources. The live table calls the real ones; tests install
// their own, leaving empty members to the real ones.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "records/history.h"
#include "records/quote.h"
#include "records/search_result.h"
#include "sources/google_sheet.h"

namespace Market {
struct Sources {
    std::function<std::optional<QString>(const QString& account)> secret;
    std::function<Quote(const QString&)> ecbQuote;
    std::function<QList<PricePoint>(const QString&)> ecbHistory;
    std::function<std::optional<double>(double, const QString&, const QString&)> convert;
    std::function<Quote(const QString&)> geckoQuote;
    std::function<QList<PricePoint>(const QString&, int days)> geckoHistory;
    std::function<void(const QStringList&)> geckoPrefetch;
    std::function<QList<SearchResult>(const QString&)> geckoSearch;
    std::function<QList<SearchResult>(const QString&)> figiSearch;
    std::function<Quote(const QString&)> googleQuote;
    std::function<GoogleSheet::Row(const QString&)> sheetRow;
    std::function<void(const QStringList&)> sheetPrefetch;
    std::function<std::optional<QString>(const QString&)> alternate;  // remembered alternate listing
};

// The table in use, with every member set.
Sources sources();
// Replaces the table; empty members take the real source. Sources{} restores
// all of them.
void setSources(Sources replacement);
}  // namespace Market
