#pragma once
// Crypto pairs and the two precious metals from the key-less CoinGecko API:
// coin ids, the shared price cache and its batched warm-up, quotes, search
// hits and chart series. Every function that asks the service is a coroutine
// on the network's thread.
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

#include "platform/locked.h"
#include "records/history.h"
#include "records/quote.h"
#include "records/search_result.h"

namespace Gecko {
// A price row ("usd", "usd_24h_change", ...) as CoinGecko answered it, and
// when (on Clock::monotonicMs()).
struct PriceRow {
    qint64 receivedMs = 0;
    QJsonObject row;
};

// A symbol's coin id and how well the hit that named it ranked (0 = best), so
// that a lower-ranked search hit never replaces a better mapping.
struct CoinId {
    QString id;
    int rank = 0;
};

// One market-chart answer of a whole span, and when it came (on
// Clock::monotonicMs()).
struct Series {
    qint64 receivedMs = 0;
    QList<PricePoint> points;
};

struct Pair {
    QString coin;  // as written
    QString vs;    // lower case
};

// Common coins by symbol (exact case); these never need a search.
const QHash<QString, QString>& known();
// Metal futures priced through metal-backed tokens, always in "usd".
const QHash<QString, QString>& metals();

// Process-wide caches; entries only grow or are replaced.
Locked<QHash<QString, PriceRow>>& prices();   // coin id -> row
Locked<QHash<QString, CoinId>>& ids();        // coin symbol -> id
Locked<QHash<QString, Series>>& histories();  // "id-vs-span" -> series
// Empties all three (tests).
void clearCaches();

// BTC-EUR gives BTC and "eur"; an empty symbol gives "" and "usd".
Pair parts(const QString& symbol);
// Coin id of a coin symbol: fixed table, remembered ids, else one search.
// Throws MarketError::unsupported when nothing fits, the search's errors as
// they come.
QCoro::Task<QString> id(QString coin);
// One simple-price request for every id in every currency; fills prices().
// HTTP 429 throws MarketError::sourceBusy.
QCoro::Task<> fetch(QSet<QString> coinIds, QSet<QString> currencies);
// Warms the price cache for the crypto pairs and metals of a refresh with one
// request. Never throws.
QCoro::Task<> prefetch(QStringList symbols);
// The latest price of a crypto pair or metal future.
QCoro::Task<Quote> quote(QString symbol);
// Up to three crypto hits for a search text; a failed request is thrown.
QCoro::Task<QList<SearchResult>> search(QString query);

// The series of the last `days` days, ascending, ids from 0.
QCoro::Task<QList<PricePoint>> history(QString symbol, int days);
// A cached series of the same coin and span in another currency, converted
// with the ECB rates; absent without such a series or rate.
QCoro::Task<std::optional<QList<PricePoint>>> converted(QString coinId, QString vs, int span);
}  // namespace Gecko
