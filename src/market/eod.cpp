/*
 * Fetches quotes, price history, search hits and listing summaries from EODHD and shapes the JSON
 * answers into the application's records. Symbols are translated to the service's codes first, and
 * apart from the fundamentals of a summary the requests go through ask, which tells a spent daily
 * quota from other refusals. Two row readers then decide what a malformed list means: listRows
 * throws, while rows gives an empty list that the caller must interpret. The quote and the summary
 * both build on the real-time record, and the summary adds a year of history, the dividends and
 * the fundamentals one after another. No state is kept here; what a search learns goes to the
 * symbol information.
 */
#include "market/eod.h"

#include <QJsonArray>
#include <algorithm>
#include <exception>
#include <optional>

#include "market/listing_quote.h"
#include "market/ranges.h"
#include "market/service_error.h"
#include "platform/clock.h"
#include "records/summary.h"
#include "sources/errors.h"
#include "sources/net.h"
#include "sources/sym.h"
#include "sources/symbol_info.h"
#include "text/minor_units.h"

namespace {
const QString kClose = QStringLiteral("close");

// Only the variable part is encoded. The operation is a literal such as "/eod/" whose slashes must
// stay path separators.
QByteArray path(const char* operation, const QString& variable) {
    return QByteArray(operation) + Endpoint::encode(variable);
}

// Converts to UTC before taking the date, so the local time zone cannot move it: 23:30 on 1 March
// at UTC-5 gives 2 March, the day the service counts in.
QString day(const QDateTime& t) { return t.toUTC().date().toString(QStringLiteral("yyyy-MM-dd")); }

// Gives midnight UTC of the day, or nothing for a value that is not a string or names no real
// date, such as "2024-02-30". Callers skip the row or the figure then.
std::optional<QDateTime> readDay(const QJsonValue& v) {
    if (!v.isString()) return std::nullopt;
    const QDate d = QDate::fromString(v.toString(), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) return std::nullopt;
    // Qt::UTC keeps the date inline; a QTimeZone puts a zone object of its
    // own on the heap for every row of a ten-year history.
    return QDateTime(d, QTime(0, 0), Qt::UTC);
}

// EODHD answers 402 with "You exceeded your daily API requests limit" when
// the day's requests are spent: a limit until the count starts again at
// midnight UTC, not a listing outside the plan.
bool quotaSpent(const Net::Response& response) {
    // Both tests are needed: a 402 without the word is left to Net::answer as an ordinary refusal.
    // Lowering the body first lets "Limit" match as well.
    return response.status == 402 && response.body.toLower().contains("limit");
}

// At 23:59:30 UTC this gives 30 seconds. The lower bound of 1 keeps the wait from being zero when
// less than a whole second is left.
std::chrono::seconds untilMidnightUtc() {
    const QDateTime now = Clock::now().toUTC();
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0), Qt::UTC);
    return std::chrono::seconds(std::max<qint64>(now.secsTo(midnight), 1));
}

// Net::json with EODHD's own status for a spent quota.
QCoro::Task<QJsonValue> ask(QByteArray url, Net::Form form = Net::Form::any) {
    Net::Request request;
    request.url = std::move(url);
    auto sending = Net::send(std::move(request));
    const Net::Response response = co_await sending;
    // Must come before the quota test: a web page from somewhere else with status 402 and the word
    // "limit" in it would otherwise pass for EODHD's own quota message.
    if (form == Net::Form::own) Net::refuseForeign(response);
    // A waiting time stated in the response wins; midnight is used only when there is none.
    if (quotaSpent(response))
        throw MarketError(MarketError::limit, Net::retryAfter(response).value_or(untilMidnightUtc()));
    co_return Net::answer(response);
}

// Only arrays of objects hold rows; anything else holds none.
QList<QJsonObject> rows(const QJsonValue& answer) {
    QList<QJsonObject> out;
    if (!answer.isArray()) return out;
    for (const QJsonValue& v : answer.toArray()) {
        // One element of another kind empties the whole result instead of being skipped, so
        // [{...}, 3] gives no rows. Callers compare the size with the array's to tell this from an
        // array that was empty.
        if (!v.isObject()) return {};
        out.append(v.toObject());
    }
    return out;
}

