#pragma once
// The latest price of one symbol, as every quote source produces it.
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "records/market_state.h"

struct Quote {
    // In currency; a minor unit such as "GBp" means the number is in pence.
    double price = 0;
    // Equal to price when the source gives no previous close, so the day
    // change is zero.
    double previousClose = 0;
    QString currency;
    std::optional<QString> name;
    // Today's samples, oldest first, for the row sparkline.
    QList<double> closes;
    MarketState state = MarketState::closed;
    // Instrument-type word: EQUITY, ETF, INDEX, MUTUALFUND, CURRENCY,
    // CRYPTOCURRENCY or FUTURE (not checked here).
    QString type;
    std::optional<QDateTime> time;
    // Derived from a manual price, never from a source.
    bool estimated = false;
    // When the answer it was read from came, on Clock::monotonicMs() (long
    // before now for a source that serves it from what it kept). Every
    // source sets it; a quote without it never counts as just answered.
    std::optional<qint64> receivedMs;
    // An estimate kept from an earlier refresh because its reference or the
    // rate to convert it cannot be had now: the last figure, not today's.
    bool stale = false;
    // Served from what the source kept because reading it again fell due and
    // could not be done (the source backs off): an old price, not news.
    bool overdue = false;
    // The source that gave it ("finnhub", "eodhd", "google", "coingecko",
    // "ecb"), in memory only: one request of a source that failed is told
    // from a source that is out.
    QString source = QString();
};
