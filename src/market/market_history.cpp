#include <QTimeZone>

#include "market/eod.h"
#include "market/finn.h"
#include "market/market.h"
#include "market/ranges.h"
#include "market/routing.h"
#include "market/spark.h"
#include "sources/gecko.h"
#include "sources/sym.h"
#include "sources/symbol_info.h"

namespace {
int geckoDays(const QString& range) {
    static const QHash<QString, int> days{{QStringLiteral("1d"), 1},    {QStringLiteral("5d"), 7},
                                          {QStringLiteral("1mo"), 30},  {QStringLiteral("3mo"), 90},
                                          {QStringLiteral("6mo"), 180}, {QStringLiteral("1y"), 365}};
    return days.value(range, 365);
}

QVariantMap meta(const QString& symbol) {
    const auto info = SymbolInfo::get(symbol);
    return {
        {QStringLiteral("currency"), info && !info->currency.isEmpty() ? info->currency : Sym::guessCurrency(symbol)},
        {QStringLiteral("instrumentType"), info ? info->type : Sym::guessType(symbol)},
        {QStringLiteral("fullExchangeName"), info ? info->exchange : QString()},
    };
}

// Keeps the last point's trading day, read in the listing's own time zone so
// that a session running past the user's midnight stays whole; the close
// before that day becomes the previous close.
void splitDay(const QString& symbol, QList<PricePoint>& points, std::optional<double>& previousClose) {
    if (points.isEmpty()) return;
    QTimeZone zone(Sym::venue(symbol).tz.toUtf8());
    if (!zone.isValid()) zone = QTimeZone::systemTimeZone();
    const QDate last = points.last().date.toTimeZone(zone).date();
    QList<PricePoint> day;
    for (const PricePoint& p : points) {
        if (p.date.toTimeZone(zone).date() == last)
            day.append(p);
        else
            previousClose = p.close;
    }
    points = Market::renumber(day);
}

QCoro::Task<QList<PricePoint>> keyed(Market::Setup setup, QString symbol, QString range) {
    std::optional<MarketError> failure;
    try {
        auto asking = setup.withKey(&Finn::history, &EOD::history, symbol, range);
        QList<PricePoint> points = co_await asking;
        co_return points;
    } catch (const MarketError& e) {
        failure = e;
    }
    if (failure->kind() == MarketError::invalidKey || range != QLatin1String("1d")) throw *failure;
    // No intraday data from the provider: today's samples stand in. Without
    // them the key hint is only for a provider that has no such data; any
    // other refusal (a spent limit) is shown as it is.
    std::optional<QList<PricePoint>> samples;
    try {
        samples = Market::localDay(symbol);
    } catch (const MarketError&) {
        // Fewer than two samples of the day.
    }
    if (samples) co_return *samples;
    const bool lacking = failure->kind() == MarketError::notInPlan || failure->kind() == MarketError::unsupported;
    throw lacking ? MarketError(MarketError::chartNeedsKey) : *failure;
}
}  // namespace

QCoro::Task<History> Market::history(QString symbol, QString range, QString /*interval*/) {
    auto reading = Setup::read();
    const Setup setup = co_await reading;
    History h;
    h.meta = meta(symbol);

    QList<PricePoint> points;
    if (symbol.endsWith(QLatin1String("=X")) && (!setup.key || setup.finnhub())) {
        auto asking = setup.sources.ecbHistory(symbol);
        const QList<PricePoint> series = co_await asking;
        points = trim(orderedSeries(series), range);
    } else if ((Sym::isCrypto(symbol) || Gecko::metals().contains(symbol)) && !setup.eodhdKey()) {
        auto asking = setup.sources.geckoHistory(symbol, geckoDays(range));
        points = co_await asking;
    } else if (setup.key) {
        auto asking = keyed(setup, symbol, range);
        points = co_await asking;
    } else {
        const bool google = setup.google();
        if (!(google && range == QLatin1String("1d")))
            throw MarketError(google ? MarketError::chartNeedsKey : MarketError::noSource);
        points = localDay(symbol);
    }

    points = orderedSeries(points);
    if (range == QLatin1String("1d")) splitDay(symbol, points, h.previousClose);
    h.points = points;
    co_return h;
}
