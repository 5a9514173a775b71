/*
 * Asks OpenFIGI for instruments and turns its rows into this program's symbols. search() maps an
 * ISIN or searches by text, filters the rows, passes new symbols to SymbolInfo and caches the
 * hits. alternates() needs two requests in a row: the first finds the symbol's share class, the
 * second lists that class, from which preference() picks. Both go through post(), so a failed
 * request leaves them as an exception before anything is stored.
 */
#include "sources/figi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <exception>

#include "sources/endpoints.h"
#include "sources/errors.h"
#include "sources/instrument_type.h"
#include "sources/net.h"
#include "sources/symbol_info.h"

namespace {
constexpr qsizetype kMaxHits = 20;
constexpr qsizetype kMaxAlternates = 5;

// Missing and non-string fields both read as empty, which suits comparisons; optionalText() keeps
// them apart from a field that is present but empty.
QString text(const QJsonObject& row, const char* key) {
    const QJsonValue v = row.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

std::optional<QString> optionalText(const QJsonObject& row, const char* key) {
    const QJsonValue v = row.value(QLatin1String(key));
    if (!v.isString()) return std::nullopt;
    return v.toString();
}

// "data" as a list of row objects; any other shape means no rows.
QList<QJsonObject> rowsOf(const QJsonValue& result) {
    return Net::objects(result.toObject(), QStringLiteral("data"));
}

// A mapping answer holds one result per job; we send one job.
QCoro::Task<QList<QJsonObject>> mapping(QJsonObject job) {
    auto posting = FIGI::post("/v3/mapping", QJsonArray{job});
    const QJsonValue answer = co_await posting;
    // An error object in place of the list reads as an empty array, hence as no rows.
    const QJsonArray results = answer.toArray();
    QList<QJsonObject> rows;
    if (!results.isEmpty()) rows = rowsOf(results.first());
    co_return rows;
}

QCoro::Task<QList<QJsonObject>> searchRows(QJsonObject body) {
    auto posting = FIGI::post("/v3/search", body);
    const QJsonValue answer = co_await posting;
    co_return rowsOf(answer);
}

QJsonObject job(const char* idType, const QString& value) {
    return QJsonObject{{QStringLiteral("idType"), QLatin1String(idType)}, {QStringLiteral("idValue"), value}};
}

// Ticker plus suffix in this system's grammar: "BRK/B" reads BRK-B, Hong Kong
// numbers have four digits.
QString symbolOf(QString ticker, const QString& suffix) {
    ticker.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char(' '), QLatin1Char('-'));
    // Only short codes are padded: "5" becomes "0005.HK" and "700" becomes "0700.HK", while four
    // or more characters stay as they are.
    if (suffix == QLatin1String(".HK") && ticker.size() <= 3) ticker = ticker.rightJustified(4, QLatin1Char('0'));
    return ticker + suffix;
}

// Blanks (spaces, tabs, other space separators, not line breaks) trimmed at
// both ends, then upper case.
QString normalised(const QString& query) {
    auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    // The kept part is [from, to). For all-blank text the first loop brings from up to to, the
    // second stops at once, and the result is empty.
    qsizetype from = 0, to = query.size();
    while (from < to && blank(query[from])) ++from;
    while (to > from && blank(query[to - 1])) --to;
    return query.mid(from, to - from).toUpper();
}

// "APPLE INC" reads "Apple Inc": each word's first letter upper case, the
// rest lower case; an apostrophe does not start a word.
QString capitalised(const QString& name) {
    QString out;
    out.reserve(name.size());
    bool inWord = false;
    for (qsizetype i = 0; i < name.size();) {
        // A surrogate pair is one letter in two QChars; taking both together keeps the case change
        // from splitting it.
        const qsizetype width = name[i].isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QString piece = name.mid(i, width);
        const char32_t point = piece.toUcs4().value(0);
        if (QChar::isLetter(point)) {
            out += inWord ? piece.toLower() : piece.toUpper();
            inWord = true;
        } else {
            out += piece;
            // "O'NEIL 3M" reads "O'neil 3M": the apostrophe keeps inWord set, while the space and
            // the digit clear it.
            inWord = inWord && (point == U'\'' || point == U'\u2019');
        }
        i += width;
    }
    return out;
}
}  // namespace

