#pragma once
// What the Gecko files share about CoinGecko's wire format.
#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QJsonObject>

namespace Gecko::wire {
// Base address + "/api/v3" + path (path pieces already encoded).
QByteArray url(const QByteArray& path);
// The "coins" of a search answer when it is a list of objects, else empty.
QList<QJsonObject> coins(const QJsonValue& answer);
// Milliseconds from `since` to Clock::now().
qint64 ageMs(const QDateTime& since);
}  // namespace Gecko::wire
