// Venue hours, market state and currency guesses of canonical symbols.
#include <QTimeZone>

#include "platform/clock.h"
#include "sources/sym.h"

namespace Sym {

namespace {

struct VenueRule {
    bool bySymbol;  // compare the whole symbol, else its suffix
    QSet<QString> keys;
    Venue venue;
};

const std::vector<VenueRule>& venueRules() {
    static const std::vector<VenueRule> rules{
        {true, {"^GDAXI", "^MDAXI", "^TECDAX", "^SDAXI"}, {"Europe/Berlin", 540, 1050}},
        {true, {"^STOXX50E", "^FCHI", "^AEX", "^IBEX", "^FTSEMIB"}, {"Europe/Paris", 540, 1050}},
        {true, {"^FTSE"}, {"Europe/London", 480, 990}},
        {true, {"^SSMI"}, {"Europe/Zurich", 540, 1050}},
        {true, {"^ATX"}, {"Europe/Vienna", 540, 1050}},
        {true, {"^N225"}, {"Asia/Tokyo", 540, 930}},
        {true, {"^HSI"}, {"Asia/Hong_Kong", 570, 960}},
        {true, {QString(shanghai)}, {"Asia/Shanghai", 570, 900}},
        {false, {".DE"}, {"Europe/Berlin", 540, 1050}},
        // German regional exchanges trade into the evening; Hanover is not among them.
        {false, {".F", ".SG", ".MU", ".DU", ".HM", ".BE"}, {"Europe/Berlin", 480, 1320}},
        {false, {".L", ".IR"}, {"Europe/London", 480, 990}},
        {false, {".PA", ".AS", ".BR", ".MI", ".MC", ".LS", ".VI", ".WA"}, {"Europe/Paris", 540, 1050}},
        {false, {".SW"}, {"Europe/Zurich", 540, 1050}},
        {false, {".ST", ".CO", ".HE", ".OL"}, {"Europe/Stockholm", 540, 1050}},
        {false, {".T"}, {"Asia/Tokyo", 540, 930}},
        {false, {".HK"}, {"Asia/Hong_Kong", 570, 960}},
        {false, {".SS", ".SZ"}, {"Asia/Shanghai", 570, 900}},
        {false, {".TO", ".V"}, {"America/Toronto", 570, 960}},
        {false, {".AX"}, {"Australia/Sydney", 600, 960}},
        {false, {".KS"}, {"Asia/Seoul", 540, 930}},
        {false, {".NS"}, {"Asia/Kolkata", 555, 930}},
    };
    return rules;
}

const Venue& newYork() {
    static const Venue v{"America/New_York", 570, 960};
    return v;
}

// Currency pairs and metals trade around the clock except from Friday
// 22:00 to Sunday 22:00 UTC; holidays are not considered.
MarketState weeklyState(const QDateTime& nowUtc) {
    const int day = nowUtc.date().dayOfWeek();  // 1 = Monday … 7 = Sunday
    const int hour = nowUtc.time().hour();
    const bool closed = day == Qt::Saturday || (day == Qt::Friday && hour > 21) || (day == Qt::Sunday && hour < 22);
    return closed ? MarketState::closed : MarketState::open;
}

QTimeZone zoneOf(const QString& tz) {
    QTimeZone zone(tz.toUtf8());
    return zone.isValid() ? zone : QTimeZone::systemTimeZone();
}

}  // namespace

Venue venue(const QString& symbol) {
    const QString sfx = suffix(symbol);
    for (const VenueRule& rule : venueRules()) {
        const QString& key = rule.bySymbol ? symbol : sfx;
        if (!key.isEmpty() && rule.keys.contains(key)) return rule.venue;
    }
    return newYork();
}

MarketState state(const QString& symbol, const std::optional<QDateTime>& quoteTime) {
    const QDateTime now = Clock::now();
    if (isCrypto(symbol)) return MarketState::open;
    if (symbol.endsWith(u"=X") || commodities().contains(symbol)) return weeklyState(now.toUTC());

    const Venue v = venue(symbol);
    const QDateTime local = now.toTimeZone(zoneOf(v.tz));
    if (!local.isValid()) return MarketState::closed;
    const int day = local.date().dayOfWeek();
    if (day == Qt::Saturday || day == Qt::Sunday) return MarketState::closed;
    const int minute = local.time().hour() * 60 + local.time().minute();
    if (minute < v.open || minute >= v.close) return MarketState::closed;
    // Inside trading hours a quote older than three hours means the market
    // is not trading today (holiday, halt).
    // Milliseconds: half a second past the limit is already past it.
    if (quoteTime && quoteTime->msecsTo(now) > 10800 * 1000) return MarketState::closed;
    return MarketState::open;
}

QString guessCurrency(const QString& symbol) {
    if (symbol.endsWith(u"=X")) {
        const QString pair = symbol.chopped(2).toUpper();
        if (pair.size() == 6) return pair.right(3);
        if (pair.size() == 3) return pair;
    }
    if (const auto metal = commodities().constFind(symbol); metal != commodities().cend()) return metal->right(3);
    if (isCrypto(symbol)) return symbol.mid(symbol.lastIndexOf(u'-') + 1);

    if (symbol.startsWith(u'^') || symbol == shanghai) {
        static const QHash<QString, QString> indices{
            {"^GDAXI", "EUR"}, {"^MDAXI", "EUR"}, {"^TECDAX", "EUR"}, {"^SDAXI", "EUR"},   {"^STOXX50E", "EUR"},
            {"^FCHI", "EUR"},  {"^ATX", "EUR"},   {"^AEX", "EUR"},    {"^IBEX", "EUR"},    {"^FTSEMIB", "EUR"},
            {"^FTSE", "GBP"},  {"^SSMI", "CHF"},  {"^N225", "JPY"},   {"^HSI", "HKD"},     {QString(shanghai), "CNY"},
        };
        return indices.value(symbol, QStringLiteral("USD"));
    }

    // London and Johannesburg quote in pence and cents.
    static const QHash<QString, QString> bySuffix{
        {"", "USD"},    {".L", "GBp"},  {".SW", "CHF"}, {".ST", "SEK"}, {".CO", "DKK"}, {".OL", "NOK"},
        {".T", "JPY"},  {".HK", "HKD"}, {".SS", "CNY"}, {".SZ", "CNY"}, {".TO", "CAD"}, {".V", "CAD"},
        {".AX", "AUD"}, {".KS", "KRW"}, {".NS", "INR"}, {".SA", "BRL"}, {".MX", "MXN"}, {".JO", "ZAc"},
        {".WA", "PLN"}, {".IS", "TRY"},
    };
    return bySuffix.value(suffix(symbol), QStringLiteral("EUR"));
}

}  // namespace Sym