QCoro::Task<QJsonValue> FIGI::post(QByteArray path, QJsonValue body) {
    QJsonDocument doc;
    // QJsonDocument takes only an array or an object at its top level, so a bare value is refused
    // before anything is sent.
    if (body.isArray()) doc.setArray(body.toArray());
    else if (body.isObject()) doc.setObject(body.toObject());
    else throw ParseError(QStringLiteral("request body is neither an array nor an object"));

    Net::Request request;
    request.method = "POST";
    request.url = Endpoint::base(Endpoint::openfigi) + path;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = doc.toJson(QJsonDocument::Compact);
    request.timeoutSeconds = 60;
    request.deadline = std::chrono::seconds(60);
    auto sending = Net::send(std::move(request));
    const Net::Response response = co_await sending;
    // Checked before the body is parsed, or a rate limit would pass for an answer without rows.
    // The wait goes along because MarketError::passing() depends on it.
    if (response.status == 429) throw MarketError(MarketError::limit, Net::retryAfter(response));
    // A server error is no answer, whatever its body; error objects of other
    // statuses come back as data without rows.
    Net::refuseServerError(response);
    co_return Net::parse(response.body);
}

std::optional<QString> FIGI::kind(const QJsonObject& row) {
    const QString t = text(row, "securityType").toLower();
    const QJsonValue second = row.value(QStringLiteral("securityType2"));
    // Without a readable securityType2, the tests on t2 run on securityType instead.
    const QString t2 = (second.isString() ? second.toString() : t).toLower();
    // Comes first because a row can match several tests: "ETP" with securityType2 "Mutual Fund"
    // counts as an ETF, not as a mutual fund.
    if (t.contains(QLatin1String("etf")) || t.contains(QLatin1String("etp")) || t2.contains(QLatin1String("etp")))
        return QString(InstrumentType::etf);
    if (t2.contains(QLatin1String("mutual fund"))) return QString(InstrumentType::mutualFund);
    for (const char* equity : {"common stock", "depositary", "reit", "preference"})
        if (t2.contains(QLatin1String(equity))) return QString(InstrumentType::equity);
    // No kind makes search() drop the row; alternates() keeps it and merely does not count it as a
    // fund.
    return std::nullopt;
}

bool FIGI::sameListing(const QJsonObject& row, const QString& suffix) {
    const QString code = text(row, "exchCode");
    // The small German venues need this separate test because exch() has no entry for their codes:
    // ".SG" with "GS" matches here, ".DE" with "GY" only below. A code in neither table gives
    // false, even for the empty US suffix.
    if (const auto it = regional().constFind(suffix); it != regional().constEnd() && it->contains(code)) return true;
    const auto it = exch().constFind(code);
    return it != exch().constEnd() && *it == suffix;
}

bool FIGI::isISIN(const QString& text) {
    // Counts code points, not QChars. Case is not checked: search() passes upper-cased text,
    // alternates() the symbol's base as it came.
    const QList<uint> points = text.toUcs4();
    if (points.size() != 12) return false;
    if (!QChar::isLetter(points[0]) || !QChar::isLetter(points[1])) return false;
    return std::all_of(points.begin(), points.end(), [](uint p) { return QChar::isLetterOrNumber(p); });
}

Locked<QHash<QString, QList<SearchResult>>>& FIGI::cache() {
    // Allocated once and never deleted, so the cache still exists while other statics are being
    // destroyed at exit.
    static auto* box = new Locked<QHash<QString, QList<SearchResult>>>();
    return *box;
}

void FIGI::clearCache() { cache().set({}); }

QCoro::Task<QList<SearchResult>> FIGI::search(QString query) {
    // Serves the cache and the ISIN request; a text search sends the query as typed. "apple" and "
    // Apple " therefore share one cached answer.
    const QString key = normalised(query);
    // An unknown key gives an empty list, and empty lists are not stored, so empty means the
    // service must be asked. The list is copied out, so no reference into the table is held across
    // the co_await below.
    const auto cached = cache().with([&](const auto& table) { return table.value(key); });
    if (!cached.isEmpty()) co_return cached;

    QCoro::Task<QList<QJsonObject>> request;
    if (isISIN(key))
        request = mapping(job("ID_ISIN", key));
    else
        request = searchRows(QJsonObject{{QStringLiteral("query"), query},
                                         {QStringLiteral("marketSecDes"), QStringLiteral("Equity")}});
    // A failed request says nothing about the query: it is thrown, not
    // taken for "no hits".
    const QList<QJsonObject> rows = co_await request;

    QList<SearchResult> hits;
    QList<QPair<QString, SymbolInfo::Entry>> learned;
    QSet<QString> seen;
    for (const QJsonObject& row : rows) {
        const QString code = text(row, "exchCode");
        const auto suffix = exch().constFind(code);
        const auto ticker = optionalText(row, "ticker");
        const auto type = kind(row);
        // The suffix is tested against constEnd() and not for emptiness, since an empty suffix is
        // a valid US listing.
        if (suffix == exch().constEnd() || !ticker || !type) continue;
        const QString symbol = symbolOf(*ticker, *suffix);
        // Several codes share a suffix: ticker AAPL on "US" and on "UW" gives AAPL twice. The
        // first row in the answer's order wins and sets name and exchange.
        if (seen.contains(symbol)) continue;
        seen.insert(symbol);
        const QString name = capitalised(optionalText(row, "name").value_or(symbol));
        const QString exchange = names().value(code, code);
        // Symbols that SymbolInfo already knows are left out, so a search does not replace their
        // entries.
        if (!SymbolInfo::get(symbol)) learned.append({symbol, SymbolInfo::Entry{QString(), name, *type, exchange}});
        hits << SearchResult{symbol, name, *type, exchange};
        // Counts hits, not rows, so skipped rows do not use up the limit.
        if (hits.size() >= kMaxHits) break;
    }
    SymbolInfo::remember(learned);
    if (!hits.isEmpty()) cache().with([&](auto& table) { table.insert(key, hits); });
    co_return hits;
}

