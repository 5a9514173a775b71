#include "shell/core/update_feed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QVersionNumber>

#include "sources/endpoints.h"
#include "sources/errors.h"
#include "sources/net.h"

QByteArray UpdateFeed::url() { return Endpoint::base(Endpoint::update) + "/updates/linux.json"; }

QUrl UpdateFeed::defaultPage() {
    return QUrl(QString::fromUtf8(Endpoint::base(Endpoint::update) + "/download"));
}

UpdateInfo UpdateFeed::parse(const QByteArray& body) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject()) throw ParseError(QStringLiteral("update feed is not a JSON object"));
    const QJsonObject o = doc.object();
    static const QRegularExpression versionShape(QStringLiteral("^\\d{1,6}(\\.\\d{1,6}){0,3}$"));
    const QString version = o.value(QLatin1String("version")).toString();
    if (!versionShape.match(version).hasMatch()) throw ParseError(QStringLiteral("update feed without version"));

    // The address checked is the one opened: its text may hold what UTF-8
    // cannot (a lone surrogate), and then its bytes name another host.
    const QUrl page(o.value(QLatin1String("page")).toString(), QUrl::StrictMode);
    return {version, Endpoint::acceptable(page) ? page : defaultPage()};
}

int UpdateFeed::compare(const QString& a, const QString& b) {
    // Normalised, so that "1.2" and "1.2.0" are the same version.
    return QVersionNumber::compare(QVersionNumber::fromString(a).normalized(),
                                   QVersionNumber::fromString(b).normalized());
}

QCoro::Task<UpdateInfo> UpdateFeed::fetch() {
    Net::Request request;
    request.url = url();
    auto sending = Net::send(std::move(request));
    const Net::Response r = co_await sending;
    if (r.status != 200) throw ParseError(QStringLiteral("update feed answered HTTP %1").arg(r.status));
    co_return parse(r.body);
}
