#include "sources/google_auth.h"

#include <QJsonDocument>
#include <QPointer>
#include <QUrlQuery>
#include <algorithm>
#include <memory>
#include <mutex>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include "platform/clock.h"
#include "platform/locked.h"
#include "platform/pool.h"
#include "sources/endpoints.h"
#include "sources/errors.h"
#include "sources/google_sheet.h"
#include "sources/keychain.h"
#include "sources/loopback.h"
#include "sources/net.h"
#include "sources/pkce.h"
#include "sources/settings.h"
#include "text/translation.h"

namespace {
struct Token {
    QString value;
    QDateTime until;  // counts as expired from here on
};

Locked<std::optional<Token>>& token() {
    static Locked<std::optional<Token>> box;
    return box;
}

Locked<GoogleAuth::Browser>& browserBox() {
    static Locked<GoogleAuth::Browser> box;
    return box;
}

// The listener of the sign-in in progress (GUI thread only).
QPointer<LoopbackListener>& current() {
    static QPointer<LoopbackListener> listener;
    return listener;
}

struct DeleteLater {
    void operator()(QObject* o) const { o->deleteLater(); }
};

QString configuredText(const char* variable, const Setting<QString>& preference) {
    const QString fromEnv = QString::fromUtf8(qgetenv(variable)).trimmed();
    if (!fromEnv.isEmpty()) return fromEnv;
    return preference.get().trimmed();
}

QByteArray tokenURL() { return Endpoint::base(Endpoint::googleToken) + "/token"; }
}  // namespace

std::optional<QString> GoogleAuth::keepToken(const QJsonObject& answer) {
    const QJsonValue access = answer.value(QStringLiteral("access_token"));
    if (!access.isString()) return std::nullopt;
    const QJsonValue expires = answer.value(QStringLiteral("expires_in"));
    const double lifetime = std::clamp(expires.isDouble() ? expires.toDouble() : 3600.0, -1e9, 1e9);
    const QDateTime until = Clock::now().addMSecs(qint64((lifetime - 120) * 1000));
    token().set(Token{access.toString(), until});
    return access.toString();
}

namespace {
// Adds the client secret where Google's token endpoint wants it.
void addSecret(QList<QPair<QString, QString>>& form) {
    const QString secret = GoogleAuth::clientSecret();
    if (!secret.isEmpty()) form.append({QStringLiteral("client_secret"), secret});
}

// The keyring's write blocks on D-Bus: it runs on a worker.
QCoro::Task<bool> keep(std::optional<QString> value, QString account) {
    auto writing = Pool::run([value, account] { return Keychain::set(value, account); });
    const bool kept = co_await writing;
    co_return kept;
}

// The code exchange and keeping its refresh token.
QCoro::Task<> exchange(QString code, QString verifier, QString redirect) {
    QList<QPair<QString, QString>> form = {
        {QStringLiteral("code"), code},
        {QStringLiteral("client_id"), GoogleAuth::clientID()},
        {QStringLiteral("redirect_uri"), redirect},
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("code_verifier"), verifier},
    };
    addSecret(form);
    auto posting = GoogleAuth::post(tokenURL(), form);
    const QJsonObject answer = co_await posting;
    const QJsonValue refresh = answer.value(QStringLiteral("refresh_token"));
    // A blank token would read as "connected" nowhere; treat it as missing.
    if (!refresh.isString() || refresh.toString().trimmed().isEmpty())
        throw GoogleError(GoogleError::authenticationRequired);
    auto storing = keep(refresh.toString(), QString::fromLatin1(GoogleAuth::account));
    const bool stored = co_await storing;
    if (!stored) throw GoogleError(GoogleError::notStored);
    GoogleAuth::keepToken(answer);
    // Google answers again: the sheet need not wait out its pause.
    GoogleSheet::shared().reachable();
}

std::optional<QString> firstItem(const QList<QPair<QString, QString>>& items, const QString& name) {
    for (const auto& [key, value] : items)
        if (key == name) return value;
    return std::nullopt;
}

// The authorization page with its items in the documented order.
QByteArray authorizationURL(const QString& redirect, const QByteArray& challenge, const QString& state) {
    const QList<QPair<QString, QString>> items = {
        {QStringLiteral("client_id"), GoogleAuth::clientID()},
        {QStringLiteral("redirect_uri"), redirect},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("scope"), QString::fromLatin1(GoogleAuth::scope)},
        {QStringLiteral("code_challenge"), QString::fromLatin1(challenge)},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("state"), state},
    };
    QByteArray url = Endpoint::base(Endpoint::googleAuth) + "/o/oauth2/v2/auth";
    for (qsizetype i = 0; i < items.size(); ++i)
        url += (i == 0 ? "?" : "&") + items[i].first.toUtf8() + "=" + Endpoint::encode(items[i].second);
    return url;
}

// The code of a redirect to the listener, checked against our state.
QString codeFrom(const QByteArray& target, const QString& state) {
    const qsizetype q = target.indexOf('?');
    const QUrlQuery query(q < 0 ? QString() : QString::fromUtf8(target.mid(q + 1)));
    const auto answer = query.queryItems(QUrl::FullyDecoded);
    const auto gotState = firstItem(answer, QStringLiteral("state"));
    const auto code = firstItem(answer, QStringLiteral("code"));
    if (!gotState || *gotState != state) throw GoogleError(GoogleError::authenticationRequired);
    if (!code || code->isEmpty()) {
        // Declining on Google's consent page is the browser's way of cancelling.
        if (firstItem(answer, QStringLiteral("error")) == QStringLiteral("access_denied"))
            throw GoogleError(GoogleError::cancelled);
        throw GoogleError(GoogleError::authenticationRequired);
    }
    return *code;
}
}  // namespace