QCoro::Task<QStringList> FIGI::alternates(QString symbol) {
    QString suffix;
    const qsizetype dot = symbol.lastIndexOf(QLatin1Char('.'));
    // "SAP.DE" splits into "SAP" and ".DE"; "AAPL" has no dot and keeps the empty US suffix.
    // Symbols starting with "^" and 000001.SS stay whole, also with an empty suffix.
    if (dot >= 0 && !symbol.startsWith(QLatin1Char('^')) && symbol != QLatin1String("000001.SS"))
        suffix = symbol.mid(dot);
    const QString base = symbol.left(symbol.size() - suffix.size());

    QList<QJsonObject> listings;
    if (isISIN(base)) {
        auto asking = mapping(job("ID_ISIN", base));
        listings = co_await asking;
    } else {
        // Reverses the class mark set by symbolOf(): "BRK-B" is asked as "BRK/B".
        QJsonObject byTicker = job("TICKER", QString(base).replace(QLatin1Char('-'), QLatin1Char('/')));
        byTicker.insert(QStringLiteral("marketSecDes"), QStringLiteral("Equity"));
        auto asking = mapping(byTicker);
        const QList<QJsonObject> rows = co_await asking;
        // The job names no exchange, and the same ticker can belong to another company elsewhere,
        // so only rows on the symbol's own venue count.
        for (const QJsonObject& row : rows)
            if (sameListing(row, suffix)) listings << row;
        // A listing on a small German venue may be missing; any German one
        // names the same share class.
        if (listings.isEmpty() && (regional().contains(suffix) || suffix == QLatin1String(".DE") ||
                                   suffix == QLatin1String(".F"))) {
            for (const QJsonObject& row : rows)
                if (germanCodes().contains(text(row, "exchCode"))) listings << row;
        }
    }
    if (listings.isEmpty()) co_return QStringList();
    // The first listing alone decides the share class, whereas one ETF among all the listings is
    // enough to set fund.
    const auto shareClass = optionalText(listings.first(), "shareClassFIGI");
    if (!shareClass) co_return QStringList();
    const bool fund = std::any_of(listings.begin(), listings.end(), [](const QJsonObject& row) {
        return kind(row) == InstrumentType::etf;
    });

    auto asking = mapping(job("ID_BB_GLOBAL_SHARE_CLASS_LEVEL", *shareClass));
    const QList<QJsonObject> candidates = co_await asking;
    // The symbol's own venue is not offered. For a US symbol this is the empty suffix, which rules
    // out all US codes at once.
    QSet<QString> excluded{suffix};
    if (regional().contains(suffix)) excluded << QStringLiteral(".DE") << QStringLiteral(".F");
    if (fund) excluded << QStringLiteral(".DE") << QStringLiteral(".F") << QStringLiteral(".MI");

    QStringList found;
    // The venue loop is the outer one, so preference() ranks the result and the order of rows in
    // the answer matters only within one code.
    for (const QString& code : preference()) {
        const QString venue = exch().value(code);
        if (excluded.contains(venue)) continue;
        for (const QJsonObject& row : candidates) {
            const auto ticker = optionalText(row, "ticker");
            if (text(row, "exchCode") != code || !ticker) continue;
            const QString alternate = symbolOf(*ticker, venue);
            // Codes with the same suffix can repeat a symbol, as "GY" and "GR" do for ".DE".
            if (!found.contains(alternate)) found << alternate;
        }
        // Checked only after a whole code, so a venue with several tickers can overshoot: four
        // found plus three more make seven, which mid() below cuts to five.
        if (found.size() >= kMaxAlternates) break;
    }
    co_return found.mid(0, kMaxAlternates);
}
