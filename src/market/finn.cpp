/*
 * Asks Finnhub for quotes, candles, search hits, a trading currency and a listing summary, and
 * turns the answers into the application's records. Requests about a listing first pass its symbol
 * through sym, which refuses unsupported kinds before anything is sent. The main answer of each
 * call is checked for a service error and then for its shape, while the extra requests of a
 * summary go through later, which turns a failure into missing figures. Search hits and company
 * profiles also feed the symbol information, where a currency already known must survive.
 */
#include "market/finn.h"

#include <QJsonArray>

#include "market/listing_quote.h"
#include "market/ranges.h"
#include "market/service_error.h"
#include "platform/clock.h"
#include "records/summary.h"
#include "sources/errors.h"
#include "sources/net.h"
#include "sources/sym.h"
#include "sources/symbol_info.h"

namespace {
const QString kSymbol = QStringLiteral("symbol");

// A range code not named here gets daily candles.
QString resolution(const QString& range) {
    if (range == QLatin1String("1d")) return QStringLiteral("5");
    if (range == QLatin1String("5d")) return QStringLiteral("60");
    if (range == QLatin1String("max")) return QStringLiteral("M");
    return QStringLiteral("D");
}

// An array whose every element is a number; absent otherwise.
std::optional<QJsonArray> numbers(const QJsonValue& v) {
    if (!v.isArray()) return std::nullopt;
    const QJsonArray a = v.toArray();
    // A single null rejects the whole array, so [1, null, 3] is absent. Skipping the null would
    // shift the later elements, and history pairs closes with times by index.
    for (const QJsonValue& e : a)
        if (!e.isDouble()) return std::nullopt;
    return a;
}

// Lowers everything, then raises the first character after each space: "APPLE INC" becomes "Apple
// Inc". Only white space starts a word, so "COCA-COLA" becomes "Coca-cola", and a leading digit
// uses up the start: "3M CO" becomes "3m Co".
QString capitalised(const QString& text) {
    QString out = text.toLower();
    bool start = true;
    for (QChar& c : out) {
        if (c.isSpace()) {
            start = true;
        } else if (start) {
            c = c.toUpper();
            start = false;
        }
    }
    return out;
}

// Takes what follows the last dot, so "SAP.DE" gives "DE", and a symbol without a dot counts as
// "US". The exceptions are tested before the suffix is read; otherwise "000001.SS" would give
// "SS".
QString exchangeOf(const QString& symbol) {
    const qsizetype dot = symbol.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || symbol.startsWith(QLatin1Char('^')) || symbol == QLatin1String("000001.SS"))
        return QStringLiteral("US");
    return symbol.mid(dot + 1);
}

// What a later request of a summary brought: its object, or nothing when it
// failed; `notOffered` when the service said the plan or the listing does
// not include it, which answers as much as an empty object does.
struct Later {
    std::optional<QJsonObject> object;
    bool notOffered = false;
};

// Later requests of a summary only add figures; their failures drop them.
QCoro::Task<Later> later(QByteArray url) {
    // The flag carries the reason out of the handler, so that the co_return for a failure stands
    // after the handlers and not inside one.
    bool notOffered = false;
    try {
        auto asking = Net::json(std::move(url));
        const QJsonValue answer = co_await asking;
        // An answer that is not an object becomes an empty one and still counts as having arrived.
        // Error objects are not refused here either, so the caller must look for the section it
        // needs.
        co_return Later{answer.toObject()};
    } catch (const MarketError& e) {
        notOffered = e.notOffered();
    } catch (const QException&) {}
    co_return Later{std::nullopt, notOffered};
}

