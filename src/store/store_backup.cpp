// Backup export and restore.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/file_keeping.h"
#include "shell/core/translation.h"
#include "store/backup.h"
#include "store/record_lists.h"
#include "store/store.h"

std::optional<QByteArray> Backup::toJson() const {
    const auto itemsJson = listToJson(items);
    const auto barJson = listToJson(bar);
    const auto portfoliosJson = listToJson(portfolios);
    const auto alertsJson = listToJson(alerts);
    if (!itemsJson || !barJson || !portfoliosJson || !alertsJson) return std::nullopt;
    // QJsonObject keeps its keys sorted, which gives the document's key order.
    QJsonObject doc;
    doc.insert(QStringLiteral("items"), *itemsJson);
    doc.insert(QStringLiteral("bar"), *barJson);
    doc.insert(QStringLiteral("portfolios"), *portfoliosJson);
    doc.insert(QStringLiteral("alerts"), *alertsJson);
    return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

std::optional<Backup> Backup::fromJson(const QByteArray& data) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    auto items = listFromJson<Item>(o.value(QLatin1String("items")));
    auto bar = listFromJson<Item>(o.value(QLatin1String("bar")));
    auto portfolios = listFromJson<Portfolio>(o.value(QLatin1String("portfolios")));
    auto alerts = listFromJson<PriceAlert>(o.value(QLatin1String("alerts")));
    if (!items || !bar || !portfolios || !alerts) return std::nullopt;
    return Backup{std::move(*items), std::move(*bar), std::move(*portfolios), std::move(*alerts)};
}

std::optional<QByteArray> Store::exportData() const {
    return Backup{items_, indices_, portfolios_, alerts_}.toJson();
}

bool Store::importData(const QByteArray& data) {
    std::optional<Backup> backup = Backup::fromJson(data);
    if (!backup) return false;
    setItems(std::move(backup->items));
    setIndices(std::move(backup->bar));
    if (backup->portfolios.isEmpty())
        setPortfolios({Portfolio{QStringLiteral("main"), QStringLiteral("Main")}});
    else
        setPortfolios(std::move(backup->portfolios));
    setAlerts(std::move(backup->alerts));
    setActivePortfolio(QStringLiteral("all"));
    startRefresh();
    return true;
}

std::optional<QString> Store::writeBackup(const QString& path) const {
    const std::optional<QByteArray> data = exportData();
    if (!data) return t(QStringLiteral("The backup could not be written."));
    // The earlier file stays until the new one is complete.
    FileKeeping::removeStale(path);
    return FileKeeping::replace(path, *data);
}
