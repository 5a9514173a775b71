#pragma once
// What the Gecko files share about CoinGecko's wire format.
#include <QByteArray>
#include <QtGlobal>

namespace Gecko::wire {
// Base address + "/api/v3" + path (path pieces already encoded).
QByteArray url(const QByteArray& path);
// Milliseconds since `receivedMs`, both on Clock::monotonicMs().
qint64 ageMs(qint64 receivedMs);
}  // namespace Gecko::wire
