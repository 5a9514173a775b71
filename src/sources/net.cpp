#include "sources/net.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QHash>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <coroutine>
#include <deque>
#include <memory>
#include <qcoro/qcoronetworkreply.h>
#include <zlib.h>

#include "platform/clock.h"
#include "platform/locked.h"
#include "sources/endpoints.h"
#include "sources/errors.h"
#include "text/decimal.h"

namespace {
constexpr const char* kUserAgent = "Vendane/1.0 (Linux)";
constexpr int kMaxRedirects = 10;
// Over HTTP/1.1 Qt opens six connections to a host and keeps further requests
// in a queue of its own, where their clocks would already run. So no more go
// to Qt at once; the rest wait in ours, untimed.
constexpr int kHttp1PerHost = 6;
// Over HTTP/2 one connection carries many; a server should allow at least
// this many streams at once.
constexpr int kHttp2PerHost = 100;

Locked<Net::Limits>& limitsBox() {
    static Locked<Net::Limits> box;
    return box;
}

// One manager for the process: one connection pool, one TLS session cache.
// Lives until exit, on the thread that sent the first request.
QNetworkAccessManager& manager() {
    static QNetworkAccessManager* m = [] {
        auto* made = new QNetworkAccessManager();
        made->setAutoDeleteReplies(false);
        return made;
    }();
    return *m;
}

TransportError transportError(QNetworkReply::NetworkError code, const QString& detail) {
    switch (code) {
    case QNetworkReply::TimeoutError: return {TransportError::timeout, detail};
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError: return {TransportError::connection, detail};
    case QNetworkReply::SslHandshakeFailedError: return {TransportError::tls, detail};
    default: return {TransportError::other, detail};
    }
}

// --- the queue per host, on the network's thread only ---------------------

struct Ticket {
    std::coroutine_handle<> waiting;
    bool gone = false;  // the waiting request was dropped
};

struct Host {
    int running = 0;
    int bound = kHttp1PerHost;
    std::deque<std::shared_ptr<Ticket>> queue;
};

QHash<QString, Host>& hosts() {
    static QHash<QString, Host> all;
    return all;
}

QString hostKey(const QUrl& url) {
    return url.scheme() + QLatin1String("://") + url.host() + QLatin1Char(':') +
           QString::number(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}

void release(const QString& key);

void admit(const QString& key) {
    Host& host = hosts()[key];
    while (host.running < host.bound && !host.queue.empty()) {
        const std::shared_ptr<Ticket> ticket = host.queue.front();
        host.queue.pop_front();
        if (ticket->gone) continue;
        ++host.running;
        // Resumed from the event loop, not from inside the request that ended.
        QMetaObject::invokeMethod(
            &manager(),
            [key, ticket] {
                if (ticket->gone)
                    release(key);
                else
                    ticket->waiting.resume();
            },
            Qt::QueuedConnection);
    }
}

void release(const QString& key) {
    --hosts()[key].running;
    admit(key);
}

// Awaits a free place for one more request to the host.
struct Turn {
    QString key;
    std::shared_ptr<Ticket> ticket;

    bool await_ready() const {
        Host& host = hosts()[key];
        if (host.running >= host.bound || !host.queue.empty()) return false;
        ++host.running;
        return true;
    }
    void await_suspend(std::coroutine_handle<> waiting) const {
        ticket->waiting = waiting;
        hosts()[key].queue.push_back(ticket);
    }
    void await_resume() const noexcept {}
};

// Holds a place taken by Turn until the request is over.
struct Place {
    QString key;
    ~Place() { release(key); }
};

// --- the body -----------------------------------------------------------

// Qt's own decoding takes a corrupt or cut stream for a short body; zlib says
// where a stream ends and whether it is whole.
QByteArray inflated(const QByteArray& raw, bool gzip, qint64 maxBytes) {
    const TransportError broken(TransportError::other, QStringLiteral("compressed answer broken or cut short"));
    z_stream z{};
    if (inflateInit2(&z, gzip ? MAX_WBITS + 16 : MAX_WBITS) != Z_OK) throw broken;
    const auto end = qScopeGuard([&z] { inflateEnd(&z); });
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.constData()));
    z.avail_in = uInt(raw.size());
    QByteArray out;
    char buffer[64 * 1024];
    while (true) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        const int rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        if (out.size() > maxBytes)
            throw TransportError(TransportError::tooLarge, QStringLiteral("answer over the size limit"));
        if (rc == Z_STREAM_END) {
            if (z.avail_in == 0) return out;
            // gzip allows several members one after the other.
            if (!gzip || inflateReset(&z) != Z_OK) throw broken;
            continue;
        }
        // Z_BUF_ERROR: the input ended before the stream did.
        if (rc != Z_OK) throw broken;
    }
}

// The body after its content coding; throws for a coding not asked for.
QByteArray decoded(const QByteArray& raw, const QByteArray& coding, qint64 maxBytes) {
    const QByteArray name = coding.trimmed().toLower();
    if (name.isEmpty() || name == "identity") return raw;
    if (name == "gzip" || name == "x-gzip") return inflated(raw, true, maxBytes);
    if (name == "deflate") return inflated(raw, false, maxBytes);
    throw TransportError(TransportError::other, QStringLiteral("answer in an unknown content coding"));
}

