#pragma once
// One base address per outside service. The default is the public HTTPS host;
// VENDANE_<SERVICE>_URL overrides it (plain http only for 127.0.0.1). An
// override that is not allowed leaves its service unreachable: it never falls
// back to the public host in silence.
#include <QByteArray>
#include <QString>
#include <QStringList>

class QUrl;

namespace Endpoint {
enum Service { eodhd, finnhub, coingecko, ecb, openfigi, googleAuth, googleToken, sheets, update };

// Base address without a trailing "/", e.g. "https://api.coingecko.com".
// Throws TransportError (connection) for a service whose override is refused.
QByteArray base(Service s);
// One line for each refused override, naming its variable (never its value,
// which may hold credentials): for standard error at start.
QStringList refusals();
// The environment variable that overrides it, e.g. "VENDANE_COINGECKO_URL".
QByteArray variable(Service s);
// True for https addresses and for http on 127.0.0.1 only, without user info.
bool acceptable(const QByteArray& url);
// The same rule for an address already read: check the very QUrl that is
// asked or opened, never a text it was made from (a text and its UTF-8 bytes
// can name different hosts).
bool acceptable(const QUrl& url);

// Percent-encodes text for one path segment or one query value: everything
// but unreserved characters is encoded, so "/", "?", "#", "&", "=" and ".."
// can never change which endpoint is asked.
QByteArray encode(const QString& text);
}  // namespace Endpoint
