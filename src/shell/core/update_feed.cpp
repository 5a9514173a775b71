#include "shell/core/update_feed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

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

    const QString page = o.value(QLatin1String("page")).toString();
    const QUrl url(page, QUrl::StrictMode);
    const bool usable = !page.isEmpty() && url.isValid() && Endpoint::acceptable(page.toUtf8());
    return {version, usable ? url : defaultPage()};
}

int UpdateFeed::compare(const QString& a, const QString& b) {
    const QStringList pa = a.split(QLatin1Char('.')), pb = b.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const qlonglong x = i < pa.size() ? pa[i].toLongLong() : 0;
        const qlonglong y = i < pb.size() ? pb[i].toLongLong() : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

UpdateInfo UpdateFeed::fetch() {
    Net::Request request;
    request.url = url();
    const Net::Response r = Net::send(request);
    if (r.status != 200) throw ParseError(QStringLiteral("update feed answered HTTP %1").arg(r.status));
    return parse(r.body);
}
