#include "sources/net.h"

#include <curl/curl.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>

#include "sources/errors.h"
#include "text/decimal.h"

namespace {
constexpr const char* kUserAgent = "Vendane/1.0 (Linux)";

// One connection cache, DNS cache and TLS session cache for all threads.
class Shared {
public:
    Shared() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        share_ = curl_share_init();
        curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &Shared::lock);
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    CURLSH* handle() const { return share_; }

private:
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<Shared*>(self)->mutexes_[size_t(data) % 8].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self) {
        static_cast<Shared*>(self)->mutexes_[size_t(data) % 8].unlock();
    }
    CURLSH* share_ = nullptr;
    std::array<std::mutex, 8> mutexes_;
};

Shared& shared() {
    static Shared* s = new Shared();  // lives until exit; pool threads may still use it
    return *s;
}

size_t writeBody(char* data, size_t size, size_t count, void* out) {
    static_cast<QByteArray*>(out)->append(data, qsizetype(size * count));
    return size * count;
}

size_t writeHeader(char* data, size_t size, size_t count, void* out) {
    auto* headers = static_cast<QList<QPair<QByteArray, QByteArray>>*>(out);
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        headers->clear();  // a new response after a redirect or 100-continue
    } else if (const auto colon = line.indexOf(':'); colon > 0) {
        headers->append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
    }
    return size * count;
}

TransportError transportError(CURLcode code) {
    const QString detail = QString::fromUtf8(curl_easy_strerror(code));
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return {TransportError::timeout, detail};
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return {TransportError::connection, detail};
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE: return {TransportError::tls, detail};
    default: return {TransportError::other, detail};
    }
}

// Plain http only to 127.0.0.1 (the fake services of tests and demos). The
// address is read with curl's own parser, so the host checked is the host
// asked: "http://127.0.0.1:1@elsewhere/" names elsewhere.
bool allowedTarget(const QByteArray& url) {
    CURLU* parsed = curl_url();
    if (!parsed) return false;
    bool allowed = false;
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url.constData(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        const QByteArray s(scheme);
        allowed = s == "https" || (s == "http" && QByteArray(host) == "127.0.0.1");
    }
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(parsed);
    return allowed;
}

// Ends a request once nothing moved in either direction for its whole
// time-out. curl's own low-speed check averages over several seconds and counts
// the sent body, so a POST would outlive its limit by that much.
struct StallWatch {
    std::chrono::steady_clock::duration limit;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    curl_off_t down = 0;
    curl_off_t up = 0;
    bool stalled = false;

    static int onProgress(void* self, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
        auto* watch = static_cast<StallWatch*>(self);
        const auto now = std::chrono::steady_clock::now();
        if (down != watch->down || up != watch->up) {
            watch->down = down;
            watch->up = up;
            watch->last = now;
            return 0;
        }
        watch->stalled = now - watch->last >= watch->limit;
        return watch->stalled ? 1 : 0;
    }
};

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
}  // namespace

QByteArray Net::Response::header(const QByteArray& lowerName) const {
    for (const auto& [name, value] : headers)
        if (name == lowerName) return value;
    return {};
}

Net::Response Net::send(const Request& request) {
    if (!allowedTarget(request.url))
        throw TransportError(TransportError::other, QStringLiteral("refused: not an https address"));
    CURLSH* share = shared().handle();
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) throw TransportError(TransportError::other, QStringLiteral("no HTTP client"));
    CURL* c = curl.get();

    Response response;
    const QByteArray url = request.url;
    curl_easy_setopt(c, CURLOPT_SHARE, share);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    const long timeout = std::max(1, request.timeoutSeconds);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeout);
    StallWatch watch{std::chrono::seconds(timeout)};
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &StallWatch::onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &watch);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &writeHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &response.headers);

    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const auto& [name, value] : request.headers) {
        const QByteArray line = name + ": " + value;
        headers.reset(curl_slist_append(headers.release(), line.constData()));
    }
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    const QByteArray method = request.method.toUpper();
    if (method == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
        if (method == "POST" || !request.body.isEmpty() || method == "PUT" || method == "PATCH") {
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(request.body.size()));
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
        }
        if (method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.constData());
    }

    const CURLcode code = curl_easy_perform(c);
    if (watch.stalled) throw transportError(CURLE_OPERATION_TIMEDOUT);
    if (code != CURLE_OK) throw transportError(code);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    response.status = int(status);
    return response;
}

QString Net::text(const QByteArray& url) {
    Request request;
    request.url = url;
    const Response response = send(request);
    return QString::fromUtf8(response.body);
}

QJsonValue Net::json(const QByteArray& url) {
    Request request;
    request.url = url;
    const Response response = send(request);
    switch (response.status) {
    case 401: throw MarketError(MarketError::invalidKey);
    case 402:
    case 403: throw MarketError(MarketError::notInPlan);
    case 404: throw MarketError(MarketError::unsupported);
    case 429: throw MarketError(MarketError::limit);
    default: break;
    }
    return parse(response.body);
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

std::optional<double> Net::d(const QJsonObject& object, const QString& key) {
    const auto it = object.constFind(key);
    if (it == object.constEnd()) return std::nullopt;
    if (it->isDouble()) {
        const double v = it->toDouble();
        return std::isfinite(v) ? std::optional(v) : std::nullopt;
    }
    if (!it->isString()) return std::nullopt;
    return parseDecimal(it->toString());
}