QString GoogleAuth::clientID() {
    return configuredText("VENDANE_GOOGLE_CLIENT_ID", Settings::googleClientID);
}

QString GoogleAuth::clientSecret() {
    return configuredText("VENDANE_GOOGLE_CLIENT_SECRET", Settings::googleClientSecret);
}

bool GoogleAuth::configured() {
    const QString id = clientID();
    return !id.isEmpty() && !id.startsWith(QLatin1String("PLATZHALTER"));
}

void GoogleAuth::setBrowser(Browser browser) { browserBox().set(std::move(browser)); }

QCoro::Task<> GoogleAuth::signIn(std::chrono::milliseconds timeout) {
    if (!configured()) throw MarketError(MarketError::unsupported);
    const QString verifier = Pkce::randomString(64);
    const QByteArray challenge = Pkce::challenge(verifier.toUtf8());
    const QString state = Pkce::randomString(24);

    std::unique_ptr<LoopbackListener, DeleteLater> listener(new LoopbackListener());
    if (!listener->listen())
        throw TransportError(TransportError::connection, QStringLiteral("no loopback port for the sign-in"));
    listener->setPage(QStringLiteral("Vendane"), t(QStringLiteral("You can close this window and return to Vendane.")));
    listener->setTimeout(timeout);
    const QString redirect = QStringLiteral("http://127.0.0.1:%1").arg(listener->port());

    const QByteArray url = authorizationURL(redirect, challenge, state);

    if (current()) current()->cancel();
    current() = listener.get();

    const Browser open = browserBox().get();
    if (!open || !open(QUrl::fromEncoded(url, QUrl::StrictMode))) {
        current() = nullptr;
        throw GoogleError(GoogleError::noBrowser);
    }
    const std::tuple<LoopbackListener::Outcome, QByteArray> result =
        co_await qCoro(listener.get(), &LoopbackListener::finished);
    if (current() == listener.get()) current() = nullptr;
    if (std::get<0>(result) != LoopbackListener::answered) throw GoogleError(GoogleError::cancelled);
    const QString code = codeFrom(std::get<1>(result), state);
    auto exchanging = exchange(code, verifier, redirect);
    co_await exchanging;
}

void GoogleAuth::cancelSignIn() {
    if (current()) current()->cancel();
}

QCoro::Task<> GoogleAuth::signOut() {
    const QString name = QString::fromLatin1(account);
    auto reading = Keychain::load();
    co_await reading;
    if (const auto refresh = Keychain::get(name)) {
        try {
            auto revoking = post(Endpoint::base(Endpoint::googleToken) + "/revoke", {{QStringLiteral("token"), *refresh}});
            co_await revoking;
        } catch (...) {
            // Revoking is a courtesy; signing out goes on without it.
        }
    }
    auto removing = keep(std::nullopt, name);
    co_await removing;
    token().set(std::nullopt);
    GoogleSheet::shared().reset();
}

QCoro::Task<QString> GoogleAuth::accessToken(bool forceRefresh) {
    if (!forceRefresh) {
        const auto cached = token().get();
        if (cached && cached->until > Clock::now()) co_return cached->value;
    }
    const QString name = QString::fromLatin1(account);
    auto reading = Keychain::settled();
    co_await reading;
    const auto refresh = Keychain::get(name);
    if (!refresh) throw MarketError(MarketError::noSource);
    QList<QPair<QString, QString>> form = {
        {QStringLiteral("client_id"), clientID()},
        {QStringLiteral("refresh_token"), *refresh},
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
    };
    addSecret(form);
    QJsonObject answer;
    std::optional<MarketError> failure;
    try {
        auto posting = post(tokenURL(), form);
        answer = co_await posting;
    } catch (const MarketError& e) {
        failure = e;
    }
    if (failure && failure->kind() != MarketError::invalidKey) throw *failure;
    if (failure) {
        auto removing = keep(std::nullopt, name);
        co_await removing;
        throw MarketError(MarketError::googleLost);
    }
    if (auto access = keepToken(answer)) co_return *access;
    throw MarketError(MarketError::googleLost);
}

QByteArray GoogleAuth::formBody(const QList<QPair<QString, QString>>& form) {
    QByteArray body;
    for (const auto& [key, value] : form) {
        if (!body.isEmpty()) body += '&';
        body += key.toUtf8() + '=' + value.toUtf8().toPercentEncoding();
    }
    return body;
}

QCoro::Task<QJsonObject> GoogleAuth::post(QByteArray url, QList<QPair<QString, QString>> form) {
    Net::Request request;
    request.method = "POST";
    request.url = std::move(url);
    request.timeoutSeconds = 60;
    request.deadline = std::chrono::seconds(60);
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = formBody(form);
    auto sending = Net::send(std::move(request));
    const Net::Response response = co_await sending;
    if (response.status == 400 || response.status == 401) throw MarketError(MarketError::invalidKey);
    if (response.status < 200 || response.status > 299)
        throw GoogleError(GoogleError::badServerResponse, response.status);
    const QJsonDocument doc = QJsonDocument::fromJson(response.body);
    QJsonObject object;
    if (doc.isObject()) object = doc.object();
    co_return object;
}
