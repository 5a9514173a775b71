#include "sources/google_sheet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <qcoro/qcorotimer.h>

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
}  // namespace

GoogleSheet& GoogleSheet::shared() {
    static GoogleSheet* sheet = new GoogleSheet();  // lives until exit; a fetch may still be running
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
    sleep_ = sleep ? std::move(sleep) : [](std::chrono::milliseconds d) { return QCoro::sleepFor(d); };
}

QCoro::Task<GoogleSheet::Row> GoogleSheet::row(QString symbol) {
    if (!Sym::toGoogle(symbol)) throw MarketError(MarketError::unsupported);
    lastUsed_[symbol] = Clock::monotonicMs();
    const bool cached = cache_.count(symbol) > 0;
    bool overdue = false;
    if (!(cached && fresh({symbol}))) {
        if (blocked()) {
            if (!cached) throw MarketError(blockedBy_);
            overdue = true;
        } else {
            pending_.insert(symbol);
            auto loading = load();
            co_await loading;
        }
    }
    const auto it = cache_.find(symbol);
    if (it == cache_.end() || !it->second.price) throw MarketError(MarketError::unsupported);
    // A copy: QCoro moves out of what co_return names, and this is the cache.
    Row found = it->second;
    found.overdue = overdue;
    co_return found;
}

QCoro::Task<> GoogleSheet::prefetch(QStringList symbols) {
    QStringList wanted;
    for (const QString& s : symbols)
        if (!wanted.contains(s) && Sym::toGoogle(s)) wanted << s;
    if (wanted.isEmpty()) co_return;
    const qint64 now = Clock::monotonicMs();
    for (const QString& s : wanted) lastUsed_[s] = now;
    const bool allCached =
        std::all_of(wanted.begin(), wanted.end(), [this](const QString& s) { return cache_.count(s) > 0; });
    if (allCached && fresh(wanted)) co_return;
    // The rows kept are still served, but they were not read again.
    if (blocked()) throw MarketError(blockedBy_);
    for (const QString& s : wanted) pending_.insert(s);
    auto loading = load();
    co_await loading;
}

std::optional<QUrl> GoogleSheet::sheetURL() const {
    const auto id = storedID();
    if (!id) return std::nullopt;
    return QUrl::fromEncoded("https://docs.google.com/spreadsheets/d/" + Endpoint::encode(*id), QUrl::StrictMode);
}

void GoogleSheet::reset() {
    forgetSheet();
    cache_.clear();
    cacheMs_.reset();
}

void GoogleSheet::reachable() {
    if (blockedBy_ != MarketError::googleUnreachable || !blockedUntilMs_) return;
    blockedUntilMs_.reset();
    backoff_ = 0;
}

int GoogleSheet::queued() const {
    return int(pending_.size());
}

bool GoogleSheet::fresh(const QStringList& symbols) const {
    if (!cacheMs_) return false;
    const bool open = std::any_of(symbols.begin(), symbols.end(),
                                  [](const QString& s) { return Sym::state(s, std::nullopt) == MarketState::open; });
    const double limit = (open ? kOpenLimit : kClosedLimit) + jitter();
    return double(Clock::monotonicMs() - *cacheMs_) / 1000 < limit;
}

bool GoogleSheet::blocked() const { return blockedUntilMs_ && Clock::monotonicMs() < *blockedUntilMs_; }

// Waits for a flight to land and rethrows its failure.
struct GoogleSheet::Landing {
    std::shared_ptr<Flight> flight;
    bool await_ready() const noexcept { return flight->done; }
    void await_suspend(std::coroutine_handle<> waiting) { flight->waiters.push_back(waiting); }
    void await_resume() const {
        if (flight->error) std::rethrow_exception(flight->error);
    }
};

// Joins the fetch in flight, or starts one. Every waiter of a fetch gets its
// outcome; symbols queued while it ran need another one.
QCoro::Task<> GoogleSheet::load() {
    for (;;) {
        // Named awaiters: GCC 12 destroys a temporary one twice.
        if (const std::shared_ptr<Flight> flight = inflight_) {
            Landing landing{flight};
            co_await landing;
            if (pending_.isEmpty()) co_return;
            continue;
        }
        const auto flight = std::make_shared<Flight>();
        inflight_ = flight;
        auto flying = fly(flight);
        Landing landing{flight};
        co_await landing;
        co_return;
    }
}

