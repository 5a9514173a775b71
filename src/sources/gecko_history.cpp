#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

#include "platform/clock.h"
#include "sources/ecb.h"
#include "sources/endpoints.h"
#include "sources/errors.h"
#include "sources/gecko.h"
#include "sources/gecko_wire.h"
#include "sources/net.h"

namespace {
// Only three spans are asked, so several chart ranges share one answer.
struct Span {
    int days;
    qint64 freshMs;
};

Span spanFor(int days) {
    if (days < 2) return {1, 120 * 1000};
    if (days <= 30) return {30, 600 * 1000};
    return {365, 3600 * 1000};
}

QString keyOf(const QString& coinId, const QString& vs, int span) {
    return coinId + QLatin1Char('-') + vs + QLatin1Char('-') + QString::number(span);
}

// The currency of a cache key that belongs to this coin and span.
std::optional<QString> vsOf(const QString& key, const QString& coinId, int span) {
    const QStringList pieces = key.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (pieces.size() <= 2 || pieces.last() != QString::number(span)) return std::nullopt;
    if (pieces.mid(0, pieces.size() - 2).join(QLatin1Char('-')) != coinId) return std::nullopt;
    return pieces[pieces.size() - 2];
}

QList<PricePoint> numbered(QList<PricePoint> points) {
    for (qsizetype i = 0; i < points.size(); ++i) points[i].id = i;
    return points;
}

// Points of the last `days` days when fewer than the span were asked.
QList<PricePoint> cut(const QList<PricePoint>& points, int days, int span) {
    if (days >= span) return points;
    const QDateTime from = Clock::now().addSecs(-qint64(days) * 86400);
    QList<PricePoint> kept;
    for (const PricePoint& p : points)
        if (p.date >= from) kept << p;
    return numbered(kept);
}

// "prices": [[ms, close], ...]; anything that is not a list of number lists
// reads as no points; pairs only, other lengths are skipped.
QList<PricePoint> pointsOf(const QJsonValue& answer) {
    const QJsonValue prices = answer.toObject().value(QStringLiteral("prices"));
    if (!prices.isArray()) return {};
    const QJsonArray rows = prices.toArray();
    for (const QJsonValue& row : rows) {
        if (!row.isArray()) return {};
        for (const QJsonValue& n : row.toArray())
            if (!n.isDouble()) return {};
    }
    // Beyond year ±275000 a date has no meaning (and would overflow).
    constexpr double kMaxMs = 8.64e15;
    QList<PricePoint> points;
    for (const QJsonValue& row : rows) {
        const QJsonArray pair = row.toArray();
        if (pair.size() != 2) continue;
        const double ms = pair[0].toDouble();
        const double close = pair[1].toDouble();
        if (!std::isfinite(ms) || std::fabs(ms) > kMaxMs || !std::isfinite(close)) continue;
        points << PricePoint{points.size(), QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC), close};
    }
    return points;
}
}  // namespace

QCoro::Task<QList<PricePoint>> Gecko::history(QString symbol, int days) {
    QString coinId, vs;
    if (const auto it = metals().constFind(symbol); it != metals().constEnd()) {
        coinId = *it;
        vs = QStringLiteral("usd");
    } else {
        const Pair p = parts(symbol);
        auto finding = id(p.coin);
        coinId = co_await finding;
        vs = p.vs;
    }
    const Span span = spanFor(days);
    const QString key = keyOf(coinId, vs, span.days);
    const auto cached = histories().with([&](const auto& table) -> std::optional<Series> {
        const auto it = table.constFind(key);
        if (it == table.constEnd()) return std::nullopt;
        return *it;
    });
    if (cached && wire::ageMs(cached->receivedMs) < span.freshMs) co_return cut(cached->points, days, span.days);

    QJsonValue answer;
    std::optional<MarketError> failure;
    try {
        auto asking = Net::json(wire::url("/coins/" + Endpoint::encode(coinId) + "/market_chart?vs_currency=" +
                                          Endpoint::encode(vs) + "&days=" + QByteArray::number(span.days)));
        answer = co_await asking;
    } catch (const MarketError& e) {
        failure = e;
    }
    if (failure && failure->kind() != MarketError::limit) throw *failure;
    if (failure) {
        if (cached) co_return cut(cached->points, days, span.days);
        auto converting = converted(coinId, vs, span.days);
        const auto other = co_await converting;
        if (other) co_return cut(*other, days, span.days);
        throw MarketError(MarketError::sourceBusy);
    }
    // CoinGecko's error object is a failed request, never an empty series.
    const QJsonObject object = answer.toObject();
    if (!object.contains(QLatin1String("prices")) &&
        (object.contains(QLatin1String("error")) || object.contains(QLatin1String("status"))))
        throw ParseError(QStringLiteral("the service answered with an error"));
    const QList<PricePoint> points = pointsOf(answer);
    if (!points.isEmpty()) {
        const Series fresh{Clock::monotonicMs(), points};
        histories().with([&](auto& table) { table.insert(key, fresh); });
    }
    co_return cut(points, days, span.days);
}

QCoro::Task<std::optional<QList<PricePoint>>> Gecko::converted(QString coinId, QString vs, int span) {
    const auto table = histories().get();
    // Of several other currencies, the most recent answer stands in.
    std::optional<std::pair<QString, Series>> source;
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        const auto other = vsOf(it.key(), coinId, span);
        if (!other) continue;
        if (!source || it->receivedMs > source->second.receivedMs) source = std::pair(*other, *it);
    }
    if (!source) co_return std::nullopt;
    auto converting = ECB::convert(1, source->first, vs);
    const auto factor = co_await converting;
    if (!factor) co_return std::nullopt;
    QList<PricePoint> points = source->second.points;
    for (PricePoint& p : points) p.close *= *factor;
    co_return points;
}
