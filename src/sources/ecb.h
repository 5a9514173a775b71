#pragma once
// Exchange rates from the European Central Bank's 90-day reference-rate file:
// rates, money conversion, currency-pair histories and quotes. The parsed file
// is kept for an hour. Every function that may download is a coroutine on
// the network's thread.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "records/history.h"
#include "records/quote.h"

namespace ECB {
// One publication day: 00:00 of its date in Europe/Berlin, and the units of
// each currency per euro, "EUR" always 1.
struct Day {
    QDateTime date;
    QHash<QString, double> rates;
    friend bool operator==(const Day&, const Day&) = default;
};

// The days of the file, oldest first; never empty. Served from memory while
// the last download is younger than an hour; callers that come while a
// download runs share it. Throws the download's TransportError, or
// ParseError when the answer is not one whole document or holds no day.
QCoro::Task<QList<Day>> days();

// Opens a round (a refresh) until the returned holder is dropped: while any
// round is open, a failed download is not tried again, its failure answers
// every later call at once.
std::shared_ptr<void> round();

// Units of the code (upper-cased, minor units not folded) per euro on the
// latest day; absent on any failure.
QCoro::Task<std::optional<double>> rate(QString code);

// The amount in another currency, with "GBp"/"GBX", "ZAc"/"ZAC" and "ILA" as
// hundredths of "GBP", "ZAR" and "ILS". Within one base currency no download
// is needed; absent on any failure.
QCoro::Task<std::optional<double>> convert(double amount, QString from, QString to);

// Price of one unit of the pair's first currency in its second, one point per
// day on which both are published, ids from 0. "AAABBB=X" or "BBB=X" (against
// the US dollar); anything else throws MarketError(unsupported).
QCoro::Task<QList<PricePoint>> history(QString symbol);

// Quote of a currency pair from the two latest days; throws
// MarketError(unsupported) for what the file cannot price, and the errors of
// days().
QCoro::Task<Quote> quote(QString symbol);

// ---- pieces, open for tests --------------------------------------------------

// Reads the reference-rate file (either kind of attribute quotes, attributes
// in any order; each element gives its own currency its own rate). Day blocks
// with an unreadable date and rate entries with an unreadable number or no
// closing quote are skipped; a day without rates holds only "EUR".
QList<Day> parse(const QString& xml);

// Whether the text is one whole, well-formed XML document: every element
// closed, nothing cut off.
bool complete(const QString& xml);

// Forgets the cached download, so that a test starts from nothing.
void clearCache();
}  // namespace ECB