// The rows of a history or search answer. Anything but an array of objects
// (a service's error object among them) is a failed request, never an empty
// list; an empty array is one.
QList<QJsonObject> listRows(const QJsonValue& answer) {
    QList<QJsonObject> out = rows(answer);
    // An empty array passes, since both sides are empty. For [1, 2] the rows are empty but the
    // array is not, which is how a malformed list is recognised.
    if (!answer.isArray() || (out.isEmpty() && !answer.toArray().isEmpty()))
        throw ParseError(QStringLiteral("not a list of rows"));
    return out;
}

// The strings are taken by value, as in the other coroutines here, so that they live in the
// coroutine's frame across the co_await instead of depending on the caller's temporaries.
QCoro::Task<QList<PricePoint>> intraday(QString code, QString range, QString key) {
    const Query::Items params{
        {QStringLiteral("interval"), range == QLatin1String("1d") ? QStringLiteral("5m") : QStringLiteral("1h")},
        {QStringLiteral("from"), QString::number(Market::from(range).toSecsSinceEpoch())},
    };
    auto asking = ask(EOD::url(path("/intraday/", code), key, params));
    const QJsonValue answer = co_await asking;
    QList<PricePoint> points;
    for (const QJsonObject& row : listRows(answer)) {
        const auto t = Net::number(row, QStringLiteral("timestamp"));
        const auto c = Net::number(row, kClose);
        const auto time = t ? Market::epoch(*t) : std::nullopt;
        // A row without a usable time or close is dropped. The id comes from the number of points
        // kept, not from the row, so ids have no gaps: if the second of three rows has no close,
        // the others get 0 and 1.
        if (time && c) points.append(PricePoint{qint64(points.size()), *time, *c});
    }
    co_return points;
}

// Works like intraday, but rows are dated by day and land on midnight UTC.
QCoro::Task<QList<PricePoint>> daily(QString code, QString range, QString key) {
    const Query::Items params{
        {QStringLiteral("from"), day(Market::from(range))},
        {QStringLiteral("period"), range == QLatin1String("max") ? QStringLiteral("m") : QStringLiteral("d")},
    };
    auto asking = ask(EOD::url(path("/eod/", code), key, params));
    const QJsonValue answer = co_await asking;
    QList<PricePoint> points;
    for (const QJsonObject& row : listRows(answer)) {
        const auto date = readDay(row.value(QStringLiteral("date")));
        // The adjusted close is preferred, and the plain close only fills in where a row lacks it.
        // The yearly high and low in summary therefore come from adjusted figures too.
        auto close = Net::number(row, QStringLiteral("adjusted_close"));
        if (!close) close = Net::number(row, kClose);
        if (date && close) points.append(PricePoint{qint64(points.size()), *date, *close});
    }
    co_return points;
}

}  // namespace

// The key is part of the address, so the result should not be logged or shown. The path is
// inserted as it is and must begin with a slash.
QByteArray EOD::url(const QByteArray& path, const QString& key, const Query::Items& params) {
    Query::Items items{{QStringLiteral("api_token"), key}, {QStringLiteral("fmt"), QStringLiteral("json")}};
    items.append(params);
    return Endpoint::base(Endpoint::eodhd) + "/api" + path + '?' + Query::join(items);
}

namespace {
QCoro::Task<QJsonObject> realtimeIn(QString symbol, QString key, Net::Form form) {
    const QString code = Sym::toEOD(symbol);
    auto asking = ask(EOD::url(path("/real-time/", code), key), form);
    const QJsonValue answer = co_await asking;
    // Must come before the shape test below: an error object has no "close" either and would be
    // reported as an unsupported listing instead of by its own cause.
    Market::refuseServiceError(answer);
    const QJsonObject record = answer.toObject();
    // This test is what lets quoteIn dereference the close without checking it again.
    if (!answer.isObject() || !Net::number(record, kClose)) throw MarketError(MarketError::unsupported);
    co_return record;
}

QCoro::Task<Quote> quoteIn(QString symbol, QString key, Net::Form form) {
    // The symbol is copied, not moved, because listingQuote needs it below in the application's
    // form; realtimeIn does the translation to EODHD's code itself.
    auto asking = realtimeIn(symbol, key, form);
    const QJsonObject r = co_await asking;
    const auto stamp = Net::number(r, QStringLiteral("timestamp"));
    std::optional<QDateTime> time;
    // A record without a usable timestamp still gives a quote; listingQuote is then handed no
    // time.
    if (stamp) time = Market::epoch(*stamp);
    const Quote quote =
        Market::listingQuote(symbol, *Net::number(r, kClose), Net::number(r, QStringLiteral("previousClose")), time);
    co_return quote;
}
}  // namespace

