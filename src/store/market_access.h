#pragma once
// What the store asks of the market-data layer and the exchange-rate source.
// The asking functions are coroutines on the network's thread (issue only
// reads a lock). Tests and benchmarks hand the store their own.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "records/history.h"
#include "records/quote.h"
#include "records/search_result.h"
#include "sources/errors.h"

struct MarketAccess {
    // Throws MarketError and the transport and parse errors.
    std::function<QCoro::Task<Quote>(const QString& symbol)> quote;
    // Throws like quote when a source failed and none found anything: a
    // failure, never "nothing found".
    std::function<QCoro::Task<QList<SearchResult>>(const QString& query)> search;
    // The same search, with the types a source that failed beside the hits
    // might have added. May be empty: search then serves, every source
    // taken as answered.
    std::function<QCoro::Task<SearchHits>(const QString& query)> searchHits;
    // The search for a caller that must tell a failure from "nothing found"
    // (the import): a failure of the sources that left no hit is thrown. May
    // be empty: search then serves.
    std::function<QCoro::Task<QList<SearchResult>>(const QString& query)> lookup;
    // Never throws.
    std::function<QCoro::Task<>(const QStringList& symbols)> prefetch;
    // Section name -> keyed values, numbers as {"raw": n}. Throws like quote.
    std::function<QCoro::Task<QJsonObject>(const QString& symbol)> summary;
    // The trading currency a source states for a listing; none when none
    // does. Throws like quote. May be empty: no source is asked.
    std::function<QCoro::Task<std::optional<QString>>(const QString& symbol)> currency;
    // The series of a range code ("1d", "5d", "1mo", "1y", "10y", "max").
    // Throws like quote.
    std::function<QCoro::Task<History>(const QString& symbol, const QString& range)> history;
    // The last data problem the market layer recorded.
    std::function<std::optional<MarketError>()> issue;
    // Units of an upper-case code per euro on the latest reference day.
    std::function<QCoro::Task<std::optional<double>>(const QString& code)> rate;
    // An amount in another currency with the reference rates.
    std::function<QCoro::Task<std::optional<double>>(double amount, const QString& from, const QString& to)> convert;
    // Held for the length of a refresh: a failed reference-rate download is
    // then not tried again. May be empty.
    std::function<std::shared_ptr<void>()> round;

    // The real market layer and reference rates.
    static MarketAccess real();
};
