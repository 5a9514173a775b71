#include "market/spark.h"

#include <QHash>

#include "platform/clock.h"
#include "platform/locked.h"
#include "sources/errors.h"

namespace {
struct Samples {
    QString day;  // local calendar day, yyyyMMdd
    QList<double> values;
    QList<QDateTime> times;  // line up with the end of values
};

Locked<QHash<QString, Samples>>& table() {
    static Locked<QHash<QString, Samples>> t;
    return t;
}

template <class T>
void keepLast(QList<T>& list) {
    if (list.size() > Market::sparkLimit) list.remove(0, list.size() - Market::sparkLimit);
}
}  // namespace

QList<double> Market::appendSpark(const QString& symbol, const Quote& quote) {
    const QDateTime now = Clock::now();
    const QString today = now.toLocalTime().date().toString(QStringLiteral("yyyyMMdd"));
    return table().with([&](QHash<QString, Samples>& all) {
        Samples& s = all[symbol];
        if (s.day != today) s = Samples{today, {}, {}};
        if (!quote.closes.isEmpty() && quote.closes.size() > s.values.size()) {
            s.values = quote.closes;
            s.times.clear();
        }
        if (s.values.isEmpty()) s.values.append(quote.previousClose);
        if (!(quote.price == s.values.last())) {  // a NaN price counts as new
            s.values.append(quote.price);
            s.times.append(now);
        }
        keepLast(s.values);
        keepLast(s.times);
        return s.values;
    });
}

QList<PricePoint> Market::localDay(const QString& symbol) {
    const auto samples = table().with([&](const QHash<QString, Samples>& all) { return all.value(symbol); });
    if (samples.times.size() < 2) throw MarketError(MarketError::chartNeedsKey);
    const qsizetype offset = samples.values.size() - samples.times.size();
    QList<PricePoint> points;
    for (qsizetype i = 0; i < samples.times.size(); ++i)
        points.append(PricePoint{qint64(i), samples.times.at(i), samples.values.at(offset + i)});
    return points;
}

void Market::clearSpark() {
    table().set({});
}
