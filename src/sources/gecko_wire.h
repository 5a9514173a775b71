#pragma once
// What the Gecko files share about CoinGecko's wire format.
#include <QByteArray>
#include <QDateTime>

namespace Gecko::wire {
// Base address + "/api/v3" + path (path pieces already encoded).
QByteArray url(const QByteArray& path);
// Milliseconds from `since` to Clock::now().
qint64 ageMs(const QDateTime& since);
}  // namespace Gecko::wire
