#pragma once
// All HTTP traffic of the data layer goes through here: one libcurl setup with
// a shared connection cache, TLS verification always on, redirects only to
// https, the "User-Agent" "Vendane/1.0 (Linux)". Every function blocks; call
// it on the network pool, never on the GUI thread.
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace Net {
struct Request {
    QByteArray method = "GET";
    QByteArray url;  // finished address: every piece already percent-encoded
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int timeoutSeconds = 12;  // longest wait for more data
};

struct Response {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;  // names lower-cased
    QByteArray header(const QByteArray& lowerName) const;
};

// Sends one request; throws TransportError when no HTTP answer came.
Response send(const Request& request);

// GET; the body as UTF-8 text (invalid bytes become U+FFFD), whatever the
// status. Throws TransportError.
QString text(const QByteArray& url);

// GET; 401 invalidKey, 402/403 notInPlan, 404 unsupported, 429 limit (as
// MarketError); otherwise the body parsed as a JSON object or array, or
// ParseError. Throws TransportError.
QJsonValue json(const QByteArray& url);

// A body parsed as a JSON object or array; ParseError for anything else.
QJsonValue parse(const QByteArray& body);

// The list under the key when it holds objects only; empty for anything
// else (missing, not a list, a list with other values).
QList<QJsonObject> objects(const QJsonObject& object, const QString& key);

// A number under the key whatever form the service chose: number, or text
// holding a decimal number as a whole. Never inf, nan or hexadecimal.
std::optional<double> d(const QJsonObject& object, const QString& key);
}  // namespace Net
