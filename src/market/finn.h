#pragma once
// Client of the Finnhub API. Stateless; its requests are coroutines on the
// network's thread. The caller passes the key on every call; the client never reads the
// keyring, never retries and never falls back to another source.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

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

QCoro::Task<Quote> quote(QString symbol, QString key);
// The quote as a key test reads it: anything but Finnhub's own answer (a web
// page in its place, whatever its status) is a TransportError.
QCoro::Task<Quote> probe(QString symbol, QString key);
// Candles for a range code; ids 0..n-1 in the provider's order. An answer
// without both arrays (such as {"s":"no_data"}) throws notInPlan.
QCoro::Task<QList<PricePoint>> history(QString symbol, QString range, QString key);
// At most 15 hits, from the first 15 rows; each is remembered in the symbol
// information.
QCoro::Task<QList<SearchResult>> search(QString text, QString key);
// The listing's summary sections (see records/summary.h).
QCoro::Task<QJsonObject> summary(QString symbol, QString key);
// The trading currency the company profile states, remembered in the symbol
// information; none when the profile states none. Failures are thrown.
QCoro::Task<std::optional<QString>> currency(QString symbol, QString key);
}  // namespace Finn