struct DeleteLater {
    void operator()(QObject* o) const { o->deleteLater(); }
};

// Why a reply was ended from here rather than by the peer.
enum class Cut { none, stalled, deadline, tooLarge, insecureRedirect };

// Watches one reply: no data for the stall time, the deadline, an answer
// over the limit, a redirect to anything but https. Each aborts it.
void watch(QNetworkReply* reply, std::chrono::milliseconds stall, std::chrono::milliseconds deadline,
           qint64 maxBytes, const std::shared_ptr<Cut>& cut) {
    auto* idle = new QTimer(reply);
    idle->setSingleShot(true);
    idle->setInterval(stall);
    auto* total = new QTimer(reply);
    total->setSingleShot(true);
    total->setInterval(deadline);
    const auto end = [reply, cut](Cut why) {
        if (*cut != Cut::none || reply->isFinished()) return;
        *cut = why;
        reply->abort();
    };
    QObject::connect(idle, &QTimer::timeout, reply, [end] { end(Cut::stalled); });
    QObject::connect(total, &QTimer::timeout, reply, [end] { end(Cut::deadline); });
    const auto moved = [idle] { idle->start(); };
    QObject::connect(reply, &QNetworkReply::uploadProgress, idle, moved);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, end, maxBytes, moved] {
        moved();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes) end(Cut::tooLarge);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [end, maxBytes, moved](qint64 received, qint64) {
        moved();
        if (received > maxBytes) end(Cut::tooLarge);
    });
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, end](const QUrl& target) {
        if (reply->url().resolved(target).scheme() == QLatin1String("https"))
            Q_EMIT reply->redirectAllowed();
        else
            end(Cut::insecureRedirect);
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [idle, total] {
        idle->stop();
        total->stop();
    });
    idle->start();
    total->start();
}
}  // namespace

Net::Limits Net::limits() { return limitsBox().get(); }

void Net::setLimits(Limits limits) { limitsBox().set(limits); }

std::chrono::milliseconds Net::longestFor(qsizetype requests) {
    const qsizetype turns = std::max<qsizetype>(1, (requests + kHttp1PerHost - 1) / kHttp1PerHost);
    return limits().deadline * turns;
}

QByteArray Net::Response::header(const QByteArray& lowerName) const {
    for (const auto& [name, value] : headers)
        if (name == lowerName) return value;
    return {};
}

QCoro::Task<Net::Response> Net::send(Request request) {
    const QUrl url = QUrl::fromEncoded(request.url, QUrl::StrictMode);
    // Plain http only to 127.0.0.1 (the fake services of tests and demos). The
    // host checked is the host asked: "http://127.0.0.1:1@elsewhere/" names
    // elsewhere, and refuses.
    if (!Endpoint::acceptable(url))
        throw TransportError(TransportError::other, QStringLiteral("refused: not an https address"));
    QNetworkAccessManager& nam = manager();
    if (QThread::currentThread() != nam.thread())
        throw TransportError(TransportError::other, QStringLiteral("request from a thread without the network"));

    QNetworkRequest r(url);
    r.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kUserAgent));
    r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    r.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    r.setAttribute(QNetworkRequest::Http2AllowedAttribute, true);
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    r.setMaximumRedirectsAllowed(kMaxRedirects);
    // Asked for here, so Qt leaves the body as sent and it is decoded below.
    r.setRawHeader("Accept-Encoding", "gzip");
    for (const auto& [name, value] : request.headers) r.setRawHeader(name, value);

    // The clocks start when Qt gets the request, not while it waits its turn.
    const QString key = hostKey(url);
    const auto ticket = std::make_shared<Ticket>();
    const auto dropped = qScopeGuard([ticket] { ticket->gone = true; });
    Turn turn{key, ticket};
    co_await turn;
    const Place place{key};

    const QByteArray method = request.method.toUpper();
    QNetworkReply* sent = nullptr;
    if (method == "GET")
        sent = nam.get(r);
    else if (method == "POST")
        sent = nam.post(r, request.body);
    else
        sent = nam.sendCustomRequest(r, method, request.body);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(sent);

    const Limits defaults = limits();
    const auto cut = std::make_shared<Cut>(Cut::none);
    watch(reply.get(), std::chrono::seconds(std::max(1, request.timeoutSeconds)),
          request.deadline.value_or(defaults.deadline), defaults.maxBytes, cut);

    QNetworkReply* awaited = reply.get();
    co_await awaited;

    switch (*cut) {
    case Cut::stalled: throw TransportError(TransportError::timeout, QStringLiteral("no data for too long"));
    case Cut::deadline: throw TransportError(TransportError::timeout, QStringLiteral("answer past its deadline"));
    case Cut::tooLarge: throw TransportError(TransportError::tooLarge, QStringLiteral("answer over the size limit"));
    case Cut::insecureRedirect:
        throw TransportError(TransportError::other, QStringLiteral("refused: redirect to a non-https address"));
    case Cut::none: break;
    }
    if (reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool()) hosts()[key].bound = kHttp2PerHost;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An HTTP error status is an answer (Qt marks each of 400 and over as an
    // error); a network or proxy failure is not, nor any other error, status
    // or no status.
    const int code = reply->error();
    if (!status.isValid() ||
        (code != QNetworkReply::NoError && (code < QNetworkReply::ContentAccessDenied || status.toInt() < 400)))
        throw transportError(reply->error(), reply->errorString());

    Response response;
    response.status = status.toInt();
    const QByteArray raw = reply->readAll();
    if (raw.size() > defaults.maxBytes)
        throw TransportError(TransportError::tooLarge, QStringLiteral("answer over the size limit"));
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && method != "HEAD" && length.toLongLong() != raw.size())
        throw TransportError(TransportError::connection, QStringLiteral("answer cut short"));
    response.body = decoded(raw, reply->rawHeader("Content-Encoding"), defaults.maxBytes);
    for (const auto& [name, value] : reply->rawHeaderPairs()) response.headers.append({name.toLower(), value});
    co_return response;
}

