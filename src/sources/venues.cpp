// Venue hours, market state and currency guesses of canonical symbols.
#include <QTimeZone>
#include <algorithm>

#include "platform/clock.h"
#include "sources/sym.h"

using namespace Qt::StringLiterals;

namespace Sym {

namespace {

struct VenueRule {
    bool bySymbol;  // compare the whole symbol, else its suffix
    QSet<QString> keys;
    Venue venue;
};

const std::vector<VenueRule>& venueRules() {
    static const std::vector<VenueRule> rules{
        {true, {u"^GDAXI"_s, u"^MDAXI"_s, u"^TECDAX"_s, u"^SDAXI"_s}, {u"Europe/Berlin"_s, 540, 1050}},
        {true, {u"^STOXX50E"_s, u"^FCHI"_s, u"^AEX"_s, u"^IBEX"_s, u"^FTSEMIB"_s}, {u"Europe/Paris"_s, 540, 1050}},
        {true, {u"^FTSE"_s}, {u"Europe/London"_s, 480, 990}},
        {true, {u"^SSMI"_s}, {u"Europe/Zurich"_s, 540, 1050}},
        {true, {u"^ATX"_s}, {u"Europe/Vienna"_s, 540, 1050}},
        {true, {u"^N225"_s}, {u"Asia/Tokyo"_s, 540, 930}},
        {true, {u"^HSI"_s}, {u"Asia/Hong_Kong"_s, 570, 960}},
        {true, {QString(shanghai)}, {u"Asia/Shanghai"_s, 570, 900}},
        {false, {u".DE"_s}, {u"Europe/Berlin"_s, 540, 1050}},
        // German regional exchanges trade into the evening; Hanover is not among them.
        {false, {u".F"_s, u".SG"_s, u".MU"_s, u".DU"_s, u".HM"_s, u".BE"_s}, {u"Europe/Berlin"_s, 480, 1320}},
        {false, {u".L"_s, u".IR"_s}, {u"Europe/London"_s, 480, 990}},
        {false,
         {u".PA"_s, u".AS"_s, u".BR"_s, u".MI"_s, u".MC"_s, u".LS"_s, u".VI"_s, u".WA"_s},
         {u"Europe/Paris"_s, 540, 1050}},
        {false, {u".SW"_s}, {u"Europe/Zurich"_s, 540, 1050}},
        {false, {u".ST"_s, u".CO"_s, u".HE"_s, u".OL"_s}, {u"Europe/Stockholm"_s, 540, 1050}},
        {false, {u".T"_s}, {u"Asia/Tokyo"_s, 540, 930}},
        {false, {u".HK"_s}, {u"Asia/Hong_Kong"_s, 570, 960}},
        {false, {u".SS"_s, u".SZ"_s}, {u"Asia/Shanghai"_s, 570, 900}},
        {false, {u".TO"_s, u".V"_s}, {u"America/Toronto"_s, 570, 960}},
        {false, {u".AX"_s}, {u"Australia/Sydney"_s, 600, 960}},
        {false, {u".KS"_s}, {u"Asia/Seoul"_s, 540, 930}},
        {false, {u".NS"_s}, {u"Asia/Kolkata"_s, 555, 930}},
    };
    return rules;
}

const Venue& newYork() {
    static const Venue v{u"America/New_York"_s, 570, 960};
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

bool isClassShare(const QString& symbol) {
    const QString sfx = suffix(symbol);
    if (sfx.size() != 2 || sfx[1] < u'A' || sfx[1] > u'Z' || base(symbol).isEmpty()) return false;
    for (const Exchange& e : exchanges())
        if (e.suffix == sfx) return false;
    return true;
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
            {u"^GDAXI"_s, u"EUR"_s},   {u"^MDAXI"_s, u"EUR"_s},    {u"^TECDAX"_s, u"EUR"_s},
            {u"^SDAXI"_s, u"EUR"_s},   {u"^STOXX50E"_s, u"EUR"_s}, {u"^FCHI"_s, u"EUR"_s},
            {u"^ATX"_s, u"EUR"_s},     {u"^AEX"_s, u"EUR"_s},      {u"^IBEX"_s, u"EUR"_s},
            {u"^FTSEMIB"_s, u"EUR"_s}, {u"^FTSE"_s, u"GBP"_s},     {u"^SSMI"_s, u"CHF"_s},
            {u"^N225"_s, u"JPY"_s},    {u"^HSI"_s, u"HKD"_s},      {QString(shanghai), u"CNY"_s},
        };
        return indices.value(symbol, QStringLiteral("USD"));
    }

    if (isClassShare(symbol)) return QStringLiteral("USD");
    // London and Johannesburg quote in pence and cents.
    static const QHash<QString, QString> bySuffix{
        {u""_s, u"USD"_s},    {u".L"_s, u"GBp"_s},  {u".SW"_s, u"CHF"_s}, {u".ST"_s, u"SEK"_s}, {u".CO"_s, u"DKK"_s},
        {u".OL"_s, u"NOK"_s}, {u".T"_s, u"JPY"_s},  {u".HK"_s, u"HKD"_s}, {u".SS"_s, u"CNY"_s}, {u".SZ"_s, u"CNY"_s},
        {u".TO"_s, u"CAD"_s}, {u".V"_s, u"CAD"_s},  {u".AX"_s, u"AUD"_s}, {u".KS"_s, u"KRW"_s}, {u".NS"_s, u"INR"_s},
        {u".SA"_s, u"BRL"_s}, {u".MX"_s, u"MXN"_s}, {u".JO"_s, u"ZAc"_s}, {u".WA"_s, u"PLN"_s}, {u".IS"_s, u"TRY"_s},
    };
    return bySuffix.value(suffix(symbol), QStringLiteral("EUR"));
}

std::optional<QString> namedCurrency(const QString& symbol) {
    const QString sfx = suffix(symbol);
    const bool known =
        sfx.isEmpty() || sfx == u".HA" || isClassShare(symbol) ||
        std::any_of(exchanges().cbegin(), exchanges().cend(), [&sfx](const Exchange& e) { return e.suffix == sfx; });
    if (!known) return std::nullopt;
    return guessCurrency(symbol);
}

}  // namespace Sym
