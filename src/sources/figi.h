#pragma once
// OpenFIGI, the key-less identifier service: search by ISIN, name or ticker,
// and other listings of the same share class. The requests are coroutines on
// the network's thread. A failed request is thrown, never taken for "none".
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

#include "platform/locked.h"
#include "records/search_result.h"

namespace FIGI {
// One anonymous POST of a JSON body to base + path ("/v3/mapping",
// "/v3/search"); the answer parsed whatever its status below 500. HTTP 429
// throws MarketError::limit, 5xx TransportError (server); transport and parse
// errors as they come.
QCoro::Task<QJsonValue> post(QByteArray path, QJsonValue body);

// "ETF", "MUTUALFUND" or "EQUITY" from a row's security types; absent for
// anything else.
std::optional<QString> kind(const QJsonObject& row);
// The row is a listing on the venue of this symbol suffix ("" for the US).
bool sameListing(const QJsonObject& row, const QString& suffix);
// Twelve letters or digits, the first two letters; no check digit test.
bool isISIN(const QString& text);

// Exchange code -> symbol suffix; a code without an entry has no listing here.
const QHash<QString, QString>& exch();
// Exchange code -> venue label of a search hit.
const QHash<QString, QString>& names();
// German regional suffix -> its exchange codes.
const QHash<QString, QStringList>& regional();
// Every German exchange code, Xetra and Frankfurt included.
const QStringList& germanCodes();
// Exchange codes in the order alternates are offered.
const QStringList& preference();

// Normalised query -> hits; only non-empty lists, kept for the process.
Locked<QHash<QString, QList<SearchResult>>>& cache();
void clearCache();  // tests

// Up to 20 hits; an ISIN is mapped, anything else searched as equity.
// Throws as post does: a failed request is no empty answer.
QCoro::Task<QList<SearchResult>> search(QString query);
// Up to 5 symbols of the same share class on other exchanges. Throws as post
// does.
QCoro::Task<QStringList> alternates(QString symbol);
}  // namespace FIGI