// The trading currency a profile states, which later quotes need: kept in
// the symbol information.
std::optional<QString> learnCurrency(const QString& symbol, const QJsonObject& p) {
    const QJsonValue currency = p.value(QStringLiteral("currency"));
    // A profile without a currency changes nothing, so it cannot blank out one that is already
    // stored.
    if (!currency.isString() || currency.toString().isEmpty()) return std::nullopt;
    SymbolInfo::Entry entry;
    if (const auto known = SymbolInfo::get(symbol)) {
        // A known entry keeps its name, type and exchange and only its currency is replaced. A new
        // entry is built from the profile, with the symbol as its name if the profile has none.
        entry = *known;
    } else {
        const QJsonValue name = p.value(QStringLiteral("name"));
        const QJsonValue exchange = p.value(QStringLiteral("exchange"));
        entry = SymbolInfo::Entry{QString(), name.isString() ? name.toString() : symbol, Sym::guessType(symbol),
                                  exchange.isString() ? exchange.toString() : QString()};
    }
    entry.currency = currency.toString();
    SymbolInfo::remember(symbol, entry);
    return entry.currency;
}
}  // namespace

QString Finn::sym(const QString& symbol) {
    // Thrown before any request is made, so an unsupported symbol costs no call.
    if (symbol.startsWith(QLatin1Char('^')) || symbol == QLatin1String("000001.SS") ||
        symbol.endsWith(QLatin1String("=F")))
        throw MarketError(MarketError::unsupported);
    if (symbol.endsWith(QLatin1String("=X"))) {
        // Dropping the two characters "=X" leaves the pair: "EURUSD=X" becomes "OANDA:EUR_USD".
        // Three letters alone are quoted against the dollar, so "JPY=X" becomes "OANDA:USD_JPY".
        // Any other length falls through and is sent unchanged.
        const QString body = symbol.chopped(2).toUpper();
        if (body.size() == 6) return QStringLiteral("OANDA:") + body.left(3) + QLatin1Char('_') + body.mid(3);
        if (body.size() == 3) return QStringLiteral("OANDA:USD_") + body;
    }
    return symbol;
}

// The paths used here are fixed literals; symbols and search text travel as parameters through
// Query::join. The key ends up in the address, so the result should not be logged.
QByteArray Finn::url(const QByteArray& path, const QString& key, const Query::Items& params) {
    Query::Items items = params;
    items.append({QStringLiteral("token"), key});
    return Endpoint::base(Endpoint::finnhub) + "/api/v1" + path + '?' + Query::join(items);
}

namespace {
QCoro::Task<Quote> quoteIn(QString symbol, QString key, Net::Form form) {
    const QString mapped = Finn::sym(symbol);
    auto asking = Net::json(Finn::url("/quote", key, {{kSymbol, mapped}}), form);
    const QJsonValue answer = co_await asking;
    // An error object has no price, so without this step ahead of the price test it would be
    // reported as an unsupported listing.
    Market::refuseServiceError(answer);
    const QJsonObject q = answer.toObject();
    const auto price = Net::number(q, QStringLiteral("c"));
    // Finnhub writes 0 where it has no figure, so a price of 0 means that it does not cover the
    // listing. Letting it through would show a worthless share.
    if (!answer.isObject() || !price || *price <= 0) throw MarketError(MarketError::unsupported);
    const auto stamp = Net::number(q, QStringLiteral("t"));
    std::optional<QDateTime> time;
    if (stamp) time = Market::epoch(*stamp);
    // Receives the application's symbol, not the mapped one, which only the request needs.
    const Quote quote = Market::listingQuote(symbol, *price, Net::number(q, QStringLiteral("pc")), time);
    co_return quote;
}
}  // namespace

QCoro::Task<Quote> Finn::quote(QString symbol, QString key) {
    return quoteIn(std::move(symbol), std::move(key), Net::Form::any);
}

QCoro::Task<Quote> Finn::probe(QString symbol, QString key) {
    return quoteIn(std::move(symbol), std::move(key), Net::Form::own);
}

