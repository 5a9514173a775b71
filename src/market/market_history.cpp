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

QList<PricePoint> keyed(const Market::Setup& setup, const QString& symbol, const QString& range) {
    try {
        return setup.finnhub() ? Finn::history(symbol, range, *setup.key) : EOD::history(symbol, range, *setup.key);
    } catch (const MarketError& e) {
        if (e.kind() == MarketError::invalidKey || range != QLatin1String("1d")) throw;
    }
    // No intraday data in the plan (or the provider is out): today's samples.
    return Market::localDay(symbol);
}
}  // namespace

History Market::history(const QString& symbol, const QString& range, const QString& /*interval*/) {
    const Setup setup = Setup::read();
    History h;
    h.meta = meta(symbol);

    QList<PricePoint> points;
    if (symbol.endsWith(QLatin1String("=X")) && (!setup.key || setup.finnhub())) {
        points = trim(orderedSeries(setup.sources.ecbHistory(symbol)), range);
    } else if ((Sym::isCrypto(symbol) || Gecko::metals().contains(symbol)) && !setup.eodhdKey()) {
        points = setup.sources.geckoHistory(symbol, geckoDays(range));
    } else if (setup.key) {
        points = keyed(setup, symbol, range);
    } else {
        const bool google = setup.google();
        if (!(google && range == QLatin1String("1d")))
            throw MarketError(google ? MarketError::chartNeedsKey : MarketError::noSource);
        points = localDay(symbol);
    }

    points = orderedSeries(points);
    if (range == QLatin1String("1d")) splitDay(symbol, points, h.previousClose);
    h.points = points;
    return h;
}
