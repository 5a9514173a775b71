#include "market/ranges.h"

#include <QTimeZone>

#include "platform/clock.h"

namespace {
struct Span {
    const char* range;
    qint64 seconds;
};
constexpr Span kFrom[] = {{"1d", 432000}, {"5d", 691200}, {"1mo", 2764800}, {"1y", 31622400}, {"10y", 315619200}};
constexpr Span kTrim[] = {{"1d", 5}, {"5d", 7}, {"1mo", 31}, {"1y", 366}};
}  // namespace

QDateTime Market::from(const QString& range) {
    for (const Span& s : kFrom)
        if (range == QLatin1String(s.range)) return Clock::now().addSecs(-s.seconds);
    return QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
}

QList<PricePoint> Market::renumber(const QList<PricePoint>& points) {
    QList<PricePoint> out;
    out.reserve(points.size());
    for (const PricePoint& p : points) out.append(PricePoint{qint64(out.size()), p.date, p.close});
    return out;
}

QList<PricePoint> Market::trim(const QList<PricePoint>& points, const QString& range) {
    for (const Span& s : kTrim) {
        if (range != QLatin1String(s.range)) continue;
        const QDateTime cut = Clock::now().addSecs(-s.seconds * 86400);
        QList<PricePoint> kept;
        for (const PricePoint& p : points)
            if (p.date >= cut) kept.append(p);
        return renumber(kept);
    }
    return renumber(points);
}