QCoro::Task<> GoogleSheet::fly(std::shared_ptr<Flight> flight) {
    std::exception_ptr error;
    // Why no fetch may start for a while: Google limits us, or it did not
    // answer (no connection, cut off, a server failure or a redirect, at the
    // token or at the sheet). Asking again at once would not help either.
    std::optional<MarketError::Case> block;
    try {
        auto running = run();
        co_await running;
    } catch (const MarketError& e) {
        if (e.kind() == MarketError::busy) block = e.kind();
        error = std::current_exception();
    } catch (const TransportError&) {
        block = MarketError::googleUnreachable;
    } catch (const GoogleError& e) {
        if (e.serviceDown())
            block = MarketError::googleUnreachable;
        else
            error = std::current_exception();
    } catch (...) {
        error = std::current_exception();
    }
    if (block == MarketError::googleUnreachable) error = std::make_exception_ptr(MarketError(*block));
    if (!error) {
        backoff_ = 0;
    } else if (block) {
        backoff_ = std::min(std::max(2 * backoff_, 60.0), 900.0);
        blockedUntilMs_ = Clock::monotonicMs() + qint64((backoff_ + jitter()) * 1000);
        blockedBy_ = *block;
    }
    if (inflight_ == flight) inflight_.reset();
    flight->done = true;
    flight->error = error;
    const std::vector<std::coroutine_handle<>> waiters = std::exchange(flight->waiters, {});
    for (const std::coroutine_handle<> waiter : waiters) waiter.resume();
}

QCoro::Task<> GoogleSheet::run() {
    auto gathering = sleep_(kGather);  // requests arriving meanwhile join this batch
    co_await gathering;
    QSet<QString> batch;
    batch.swap(pending_);
    auto fetching = fetch(batch);
    co_await fetching;
}

QCoro::Task<> GoogleSheet::fetch(QSet<QString> batch) {
    auto ensuring = ensureSheet();
    co_await ensuring;
    const QStringList rows = storedRows();
    QStringList missing;
    for (const QString& s : batch)
        if (!rows.contains(s)) missing << s;
    if (!missing.isEmpty()) {
        missing.sort();
        auto writing = write(missing);
        co_await writing;
    }
    auto reading = read();
    Rows result = co_await reading;
    // Fresh formula cells may still say "Loading": read again a little later.
    for (const auto delay : kRereads) {
        const bool complete = std::all_of(batch.begin(), batch.end(), [&result](const QString& s) {
            const auto it = result.find(s);
            return it != result.end() && it->second.price;
        });
        if (complete) break;
        auto pausing = sleep_(delay);
        co_await pausing;
        auto again = read();
        result = co_await again;
    }
    cacheMs_ = Clock::monotonicMs();
    for (auto& entry : result) entry.second.receivedMs = cacheMs_;
    cache_ = std::move(result);
}

QCoro::Task<QString> GoogleSheet::ensureSheet() {
    if (const auto id = storedID()) co_return *id;
    const QJsonObject creation{
        {QStringLiteral("properties"),
         QJsonObject{{QStringLiteral("title"), QStringLiteral("Vendane Kurse")},
                     {QStringLiteral("locale"), QStringLiteral("en_US")},
                     {QStringLiteral("timeZone"), QStringLiteral("Etc/UTC")},
                     {QStringLiteral("autoRecalc"), QStringLiteral("MINUTE")}}},
        {QStringLiteral("sheets"),
         QJsonArray{QJsonObject{{QStringLiteral("properties"), QJsonObject{{QStringLiteral("title"), QStringLiteral("Kurse")}}}}}},
    };
    auto creating = call("POST", QString(), {}, creation);
    const QJsonObject created = co_await creating;
    const QJsonValue id = created.value(QStringLiteral("spreadsheetId"));
    if (!id.isString() || id.toString().isEmpty()) throw GoogleError(GoogleError::badServerResponse);
    Settings::googleSheetID.set(id.toString());
    storeRows({});
    const QStringList header = QStringList{QStringLiteral("Symbol (Vendane)"), QStringLiteral("Google")} + fields();
    auto heading = call("PUT", QStringLiteral("/values/Kurse!A1:P1"),
                        {{QStringLiteral("valueInputOption"), QStringLiteral("RAW")}},
                        QJsonObject{{QStringLiteral("values"), QJsonArray{QJsonArray::fromStringList(header)}}});
    co_await heading;
    co_return id.toString();
}

