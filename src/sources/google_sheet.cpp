#include "sources/google_sheet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/clock.h"
#include "sources/endpoints.h"
#include "sources/errors.h"
#include "sources/google_auth.h"
#include "sources/google_error.h"
#include "sources/net.h"
#include "sources/settings.h"
#include "sources/sym.h"
#include "text/minor_units.h"

namespace {

constexpr std::chrono::milliseconds kGather{60};
constexpr std::chrono::milliseconds kRereads[] = {std::chrono::milliseconds(1500), std::chrono::milliseconds(3000)};
constexpr qint64 kPruneAfter = 48 * 3600;
constexpr double kOpenLimit = 120;
constexpr double kClosedLimit = 1800;
// Spreadsheet serial dates count days from 1899-12-30; 25569 is 1970-01-01.
constexpr double kUnixEpochSerial = 25569;

std::optional<QString> storedID() {
    const auto id = Settings::googleSheetID.stored();
    if (!id || id->isEmpty()) return std::nullopt;
    return id;
}

QStringList storedRows() { return Settings::googleSheetRows.get(); }

void storeRows(const QStringList& rows) { Settings::googleSheetRows.set(rows); }

void forgetSheet() {
    Settings::googleSheetID.remove();
    storeRows({});
}

QString range(int first, int last) { return QStringLiteral("/values/Kurse!A%1:P%2").arg(first).arg(last); }

std::optional<double> number(const QJsonArray& cells, int i) {
    if (i >= cells.size() || !cells[i].isDouble()) return std::nullopt;
    return cells[i].toDouble();
}

std::optional<QString> text(const QJsonArray& cells, int i) {
    if (i >= cells.size() || !cells[i].isString()) return std::nullopt;
    const QString s = cells[i].toString();
    if (s.isEmpty() || s.startsWith(u'#') || s.startsWith(QLatin1String("Loading"))) return std::nullopt;
    return s;
}

// A trade time as the venue's wall clock in a serial date, made absolute.
std::optional<QDateTime> tradeTime(const QString& symbol, double serial, const QDateTime& now) {
    const double seconds = (serial - kUnixEpochSerial) * 86400;
    if (!(std::fabs(seconds) < 1e12)) return std::nullopt;
    const QDateTime wall = QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000), QTimeZone::utc());
    QTimeZone zone(Sym::venue(symbol).tz.toUtf8());
    if (!zone.isValid()) zone = QTimeZone::systemTimeZone();
    const QDateTime time = wall.addSecs(-zone.offsetFromUtc(wall));
    if (time >= now.addSecs(300)) return std::nullopt;
    return time;
}

bool before(const QDateTime& now, const QDateTime& limit) { return limit.isValid() && now < limit; }
}  // namespace

GoogleSheet& GoogleSheet::shared() {
    static GoogleSheet* sheet = new GoogleSheet();  // lives until exit; pool threads may still use it
    return *sheet;
}

double GoogleSheet::jitter() {
    static const double value = QRandomGenerator::system()->generateDouble() * 20;
    return value;
}

const QStringList& GoogleSheet::fields() {
    static const QStringList names = {
        QStringLiteral("price"),  QStringLiteral("closeyest"), QStringLiteral("name"),   QStringLiteral("currency"),
        QStringLiteral("tradetime"), QStringLiteral("high"),   QStringLiteral("low"),    QStringLiteral("open"),
        QStringLiteral("volume"), QStringLiteral("marketcap"), QStringLiteral("pe"),     QStringLiteral("eps"),
        QStringLiteral("high52"), QStringLiteral("low52"),
    };
    return names;
}

GoogleSheet::GoogleSheet(Sleep sleep) { setSleep(std::move(sleep)); }

