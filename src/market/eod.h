#pragma once
// Client of the EODHD API. Stateless; its requests are coroutines on the
// network's thread. The caller passes the key on every call; the client never reads the
// keyring, never retries and never falls back to another source.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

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
QCoro::Task<QJsonObject> realtime(QString symbol, QString key);
QCoro::Task<Quote> quote(QString symbol, QString key);
// The quote as a key test reads it: anything but EODHD's own answer (a web
// page in its place, whatever its status) is a TransportError.
QCoro::Task<Quote> probe(QString symbol, QString key);
// Range codes "1d" and "5d" ask for intraday rows, the others for daily
// (monthly for "max") rows; ids 0..n-1 in the provider's order.
QCoro::Task<QList<PricePoint>> history(QString symbol, QString range, QString key);
// Up to 15 hits; each is remembered in the symbol information.
QCoro::Task<QList<SearchResult>> search(QString text, QString key);
// The listing's summary sections (see records/summary.h).
QCoro::Task<QJsonObject> summary(QString symbol, QString key);
}  // namespace EOD