QCoro::Task<QString> Net::text(QByteArray url) {
    Request request;
    request.url = std::move(url);
    auto sending = send(std::move(request));
    const Response response = co_await sending;
    refuseServerError(response);
    co_return QString::fromUtf8(response.body);
}

void Net::refuseServerError(const Response& response) {
    if (response.status >= 500)
        throw TransportError(TransportError::server,
                             QStringLiteral("the service answered HTTP %1").arg(response.status));
}

QCoro::Task<QJsonValue> Net::json(QByteArray url, Form form) {
    Request request;
    request.url = std::move(url);
    auto sending = send(std::move(request));
    const Response response = co_await sending;
    if (form == Form::own) refuseForeign(response);
    co_return answer(response);
}

void Net::refuseForeign(const Response& response) {
    refuseServerError(response);
    const TransportError foreign(TransportError::other, QStringLiteral("not the service's own answer"));
    QByteArrayView body(response.body);
    if (body.startsWith("\xEF\xBB\xBF")) body = body.sliced(3);
    // Markup is a page for people, never a JSON service's word.
    if (body.trimmed().startsWith('<')) throw foreign;
    // The statuses answer() reads by themselves, whatever the body.
    for (const int status : {401, 402, 403, 404, 429})
        if (response.status == status) return;
    try {
        parse(response.body);
    } catch (const ParseError&) {
        throw foreign;
    }
}

QJsonValue Net::answer(const Response& response) {
    refuseServerError(response);
    switch (response.status) {
    case 401: throw MarketError(MarketError::invalidKey);
    case 402:
    case 403: throw MarketError(MarketError::notInPlan);
    case 404: throw MarketError(MarketError::unsupported);
    case 429: throw MarketError(MarketError::limit, retryAfter(response));
    default: break;
    }
    return parse(response.body);
}

std::optional<std::chrono::seconds> Net::retryAfter(const Response& response) {
    using std::chrono::seconds;
    const qint64 now = Clock::now().toSecsSinceEpoch();
    const auto until = [now](qint64 at) { return seconds(std::max<qint64>(at - now, 0)); };
    const QByteArray retry = response.header("retry-after").trimmed();
    bool number = false;
    if (!retry.isEmpty()) {
        const qint64 delay = retry.toLongLong(&number);
        if (number && delay >= 0) return seconds(delay);
        // An HTTP date ("Wed, 21 Oct 2015 07:28:00 GMT").
        QString date = QString::fromLatin1(retry);
        if (date.endsWith(QLatin1String(" GMT"))) date = date.chopped(4) + QLatin1String(" +0000");
        const QDateTime at = QDateTime::fromString(date, Qt::RFC2822Date);
        if (at.isValid()) return until(at.toSecsSinceEpoch());
    }
    for (const char* name : {"x-ratelimit-reset", "ratelimit-reset"}) {
        const qint64 reset = response.header(name).trimmed().toLongLong(&number);
        if (!number || reset < 0) continue;
        // A Unix time, or the seconds until the reset.
        return reset > 1000000000 ? until(reset) : seconds(reset);
    }
    return std::nullopt;
}

QJsonValue Net::parse(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || doc.isNull()) throw ParseError(error.errorString());
    if (doc.isArray()) return doc.array();
    return doc.object();
}

QList<QJsonObject> Net::objects(const QJsonObject& object, const QString& key) {
    const QJsonValue list = object.value(key);
    if (!list.isArray()) return {};
    QList<QJsonObject> out;
    for (const QJsonValue& item : list.toArray()) {
        if (!item.isObject()) return {};
        out << item.toObject();
    }
    return out;
}

std::optional<double> Net::number(const QJsonObject& object, const QString& key) {
    const auto it = object.constFind(key);
    if (it == object.constEnd()) return std::nullopt;
    if (it->isDouble()) {
        const double v = it->toDouble();
        return std::isfinite(v) ? std::optional(v) : std::nullopt;
    }
    if (!it->isString()) return std::nullopt;
    return parseDecimal(it->toString());
}