void GoogleSheet::setSleep(Sleep sleep) {
    sleep_ = sleep ? std::move(sleep) : [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
}

GoogleSheet::Row GoogleSheet::row(const QString& symbol) {
    if (!Sym::toGoogle(symbol)) throw MarketError(MarketError::unsupported);
    std::unique_lock lock(mutex_);
    const QDateTime now = Clock::now();
    lastUsed_[symbol] = now;
    const auto priced = [this, &symbol]() -> Row {
        const auto it = cache_.find(symbol);
        if (it == cache_.end() || !it->second.price) throw MarketError(MarketError::unsupported);
        return it->second;
    };
    const bool cached = cache_.count(symbol) > 0;
    if (cached && fresh({symbol})) return priced();
    if (before(now, blockedUntil_)) {
        if (cached) return priced();
        throw MarketError(MarketError::busy);
    }
    pending_.insert(symbol);
    load(lock);
    return priced();
}

void GoogleSheet::prefetch(const QStringList& symbols) {
    QStringList wanted;
    for (const QString& s : symbols)
        if (!wanted.contains(s) && Sym::toGoogle(s)) wanted << s;
    if (wanted.isEmpty()) return;
    std::unique_lock lock(mutex_);
    const QDateTime now = Clock::now();
    for (const QString& s : wanted) lastUsed_[s] = now;
    const bool allCached =
        std::all_of(wanted.begin(), wanted.end(), [this](const QString& s) { return cache_.count(s) > 0; });
    if (allCached && fresh(wanted)) return;
    if (before(now, blockedUntil_)) {
        if (!allCached) throw MarketError(MarketError::busy);
        return;
    }
    for (const QString& s : wanted) pending_.insert(s);
    load(lock);
}

std::optional<QUrl> GoogleSheet::sheetURL() const {
    const auto id = storedID();
    if (!id) return std::nullopt;
    return QUrl::fromEncoded("https://docs.google.com/spreadsheets/d/" + Endpoint::encode(*id), QUrl::StrictMode);
}

void GoogleSheet::reset() {
    std::lock_guard lock(mutex_);
    forgetSheet();
    cache_.clear();
    cacheDate_ = QDateTime();
}

int GoogleSheet::queued() const {
    std::lock_guard lock(mutex_);
    return int(pending_.size());
}

bool GoogleSheet::fresh(const QStringList& symbols) const {
    if (!cacheDate_.isValid()) return false;
    const bool open = std::any_of(symbols.begin(), symbols.end(),
                                  [](const QString& s) { return Sym::state(s, std::nullopt) == MarketState::open; });
    const double limit = (open ? kOpenLimit : kClosedLimit) + jitter();
    return double(cacheDate_.msecsTo(Clock::now())) / 1000 < limit;
}

// Joins the fetch in flight, or starts one on this thread. Every waiter of a
// fetch gets its outcome; symbols queued while it ran need another one.
void GoogleSheet::load(std::unique_lock<std::mutex>& lock) {
    for (;;) {
        if (const auto flight = inflight_) {
            changed_.wait(lock, [&flight] { return flight->done; });
            if (flight->error) std::rethrow_exception(flight->error);
            if (pending_.isEmpty()) return;
            continue;
        }
        const auto flight = std::make_shared<Flight>();
        inflight_ = flight;
        lock.unlock();
        std::exception_ptr error;
        bool busy = false;
        try {
            run();
        } catch (const MarketError& e) {
            busy = e.kind() == MarketError::busy;
            error = std::current_exception();
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        if (!error) {
            backoff_ = 0;
        } else if (busy) {
            backoff_ = std::min(std::max(2 * backoff_, 60.0), 900.0);
            blockedUntil_ = Clock::now().addMSecs(qint64((backoff_ + jitter()) * 1000));
        }
        inflight_.reset();
        flight->done = true;
        flight->error = error;
        changed_.notify_all();
        if (error) std::rethrow_exception(error);
        return;
    }
}

void GoogleSheet::run() {
    sleep_(kGather);  // requests arriving meanwhile join this batch
    QSet<QString> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(pending_);
    }
    fetch(batch);
}

void GoogleSheet::fetch(const QSet<QString>& batch) {
    ensureSheet();
    const QStringList rows = storedRows();
    QStringList missing;
    for (const QString& s : batch)
        if (!rows.contains(s)) missing << s;
    if (!missing.isEmpty()) {
        missing.sort();
        write(missing);
    }
    Rows result = read();
    // Fresh formula cells may still say "Loading": read again a little later.
    for (const auto delay : kRereads) {
        const bool complete = std::all_of(batch.begin(), batch.end(), [&result](const QString& s) {
            const auto it = result.find(s);
            return it != result.end() && it->second.price;
        });
        if (complete) break;
        sleep_(delay);
        result = read();
    }
    std::lock_guard lock(mutex_);
    cache_ = std::move(result);
    cacheDate_ = Clock::now();
}

QString GoogleSheet::ensureSheet() {
    if (const auto id = storedID()) return *id;
    const QJsonObject creation{
        {QStringLiteral("properties"),
         QJsonObject{{QStringLiteral("title"), QStringLiteral("Vendane Kurse")},
                     {QStringLiteral("locale"), QStringLiteral("en_US")},
                     {QStringLiteral("timeZone"), QStringLiteral("Etc/UTC")},
                     {QStringLiteral("autoRecalc"), QStringLiteral("MINUTE")}}},
        {QStringLiteral("sheets"),
         QJsonArray{QJsonObject{{QStringLiteral("properties"), QJsonObject{{QStringLiteral("title"), QStringLiteral("Kurse")}}}}}},
    };
    const QJsonValue id = call("POST", QString(), {}, creation).value(QStringLiteral("spreadsheetId"));
    if (!id.isString() || id.toString().isEmpty()) throw GoogleError(GoogleError::badServerResponse);
    Settings::googleSheetID.set(id.toString());
    storeRows({});
    const QStringList header = QStringList{QStringLiteral("Symbol (Vendane)"), QStringLiteral("Google")} + fields();
    call("PUT", QStringLiteral("/values/Kurse!A1:P1"), {{QStringLiteral("valueInputOption"), QStringLiteral("RAW")}},
         QJsonObject{{QStringLiteral("values"), QJsonArray{QJsonArray::fromStringList(header)}}});
    return id.toString();
}

void GoogleSheet::write(const QStringList& add) {
    QMap<QString, QDateTime> used;
    QSet<QString> waiting;
    {
        std::lock_guard lock(mutex_);
        used = lastUsed_;
        waiting = pending_;
    }
    const QStringList rows = storedRows();
    const QDateTime cutoff = Clock::now().addSecs(-kPruneAfter);
    QStringList keep;
    for (const QString& s : rows) {
        const auto it = used.constFind(s);
        if (it == used.constEnd() || *it > cutoff || waiting.contains(s)) keep << s;
    }
    const bool pruned = keep.size() < rows.size();
    const QStringList list = (pruned ? keep : rows) + add;
    const qsizetype start = pruned ? 0 : rows.size();
    QJsonArray values;
    for (qsizetype i = start; i < list.size(); ++i) values.append(QJsonArray::fromStringList(line(list[i], int(i + 2))));
    call("PUT", range(int(start + 2), int(list.size() + 1)),
         {{QStringLiteral("valueInputOption"), QStringLiteral("USER_ENTERED")}},
         QJsonObject{{QStringLiteral("values"), values}});
    if (pruned && list.size() < rows.size())
        call("POST", range(int(list.size() + 2), int(rows.size() + 1)) + QStringLiteral(":clear"), {}, QJsonObject());
    storeRows(list);
}

GoogleSheet::Rows GoogleSheet::read() {
    const qsizetype n = storedRows().size();
    if (n == 0) return {};
    const QJsonObject answer =
        call("GET", QStringLiteral("/values/Kurse!A2:P%1").arg(n + 1),
             {{QStringLiteral("valueRenderOption"), QStringLiteral("UNFORMATTED_VALUE")},
              {QStringLiteral("dateTimeRenderOption"), QStringLiteral("SERIAL_NUMBER")}},
             std::nullopt);
    return parse(answer);
}

QStringList GoogleSheet::line(const QString& symbol, int row) {
    // A leading apostrophe makes the service keep the text as typed: no
    // formula from "=...", no number or date from "0700" or "3-4".
    const auto ticker = Sym::toGoogle(symbol);
    QStringList cells = {u'\'' + symbol, ticker ? u'\'' + *ticker : QString()};
    for (const QString& field : fields())
        cells << QStringLiteral("=GOOGLEFINANCE($B%1,\"%2\")").arg(row).arg(field);
    return cells;
}

GoogleSheet::Rows GoogleSheet::parse(const QJsonObject& answer) {
    Rows rows;
    const QJsonValue values = answer.value(QStringLiteral("values"));
    if (!values.isArray()) return rows;
    const QDateTime now = Clock::now();
    for (const QJsonValue& v : values.toArray()) {
        const QJsonArray cells = v.toArray();
        if (cells.isEmpty() || !cells[0].isString()) continue;
        const QString symbol = cells[0].toString();
        Row r;
        r.price = number(cells, 2);
        r.previousClose = number(cells, 3);
        r.name = text(cells, 4);
        r.currency = text(cells, 5);
        if (r.currency) r.currency = MinorUnits::canonical(*r.currency);
        if (const auto serial = number(cells, 6)) r.time = tradeTime(symbol, *serial, now);
        r.high = number(cells, 7);
        r.low = number(cells, 8);
        r.open = number(cells, 9);
        r.volume = number(cells, 10);
        r.marketCap = number(cells, 11);
        r.pe = number(cells, 12);
        r.eps = number(cells, 13);
        r.high52 = number(cells, 14);
        r.low52 = number(cells, 15);
        rows[symbol] = r;
    }
    return rows;
}

QJsonObject GoogleSheet::call(const QByteArray& method, const QString& path,
                              const QList<QPair<QString, QString>>& query, const std::optional<QJsonObject>& body,
                              bool retry) {
    QByteArray url = Endpoint::base(Endpoint::sheets) + "/v4/spreadsheets";
    const auto id = storedID();
    if (!(method == "POST" && path.isEmpty()) && id) url += '/' + Endpoint::encode(*id);
    url += path.toUtf8().toPercentEncoding("/!:");
    for (qsizetype i = 0; i < query.size(); ++i)
        url += (i == 0 ? "?" : "&") + Endpoint::encode(query[i].first) + '=' + Endpoint::encode(query[i].second);

    Net::Request request;
    request.method = method;
    request.url = url;
    request.timeoutSeconds = 60;
    request.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + GoogleAuth::accessToken(!retry).toUtf8()));
    if (body) {
        request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }
    const Net::Response response = Net::send(request);
    const int status = response.status;
    if (status >= 200 && status <= 299) {
        const QJsonDocument doc = QJsonDocument::fromJson(response.body);
        return doc.isObject() ? doc.object() : QJsonObject();
    }
    if (status == 401) {
        if (retry) return call(method, path, query, body, false);
        throw MarketError(MarketError::googleLost);
    }
    if ((status == 403 || status == 404) && storedID()) {
        forgetSheet();
        throw MarketError(MarketError::unsupported);
    }
    if (status == 429) throw MarketError(MarketError::busy);
    throw GoogleError(GoogleError::badServerResponse);
}
