#pragma once
// All HTTP traffic of the data layer goes through here: one
// QNetworkAccessManager on the thread that first sends (the GUI thread), so
// one connection pool, HTTP/2 where the service offers it, TLS verification
// always on, redirects only to https, the "User-Agent" "Vendane/1.0 (Linux)".
// Every request is a coroutine: it gives the thread up while it waits, so
// call it from that thread only, as many at once as you like.
//
// Every request has three limits: no data moving for timeoutSeconds, the
// whole exchange past its deadline, and an answer larger than maxBytes; each
// ends it with a TransportError, so a service that drips or floods can never
// hold a caller longer than the deadline, nor fill memory. The clocks start
// when the request goes out: at most six go to one host at once over
// HTTP/1.1 (many over HTTP/2), the others wait their turn untimed.
//
// An answer counts only when it is whole: a body shorter than announced, a
// compressed body that is corrupt or cut short, or one in a coding not asked
// for is a TransportError.
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

namespace Net {
// The limits of a request that sets none of its own.
struct Limits {
    std::chrono::milliseconds deadline{20000};
    // The largest real answers (a ten-year history, a fundamentals document)
    // stay well below.
    qint64 maxBytes = 5 * 1024 * 1024;
};
Limits limits();
// Replaces the defaults (tests and demos with slow or tiny services).
void setLimits(Limits limits);

// The longest that many requests started at once may take until each has its
// answer or its failure, waiting turns included (all to one host, the worst).
std::chrono::milliseconds longestFor(qsizetype requests);

struct Request {
    QByteArray method = "GET";
    QByteArray url;  // finished address: every piece already percent-encoded
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int timeoutSeconds = 12;  // longest wait for more data
    // Longest the whole exchange may take; limits().deadline when unset.
    std::optional<std::chrono::milliseconds> deadline;
};

struct Response {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;  // names lower-cased
    QByteArray header(const QByteArray& lowerName) const;
};

// Sends one request; throws TransportError when no complete HTTP answer came
// (tooLarge for an answer over the limit).
QCoro::Task<Response> send(Request request);

// GET; the body as UTF-8 text (invalid bytes become U+FFFD), whatever the
// status below 500. Throws TransportError (server for a 5xx).
QCoro::Task<QString> text(QByteArray url);

// Throws TransportError (server) for a 5xx answer: the service failed, and
// its body, JSON or not, says nothing about what was asked.
void refuseServerError(const Response& response);

// The wait a rate-limited answer asks for: Retry-After (seconds or a date),
// else the limit's reset (X-RateLimit-Reset, RateLimit-Reset: a Unix time,
// or seconds when small). Nothing when the answer names neither.
std::optional<std::chrono::seconds> retryAfter(const Response& response);

// How much of a JSON service's answers a request reads: any answer, or only
// one in the service's own form (see refuseForeign), as a request that is
// to say something about a key needs.
enum class Form { any, own };

// GET, read by answer(). Throws TransportError.
QCoro::Task<QJsonValue> json(QByteArray url, Form form = Form::any);

// Throws TransportError for an answer that is not in a JSON service's own
// form: a web page at any status (a captive portal's sign-in, a proxy's or a
// gateway's error page), a 5xx, or a body that is not JSON at a status that
// answer() does not read by itself.
void refuseForeign(const Response& response);

// An answer of a JSON service: 401 invalidKey, 402/403 notInPlan, 404
// unsupported, 429 limit (as MarketError, with the wait it asks for), 5xx
// TransportError (server); otherwise the body parsed as a JSON object or
// array, or ParseError.
QJsonValue answer(const Response& response);

// A body parsed as a JSON object or array; ParseError for anything else.
QJsonValue parse(const QByteArray& body);

// The list under the key when it holds objects only; empty for anything
// else (missing, not a list, a list with other values).
QList<QJsonObject> objects(const QJsonObject& object, const QString& key);

// A number under the key whatever form the service chose: number, or text
// holding a decimal number as a whole. Never inf, nan or hexadecimal.
std::optional<double> number(const QJsonObject& object, const QString& key);
}  // namespace Net