QCoro::Task<> GoogleSheet::write(QStringList add) {
    const QMap<QString, qint64> used = lastUsed_;
    const QSet<QString> waiting = pending_;
    const QStringList rows = storedRows();
    const qint64 cutoff = Clock::monotonicMs() - kPruneAfter * 1000;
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
    auto putting = call("PUT", range(int(start + 2), int(list.size() + 1)),
                        {{QStringLiteral("valueInputOption"), QStringLiteral("USER_ENTERED")}},
                        QJsonObject{{QStringLiteral("values"), values}});
    co_await putting;
    if (pruned && list.size() < rows.size()) {
        auto clearing = call("POST", range(int(list.size() + 2), int(rows.size() + 1)) + QStringLiteral(":clear"), {},
                             QJsonObject());
        co_await clearing;
    }
    storeRows(list);
}

QCoro::Task<GoogleSheet::Rows> GoogleSheet::read() {
    const qsizetype n = storedRows().size();
    if (n == 0) co_return Rows();
    auto reading = call("GET", QStringLiteral("/values/Kurse!A2:P%1").arg(n + 1),
                        {{QStringLiteral("valueRenderOption"), QStringLiteral("UNFORMATTED_VALUE")},
                         {QStringLiteral("dateTimeRenderOption"), QStringLiteral("SERIAL_NUMBER")}},
                        std::nullopt);
    const QJsonObject answer = co_await reading;
    co_return parse(answer);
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

QCoro::Task<QJsonObject> GoogleSheet::call(QByteArray method, QString path, QList<QPair<QString, QString>> query,
                                            std::optional<QJsonObject> body, bool retry) {
    QByteArray url = Endpoint::base(Endpoint::sheets) + "/v4/spreadsheets";
    const auto id = storedID();
    if (!(method == "POST" && path.isEmpty()) && id) url += '/' + Endpoint::encode(*id);
    url += path.toUtf8().toPercentEncoding("/!:");
    for (qsizetype i = 0; i < query.size(); ++i)
        url += (i == 0 ? "?" : "&") + Endpoint::encode(query[i].first) + '=' + Endpoint::encode(query[i].second);

    auto authorizing = GoogleAuth::accessToken(!retry);
    const QString token = co_await authorizing;
    Net::Request request;
    request.method = method;
    request.url = url;
    request.timeoutSeconds = 60;
    request.deadline = std::chrono::seconds(60);
    request.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + token.toUtf8()));
    if (body) {
        request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }
    auto sending = Net::send(std::move(request));
    const Net::Response response = co_await sending;
    const int status = response.status;
    if (status >= 200 && status <= 299) {
        // Every answer of the service is an object; anything else (a login
        // page of a hotel network) is no answer from it.
        const QJsonDocument doc = QJsonDocument::fromJson(response.body);
        if (!doc.isObject()) throw GoogleError(GoogleError::badServerResponse);
        co_return doc.object();
    }
    if (status == 401) {
        if (!retry) throw MarketError(MarketError::googleLost);
        auto again = call(method, path, query, body, false);
        QJsonObject answer = co_await again;
        co_return answer;
    }
    if ((status == 403 || status == 404) && storedID()) {
        // The sheet is gone or no longer ours: the next fetch makes a new one.
        // This says nothing about the symbols asked, so it is no "unsupported".
        forgetSheet();
        throw GoogleError(GoogleError::badServerResponse, status);
    }
    if (status == 429) throw MarketError(MarketError::busy);
    throw GoogleError(GoogleError::badServerResponse, status);
}