QCoro::Task<QList<PricePoint>> Finn::history(QString symbol, QString range, QString key) {
    const QString res = resolution(range);
    const QString mapped = sym(symbol);
    const Query::Items params{
        {kSymbol, mapped},
        {QStringLiteral("resolution"), res},
        {QStringLiteral("from"), QString::number(Market::from(range).toSecsSinceEpoch())},
        {QStringLiteral("to"), QString::number(Clock::now().toSecsSinceEpoch())},
    };
    auto asking = Net::json(url("/stock/candle", key, params));
    const QJsonValue reply = co_await asking;
    // Comes before the arrays are looked for, since an error object lacks them too and would
    // otherwise be taken for a gap in the plan.
    Market::refuseServiceError(reply);
    const QJsonObject answer = reply.toObject();
    const auto closes = numbers(answer.value(QStringLiteral("c")));
    const auto times = numbers(answer.value(QStringLiteral("t")));
    if (!closes || !times) throw MarketError(MarketError::notInPlan);
    QList<PricePoint> points;
    // Pairs are formed only as far as both arrays reach: five closes and four times give four
    // points at most.
    const qsizetype n = std::min(closes->size(), times->size());
    // A time that cannot be converted drops its pair. The id counts the points kept, so the ids
    // stay without gaps.
    for (qsizetype i = 0; i < n; ++i)
        if (const auto time = Market::epoch(times->at(i).toDouble()))
            points.append(PricePoint{qint64(points.size()), *time, closes->at(i).toDouble()});
    co_return points;
}

QCoro::Task<QList<SearchResult>> Finn::search(QString text, QString key) {
    auto asking = Net::json(url("/search", key, {{QStringLiteral("q"), text}}));
    const QJsonValue answer = co_await asking;
    Market::refuseServiceError(answer);
    const QJsonValue result = answer.toObject().value(QStringLiteral("result"));
    // An answer without a list, or with an element that is not an object, counts as no hits and
    // does not throw. Service errors have already been thrown above.
    if (!result.isArray()) co_return QList<SearchResult>();
    const QJsonArray rows = result.toArray();
    for (const QJsonValue& row : rows)
        if (!row.isObject()) co_return QList<SearchResult>();

    QList<SearchResult> hits;
    QList<QPair<QString, SymbolInfo::Entry>> learned;
    // The bound counts rows, not hits, and skipped rows are not made up for: if 4 of the first 15
    // have an unusable type, 11 hits are returned even when more rows follow.
    for (qsizetype i = 0; i < std::min<qsizetype>(rows.size(), 15); ++i) {
        const QJsonObject row = rows.at(i).toObject();
        const QJsonValue symbolValue = row.value(kSymbol);
        if (!symbolValue.isString()) continue;
        const QString symbol = symbolValue.toString();
        const auto type = Sym::yahooType(row.value(QStringLiteral("type")).toString());
        if (!type) continue;
        const QJsonValue description = row.value(QStringLiteral("description"));
        const QString name = description.isString() ? capitalised(description.toString()) : symbol;
        const QString exchange = exchangeOf(symbol);
        const auto known = SymbolInfo::get(symbol);
        // No currency is read from these rows, so the one already known is carried over; storing
        // the new entry without it would lose it. An unknown currency stays empty until
        // learnCurrency fills it in.
        learned.append({symbol, SymbolInfo::Entry{known ? known->currency : QString(), name, *type, exchange}});
        hits.append(SearchResult{symbol, name, *type, exchange});
    }
    SymbolInfo::remember(learned);
    co_return hits;
}

QCoro::Task<std::optional<QString>> Finn::currency(QString symbol, QString key) {
    const QString mapped = sym(symbol);
    auto asking = Net::json(url("/stock/profile2", key, {{kSymbol, mapped}}));
    const QJsonValue profile = co_await asking;
    Market::refuseServiceError(profile);
    // Stored under the application's symbol, the form in which later lookups ask for it.
    co_return learnCurrency(symbol, profile.toObject());
}

