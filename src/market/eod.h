#pragma once
// Client of the EODHD API. Stateless and blocking: call it on the network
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

namespace EOD {
// Full address of one request: the API prefix, `path` (whose variable part
// the caller has already encoded), then api_token, fmt=json and `params`.
QByteArray url(const QByteArray& path, const QString& key, const Query::Items& params = {});

// The real-time record, guaranteed to hold a numeric "close"; unsupported
// otherwise.
QJsonObject realtime(const QString& symbol, const QString& key);
Quote quote(const QString& symbol, const QString& key);
// Range codes "1d" and "5d" ask for intraday rows, the others for daily
// (monthly for "max") rows; ids 0..n-1 in the provider's order.
QList<PricePoint> history(const QString& symbol, const QString& range, const QString& key);
// Up to 15 hits; each is remembered in the symbol information.
QList<SearchResult> search(const QString& text, const QString& key);
// The listing's summary sections (see records/summary.h).
QJsonObject summary(const QString& symbol, const QString& key);
}  // namespace EOD
