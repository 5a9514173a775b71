#pragma once
// The one door through which the rest of the system asks for market data.
// Each call picks its source afresh from the chosen provider, its key in the
// keyring and the Google connection, falls back when a keyed provider fails,
// and records the last data problem in `issue`. Every function is a
// coroutine on the network's thread: start as many at once as need be.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

#include "platform/locked.h"
#include "records/history.h"
#include "records/quote.h"
#include "records/search_result.h"
#include "records/summary.h"
#include "sources/data_provider.h"
#include "sources/errors.h"

namespace Market {
// The last data problem among noSource, invalidKey, limit, busy, sourceBusy
// and googleLost. It stays until a direct EODHD or Finnhub quote or a
// spreadsheet prefetch succeeds (a sourceBusy also until CoinGecko answers
// again). The Store publishes it after each refresh.
inline Locked<std::optional<MarketError>> issue;

// The latest quote of a symbol; its closes are the day's samples.
QCoro::Task<Quote> quote(QString symbol);

// EODHD hits when EODHD is chosen with its key (its errors pass through);
// otherwise OpenFIGI (or Finnhub when OpenFIGI finds nothing and a Finnhub key
// is stored) followed by CoinGecko. A source that fails adds nothing; when
// none found anything and one of them failed, the failure is thrown.
QCoro::Task<QList<SearchResult>> search(QString query);
// The same hits, with the instrument types a source that failed beside them
// might have added.
QCoro::Task<SearchHits> searchHits(QString query);
// The same, for a caller that must not take a failure for "nothing found":
// when OpenFIGI (and Finnhub) failed without a hit, their failure is thrown.
QCoro::Task<QList<SearchResult>> lookup(QString query);

// Warms CoinGecko and the spreadsheet with the symbols of a refresh before
// they are quoted one by one. Never throws.
QCoro::Task<> prefetch(QStringList symbols);

// What a key test found out. Only an answer in the provider's own form says
// anything about the key: without one (no connection, time-out, TLS failure,
// a server error, a captive portal's or a proxy's page in its place, an error
// object that names no status) the key counts as not tested.
struct KeyTest {
    bool reached = true;
    // The provider's problem; absent when the key works.
    std::optional<MarketError> error;

    bool works() const { return reached && !error; }
    friend bool operator==(const KeyTest& a, const KeyTest& b) {
        return a.reached == b.reached && a.error == b.error;
    }
};
// Quotes AAPL through `provider` with `key` (used as given, stored nowhere).
// Touches neither `issue` nor the day's samples.
QCoro::Task<KeyTest> test(DataProvider provider, QString key);

// The series of a range code ("1d", "5d", "1mo", "1y", "10y", "max"),
// ascending, ids 0..n-1; the one-day range also carries the previous close.
// `interval` is accepted for callers' sake and ignored. Never writes `issue`.
QCoro::Task<History> history(QString symbol, QString range, QString interval = {});

// The trading currency the keyed provider states for a listing (Finnhub's
// company profile); none when it states none or no source can say. Its
// failures (a limit, an outage) pass through. Never writes `issue`.
QCoro::Task<std::optional<QString>> currency(QString symbol);

// The listing's summary sections (records/summary.h) from the keyed provider,
// else from the spreadsheet. Without a spreadsheet the provider's failure
// (a limit, an outage) passes through; noSource when no source is set up.
// Never writes `issue`.
QCoro::Task<Summary> summary(QString symbol);
}  // namespace Market