QCoro::Task<QJsonObject> EOD::realtime(QString symbol, QString key) {
    return realtimeIn(std::move(symbol), std::move(key), Net::Form::any);
}

QCoro::Task<Quote> EOD::quote(QString symbol, QString key) {
    return quoteIn(std::move(symbol), std::move(key), Net::Form::any);
}

// Differs from quote only in the form, which travels down to ask and switches on the check for
// foreign answers there.
QCoro::Task<Quote> EOD::probe(QString symbol, QString key) {
    return quoteIn(std::move(symbol), std::move(key), Net::Form::own);
}

// For the two short ranges intraday rows are tried first. With "1d" that attempt is final: points
// or an exception. With "5d" an empty or failed attempt leads on to daily, so a spent limit there
// is thrown only if the daily request meets it as well.
QCoro::Task<QList<PricePoint>> EOD::history(QString symbol, QString range, QString key) {
    const QString code = Sym::toEOD(symbol);
    const bool oneDay = range == QLatin1String("1d");
    if (oneDay || range == QLatin1String("5d")) {
        // Decided after the handlers: GCC 12 mishandles a rethrow inside one
        // in a coroutine.
        std::optional<MarketError> refused;
        // Two holders, because the kind of a MarketError is examined below, while other failures
        // are only passed on and keep their exact type in the pointer.
        std::exception_ptr failed;
        try {
            auto asking = intraday(code, range, key);
            QList<PricePoint> points = co_await asking;
            // An empty list does not end the call: it becomes notInPlan for "1d" and a daily
            // request for "5d".
            if (!points.isEmpty()) co_return points;
        } catch (const MarketError& e) {
            refused = e;
        } catch (const QException&) {
            failed = std::current_exception();
        }
        // A rejected key would fail the daily request too, so it is thrown for both ranges before
        // any fallback.
        if (refused && refused->kind() == MarketError::invalidKey) throw *refused;
        // "5d" takes daily rows for whatever intraday did not give.
        if (oneDay) {
            // No answer or an unreadable one says nothing about the plan: it
            // stays a failed request, and a spent limit stays a limit.
            if (failed) std::rethrow_exception(failed);
            // The remaining kinds, like an empty list, end as notInPlan below.
            if (refused && refused->kind() == MarketError::limit) throw *refused;
            // The plan has no intraday data of the listing.
            throw MarketError(MarketError::notInPlan);
        }
    }
    auto asking = daily(code, range, key);
    QList<PricePoint> points = co_await asking;
    co_return points;
}

QCoro::Task<QList<SearchResult>> EOD::search(QString text, QString key) {
    auto asking = ask(url(path("/search/", text), key, {{QStringLiteral("limit"), QStringLiteral("15")}}));
    const QJsonValue answer = co_await asking;
    QList<SearchResult> results;
    QList<QPair<QString, SymbolInfo::Entry>> learned;
    for (const QJsonObject& row : listRows(answer)) {
        const QJsonValue code = row.value(QStringLiteral("Code"));
        const QJsonValue exchange = row.value(QStringLiteral("Exchange"));
        // Without both parts no symbol can be built, so the row is skipped, as is one whose type
        // has no counterpart in Sym::yahooType. Skipped rows are not remembered either.
        if (!code.isString() || !exchange.isString()) continue;
        const auto type = Sym::yahooType(row.value(QStringLiteral("Type")).toString());
        if (!type) continue;
        const QString symbol = Sym::fromEOD(code.toString(), exchange.toString());
        const QJsonValue name = row.value(QStringLiteral("Name"));
        const QString display = name.isString() ? name.toString() : symbol;
        const QString currency = MinorUnits::canonical(row.value(QStringLiteral("Currency")).toString());
        learned.append({symbol, SymbolInfo::Entry{currency, display, *type, exchange.toString()}});
        results.append(SearchResult{symbol, display, *type, exchange.toString()});
    }
    // The entries are stored in one call after the loop. An answer that is not a list throws
    // before this point and leaves the symbol information unchanged.
    SymbolInfo::remember(learned);
    co_return results;
}

