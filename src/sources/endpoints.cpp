/*
 * Picks the base address for each outside service, where an environment variable wins over a
 * built-in https host. base() throws on a refused override and refusals() reports it without
 * throwing. Both read the environment anew at each call and apply the same trim and the same
 * acceptable() test, so the reported lines agree with what later fails. encode() prepares text for
 * the path or query put behind such a base.
 */
#include "sources/endpoints.h"

#include <QUrl>

#include "sources/errors.h"

namespace {
struct Entry {
    const char* variable;
    const char* fallback;
};

// refusals() walks this list, not the enum: a new Service missing here could still be refused by
// base() but would get no line.
constexpr Endpoint::Service all[] = {Endpoint::eodhd,      Endpoint::finnhub,     Endpoint::coingecko,
                                     Endpoint::ecb,        Endpoint::openfigi,    Endpoint::googleAuth,
                                     Endpoint::googleToken, Endpoint::sheets,     Endpoint::update};

Entry entry(Endpoint::Service s) {
    switch (s) {
    case Endpoint::eodhd: return {"VENDANE_EODHD_URL", "https://eodhd.com"};
    case Endpoint::finnhub: return {"VENDANE_FINNHUB_URL", "https://finnhub.io"};
    case Endpoint::coingecko: return {"VENDANE_COINGECKO_URL", "https://api.coingecko.com"};
    case Endpoint::ecb: return {"VENDANE_ECB_URL", "https://www.ecb.europa.eu"};
    case Endpoint::openfigi: return {"VENDANE_OPENFIGI_URL", "https://api.openfigi.com"};
    case Endpoint::googleAuth: return {"VENDANE_GOOGLE_AUTH_URL", "https://accounts.google.com"};
    case Endpoint::googleToken: return {"VENDANE_GOOGLE_TOKEN_URL", "https://oauth2.googleapis.com"};
    case Endpoint::sheets: return {"VENDANE_SHEETS_URL", "https://sheets.googleapis.com"};
    case Endpoint::update: return {"VENDANE_UPDATE_URL", "https://vendane.app"};
    }
    // Reached only by a value outside the enum, as each enumerator returns above.
    return {"", ""};
}
}  // namespace

QByteArray Endpoint::variable(Service s) { return entry(s).variable; }

// Strict mode makes malformed text an invalid QUrl, where the tolerant default would try to repair
// it.
bool Endpoint::acceptable(const QByteArray& url) { return acceptable(QUrl(QString::fromUtf8(url), QUrl::StrictMode)); }

bool Endpoint::acceptable(const QUrl& u) {
    if (!u.isValid() || u.host().isEmpty() || !u.userInfo().isEmpty()) return false;
    if (u.scheme() == QLatin1String("https")) return true;
    // QUrl has already lower-cased scheme and host. The host is compared as text, so "localhost"
    // is refused; the port is not part of host(), so any port passes.
    return u.scheme() == QLatin1String("http") && u.host() == QLatin1String("127.0.0.1");
}

QByteArray Endpoint::base(Service s) {
    const Entry e = entry(s);
    QByteArray url = qgetenv(e.variable).trimmed();
    // Unset, empty and blank-only all mean no override. The fallback is returned as it stands, so
    // its entry must be written without a trailing "/".
    if (url.isEmpty()) return e.fallback;
    if (!acceptable(url))
        throw TransportError(TransportError::connection,
                             QString::fromLatin1(e.variable) + QStringLiteral(" is not an allowed address"));
    while (url.endsWith('/')) url.chop(1);
    // The loop cannot eat into the scheme's "//", because acceptable() has required a host:
    // "host//" ends as "host", ready for a path that begins with "/".
    return url;
}

QStringList Endpoint::refusals() {
    QStringList lines;
    for (const Service s : all) {
        const QByteArray url = qgetenv(entry(s).variable).trimmed();
        if (!url.isEmpty() && !acceptable(url))
            lines << QStringLiteral("vendane: %1 refused (only https, or http to 127.0.0.1); the service stays "
                                    "unreachable")
                         .arg(QString::fromLatin1(entry(s).variable));
    }
    return lines;
}

QByteArray Endpoint::encode(const QString& text) {
    // Unreserved characters only; "." stays, but a segment of ".." is encoded
    // whole so that no path walks upwards.
    if (text == QLatin1String("..") || text == QLatin1String("."))
        return text == QLatin1String("..") ? QByteArray("%2E%2E") : QByteArray("%2E");
    // Works on the UTF-8 bytes, so one character may give several escapes: "é" becomes "%C3%A9",
    // and "BRK/B" becomes "BRK%2FB".
    return text.toUtf8().toPercentEncoding();
}
