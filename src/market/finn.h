#pragma once
// Client of the Finnhub API. Stateless and blocking: call it on the network
// pool. The caller passes the key on every call; the client never reads the
// keyring, never retries and never falls back to another source.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "market/query.h"
#include "records/history.h"
#include "records/quote.h"
#include "records/search_result.h"

namespace Finn {
// Finnhub's form of a symbol: currency pairs become "OANDA:AAA_BBB"; shares
// keep their exchange suffix. Indices, "000001.SS" and futures throw
// unsupported.
QString sym(const QString& symbol);
// Full address of one request: the API prefix, `path`, `params`, then token.
QByteArray url(const QByteArray& path, const QString& key, const Query::Items& params = {});

Quote quote(const QString& symbol, const QString& key);
// Candles for a range code; ids 0..n-1 in the provider's order. An answer
// without both arrays (such as {"s":"no_data"}) throws notInPlan.
QList<PricePoint> history(const QString& symbol, const QString& range, const QString& key);
// At most 15 hits, from the first 15 rows; each is remembered in the symbol
// information.
QList<SearchResult> search(const QString& text, const QString& key);
// The listing's summary sections (see records/summary.h).
QJsonObject summary(const QString& symbol, const QString& key);
}  // namespace Finn