// Only the real-time request can fail the whole summary. The yearly range, the dividends and the
// fundamentals each have a handler that drops their figures, so a plan with prices alone still
// gets a summary.
QCoro::Task<QJsonObject> EOD::summary(QString symbol, QString key) {
    const QString code = Sym::toEOD(symbol);
    auto asking = realtime(symbol, key);
    const QJsonObject r = co_await asking;

    std::optional<double> high52, low52;
    try {
        auto loading = history(symbol, QStringLiteral("1y"), key);
        const QList<PricePoint> year = co_await loading;
        for (const PricePoint& p : year) {
            // The first point stands in for the missing value and so starts both extremes. Closes
            // of 10, 12 and 9 give a high of 12 and a low of 9; these are extremes of closes, not
            // of trades within a day. An empty year leaves both absent.
            high52 = std::max(high52.value_or(p.close), p.close);
            low52 = std::min(low52.value_or(p.close), p.close);
        }
    } catch (const QException&) {
        high52 = low52 = std::nullopt;
    }

    // The date is held as epoch seconds in a double, so that it can be packed together with the
    // other figures.
    std::optional<double> rate, exDate, yield;
    // Only a list of payments answers, or the word that the plan or the
    // listing has none to give; a failure (a spent quota among them) or an
    // error object leaves the dividends unknown, not absent.
    bool dividendsAnswered = false;
    try {
        // 31622400 seconds are 366 days, so the window covers a full year even across a leap day.
        const QDateTime start = Clock::now().addSecs(-31622400);
        auto paying = ask(url(path("/div/", code), key, {{QStringLiteral("from"), day(start)}}));
        const QJsonValue paid = co_await paying;
        // Uses rows, not listRows, so an error object gives an empty list here instead of an
        // exception, and the next line decides whether it was an answer.
        const QList<QJsonObject> dividends = rows(paid);
        // An empty array counts as an answer, 0 equal to 0. [1] does not, with 0 rows against 1
        // element, and neither does an object.
        dividendsAnswered = paid.isArray() && dividends.size() == paid.toArray().size();
        if (!dividends.isEmpty()) {
            rate = 0.0;
            // The rate is the sum of the payments in the window: four of 0.25 give 1.0. A payment
            // without a number adds nothing. With no payments the rate stays absent rather than
            // zero.
            for (const QJsonObject& d : dividends) *rate += Net::number(d, QStringLiteral("value")).value_or(0.0);
            // Takes the last row as the latest payment, so it relies on the rows running from
            // oldest to newest.
            if (const auto last = readDay(dividends.last().value(QStringLiteral("date"))))
                exDate = double(last->toSecsSinceEpoch());
        }
    } catch (const MarketError& e) {
        rate = exDate = std::nullopt;
        dividendsAnswered = e.notOffered();
    } catch (const QException&) {
        rate = exDate = std::nullopt;
    }
    if (rate) {
        const double close = Net::number(r, kClose).value_or(0.0);
        // The yield is a fraction: a rate of 1.0 on a close of 50 gives 0.02. Without a positive
        // close there is no yield and no division by zero.
        if (close > 0) yield = *rate / close;
    }

    // The yield is left out of this list on purpose, because the fundamentals may replace it; each
    // of the two endings below appends it once.
    Market::Values detail{
        {QStringLiteral("open"), Net::number(r, QStringLiteral("open"))},
        {QStringLiteral("dayHigh"), Net::number(r, QStringLiteral("high"))},
        {QStringLiteral("dayLow"), Net::number(r, QStringLiteral("low"))},
        {QStringLiteral("volume"), Net::number(r, QStringLiteral("volume"))},
        {QStringLiteral("previousClose"), Net::number(r, QStringLiteral("previousClose"))},
        {QStringLiteral("fiftyTwoWeekHigh"), high52},
        {QStringLiteral("fiftyTwoWeekLow"), low52},
        {QStringLiteral("dividendRate"), rate},
        {QStringLiteral("exDividendDate"), exDate},
    };

    QJsonValue fundamentals;
    try {
        // Goes to Net::json directly: any failure here leads to the same shorter summary, so a
        // spent quota need not be told apart.
        auto reading = Net::json(url(path("/fundamentals/", code), key));
        fundamentals = co_await reading;
    } catch (const QException&) {
        fundamentals = QJsonValue();
    }
    // A failed request left a null value, which ends here together with error objects. The prices
    // and dividends gathered so far are still returned.
    if (!fundamentals.isObject() || Market::isServiceError(fundamentals)) {
        detail.append({QStringLiteral("dividendYield"), yield});
        QJsonObject bare{{QStringLiteral("summaryDetail"), Market::pack(detail)}};
        if (!dividendsAnswered) Market::markDividendsUnanswered(bare);
        co_return bare;
    }

    // A section that is missing or not an object reads as an empty one, so its figures are simply
    // absent. A share without "ETF_Data" needs no special case.
    const QJsonObject doc = fundamentals.toObject();
    const QJsonObject h = doc.value(QStringLiteral("Highlights")).toObject();
    const QJsonObject v = doc.value(QStringLiteral("Valuation")).toObject();
    const QJsonObject t = doc.value(QStringLiteral("Technicals")).toObject();
    const QJsonObject g = doc.value(QStringLiteral("General")).toObject();
    const QJsonObject e = doc.value(QStringLiteral("ETF_Data")).toObject();

    // The stated yield replaces the computed one only when it is above zero; a 0 here does not
    // wipe out a yield worked out from real payments.
    if (const auto y = Net::number(h, QStringLiteral("DividendYield")); y && *y > 0) yield = y;
    detail.append({
        {QStringLiteral("dividendYield"), yield},
        {QStringLiteral("marketCap"), Net::number(h, QStringLiteral("MarketCapitalization"))},
        {QStringLiteral("trailingPE"), Net::number(h, QStringLiteral("PERatio"))},
        {QStringLiteral("forwardPE"), Net::number(v, QStringLiteral("ForwardPE"))},
        {QStringLiteral("beta"), Net::number(t, QStringLiteral("Beta"))},
        {QStringLiteral("totalAssets"), Net::number(e, QStringLiteral("TotalAssets"))},
    });

    QJsonObject out{
        {QStringLiteral("summaryDetail"), Market::pack(detail)},
        {QStringLiteral("defaultKeyStatistics"),
         Market::pack({{QStringLiteral("trailingEps"), Net::number(h, QStringLiteral("EarningsShare"))},
                       {QStringLiteral("priceToBook"), Net::number(v, QStringLiteral("PriceBookMRQ"))}})},
    };

    // The fund section exists only when an expense ratio is given, so other listings do not get an
    // empty one.
    if (const auto ratio = Net::number(e, QStringLiteral("NetExpenseRatio"))) {
        const QJsonValue family = e.value(QStringLiteral("Company_Name"));
        out.insert(QStringLiteral("fundProfile"),
                   QJsonObject{
                       {QStringLiteral("feesExpensesInvestment"),
                        QJsonObject{{QStringLiteral("annualReportExpenseRatio"),
                                     QJsonObject{{QStringLiteral("raw"), *ratio}}}}},
                       {QStringLiteral("family"), family.isString() ? family : QJsonValue(QJsonValue::Null)},
                   });
    }

    // A field General lacks is null; a field it holds as null is left out.
    QJsonObject profile;
    const QJsonValue description = g.value(QStringLiteral("Description"));
    // Unlike the three fields below, this one is always a string: empty when the description is
    // missing or null.
    profile.insert(QStringLiteral("longBusinessSummary"), description.isString() ? description : QString());
    for (const auto& [to, from] : {std::pair{"sector", "Sector"}, {"industry", "Industry"}, {"country", "CountryName"}}) {
        const auto it = g.constFind(QLatin1String(from));
        if (it == g.constEnd())
            profile.insert(QLatin1String(to), QJsonValue(QJsonValue::Null));
        else if (!it->isNull())
            profile.insert(QLatin1String(to), *it);
    }
    out.insert(QStringLiteral("assetProfile"), profile);

    if (const QJsonValue name = g.value(QStringLiteral("Name")); name.isString())
        out.insert(QStringLiteral("price"), QJsonObject{{QStringLiteral("longName"), name}});
    if (!dividendsAnswered) Market::markDividendsUnanswered(out);
    co_return out;
}