// Three requests run one after another: the quote, whose failure is thrown, then the metrics and
// the profile, whose failures only leave figures out.
QCoro::Task<QJsonObject> Finn::summary(QString symbol, QString key) {
    const QString mapped = sym(symbol);
    // The quote is the summary's base: without it there is nothing to keep.
    auto quoting = Net::json(url("/quote", key, {{kSymbol, mapped}}));
    const QJsonValue quote = co_await quoting;
    Market::refuseServiceError(quote);
    if (!quote.isObject()) throw ParseError(QStringLiteral("not a quote"));
    const QJsonObject q = quote.toObject();
    auto measuring =
        later(url("/stock/metric", key, {{kSymbol, mapped}, {QStringLiteral("metric"), QStringLiteral("all")}}));
    const Later metrics = co_await measuring;
    // The dividends come with the metrics: without a "metric" object (a
    // failure, an error object) they are unknown, not absent, unless the
    // plan does not include the metrics at all.
    const QJsonValue metric = metrics.object ? metrics.object->value(QStringLiteral("metric")) : QJsonValue();
    // Without a usable "metric" object this is empty, and every figure read through M is absent.
    const QJsonObject m = metric.toObject();
    auto profiling = later(url("/stock/profile2", key, {{kSymbol, mapped}}));
    const Later profile = co_await profiling;
    // A failed profile reads as an empty object, so the name is left out and learnCurrency at the
    // end stores nothing.
    const QJsonObject p = profile.object.value_or(QJsonObject());

    // Changes units and keeps an absent value absent. A market capitalization of 2500, stated in
    // millions, becomes 2.5e9, and a dividend yield of 1.5 percent becomes the fraction 0.015.
    const auto times = [](std::optional<double> v, double f) { return v ? std::optional(*v * f) : std::nullopt; };
    // Takes the first value that is present, not the first that is non-zero: a 0 from the
    // preferred field still wins over the second one.
    const auto either = [](std::optional<double> a, std::optional<double> b) { return a ? a : b; };
    const auto M = [&m](const char* k) { return Net::number(m, QLatin1String(k)); };
    // Finnhub writes 0 where it has no figure.
    const auto nonZero = [](std::optional<double> v) { return v && *v != 0 ? v : std::nullopt; };

    QJsonObject out{
        {QStringLiteral("summaryDetail"),
         Market::pack({
             {QStringLiteral("open"), Net::number(q, QStringLiteral("o"))},
             {QStringLiteral("dayHigh"), Net::number(q, QStringLiteral("h"))},
             {QStringLiteral("dayLow"), Net::number(q, QStringLiteral("l"))},
             {QStringLiteral("previousClose"), nonZero(Net::number(q, QStringLiteral("pc")))},
             {QStringLiteral("fiftyTwoWeekHigh"), M("52WeekHigh")},
             {QStringLiteral("fiftyTwoWeekLow"), M("52WeekLow")},
             {QStringLiteral("marketCap"),
              times(either(Net::number(p, QStringLiteral("marketCapitalization")), M("marketCapitalization")), 1e6)},
             {QStringLiteral("trailingPE"), either(M("peTTM"), M("peBasicExclExtraTTM"))},
             {QStringLiteral("beta"), M("beta")},
             {QStringLiteral("dividendYield"), times(M("dividendYieldIndicatedAnnual"), 0.01)},
             {QStringLiteral("dividendRate"), M("dividendPerShareAnnual")},
             {QStringLiteral("averageVolume"), times(M("10DayAverageTradingVolume"), 1e6)},
         })},
        {QStringLiteral("defaultKeyStatistics"), Market::pack({{QStringLiteral("trailingEps"), M("epsTTM")},
                                                               {QStringLiteral("priceToBook"), M("pbQuarterly")}})},
    };
    const QJsonValue name = p.value(QStringLiteral("name"));
    if (name.isString()) out.insert(QStringLiteral("price"), QJsonObject{{QStringLiteral("longName"), name}});
    if (!metric.isObject() && !metrics.notOffered) Market::markDividendsUnanswered(out);

    // Called for what it stores, so that the profile fetched here also gives later quotes their
    // currency; the returned value is not needed.
    learnCurrency(symbol, p);
    co_return out;
}
