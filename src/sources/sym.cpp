#include "sources/sym.h"

#include "sources/errors.h"
#include "sources/instrument_type.h"

namespace Sym {

namespace {

bool isAsciiLetter(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

}  // namespace

QString suffix(const QString& symbol) {
    if (symbol.startsWith(u'^') || symbol == shanghai) return {};
    const qsizetype dot = symbol.lastIndexOf(u'.');
    return dot < 0 ? QString() : symbol.mid(dot);
}

QString base(const QString& symbol) {
    return symbol.chopped(suffix(symbol).size());
}

bool isISIN(const QString& text) {
    if (text.size() != 12 || !isAsciiLetter(text[0]) || !isAsciiLetter(text[1])) return false;
    for (QChar c : text)
        if (!isAsciiLetter(c) && !isAsciiDigit(c)) return false;
    return true;
}

bool isCrypto(const QString& symbol) {
    if (!symbol.contains(u'-')) return false;
    for (const char* quote : {"-USD", "-EUR", "-GBP", "-CHF", "-USDT"})
        if (symbol.endsWith(QLatin1StringView(quote))) return true;
    return false;
}

QString guessType(const QString& symbol) {
    if (symbol.startsWith(u'^') || symbol == shanghai) return InstrumentType::index;
    if (symbol.endsWith(u"=X")) return InstrumentType::currency;
    if (symbol.endsWith(u"=F")) return InstrumentType::future;
    if (isCrypto(symbol)) return InstrumentType::cryptocurrency;
    return InstrumentType::equity;
}

std::optional<QString> yahooType(const QString& providerType) {
    const QString l = providerType.toLower();
    if (l.contains(u"etf") || l == u"etp") return QString(InstrumentType::etf);
    if (l.contains(u"fund")) return QString(InstrumentType::mutualFund);
    if (l.contains(u"index")) return QString(InstrumentType::index);
    if (l.contains(u"currency") || l == u"forex") return QString(InstrumentType::currency);
    if (l.contains(u"crypto")) return QString(InstrumentType::cryptocurrency);
    if (l.contains(u"stock") || l == u"equity" || l == u"adr" || l == u"reit") return QString(InstrumentType::equity);
    return std::nullopt;
}

const std::vector<Exchange>& exchanges() {
    static const std::vector<Exchange> table = [] {
        const char* pairs[][2] = {
            {".DE", "XETRA"}, {".F", "F"},    {".SG", "STU"}, {".MU", "MU"},  {".DU", "DU"},   {".HM", "HM"},
            {".BE", "BE"},    {".L", "LSE"},  {".PA", "PA"},  {".AS", "AS"},  {".BR", "BR"},   {".MI", "MI"},
            {".MC", "MC"},    {".LS", "LS"},  {".SW", "SW"},  {".VI", "VI"},  {".ST", "ST"},   {".CO", "CO"},
            {".HE", "HE"},    {".OL", "OL"},  {".IR", "IR"},  {".TO", "TO"},  {".V", "V"},     {".T", "TSE"},
            {".HK", "HK"},    {".SS", "SHG"}, {".SZ", "SHE"}, {".AX", "AU"},  {".KS", "KO"},   {".NS", "NSE"},
            {".SA", "SA"},    {".MX", "MX"},  {".JO", "JSE"}, {".WA", "WAR"}, {".IS", "IS"},
        };
        std::vector<Exchange> out;
        for (const auto& p : pairs) out.push_back({QString::fromLatin1(p[0]), QString::fromLatin1(p[1])});
        return out;
    }();
    return table;
}

const QSet<QString>& usExchanges() {
    static const QSet<QString> set{"US",       "NYSE",     "NASDAQ", "BATS",  "AMEX", "NYSE ARCA",
                                   "NYSE MKT", "OTC",      "PINK",   "OTCQX", "OTCQB"};
    return set;
}

const QHash<QString, QString>& commodities() {
    static const QHash<QString, QString> map{
        {"GC=F", "XAUUSD"}, {"SI=F", "XAGUSD"}, {"PL=F", "XPTUSD"}, {"PA=F", "XPDUSD"}};
    return map;
}

const QHash<QString, QString>& google() {
    static const QHash<QString, QString> map{
        {".DE", "ETR"}, {".F", "FRA"},  {".L", "LON"},  {".PA", "EPA"}, {".AS", "AMS"}, {".BR", "EBR"},
        {".MI", "BIT"}, {".MC", "BME"}, {".LS", "ELI"}, {".SW", "SWX"}, {".VI", "VIE"}, {".ST", "STO"},
        {".CO", "CPH"}, {".HE", "HEL"}, {".OL", "OSL"}, {".TO", "TSE"}, {".V", "CVE"},  {".T", "TYO"},
        {".HK", "HKG"}, {".SS", "SHA"}, {".SZ", "SHE"}, {".AX", "ASX"}, {".KS", "KRX"}, {".NS", "NSE"},
        {".SA", "BVMF"}, {".MX", "BMV"}, {".JO", "JSE"}, {".WA", "WSE"}, {".IS", "IST"},
        // German regional exchanges are asked through Xetra.
        {".SG", "ETR"}, {".DU", "ETR"}, {".MU", "ETR"}, {".HM", "ETR"}, {".BE", "ETR"}, {".HA", "ETR"},
    };
    return map;
}

const QHash<QString, QString>& googleIndices() {
    static const QHash<QString, QString> map{
        {"^GSPC", "INDEXSP:.INX"},        {"^DJI", "INDEXDJX:.DJI"},      {"^IXIC", "INDEXNASDAQ:.IXIC"},
        {"^NDX", "INDEXNASDAQ:NDX"},      {"^RUT", "INDEXRUSSELL:RUT"},   {"^VIX", "INDEXCBOE:VIX"},
        {"^GDAXI", "INDEXDB:DAX"},        {"^MDAXI", "INDEXDB:MDAX"},     {"^TECDAX", "INDEXDB:TDXP"},
        {"^SDAXI", "INDEXDB:SDXP"},       {"^STOXX50E", "INDEXSTOXX:SX5E"}, {"^STOXX", "INDEXSTOXX:SXXP"},
        {"^FTSE", "INDEXFTSE:UKX"},       {"^N225", "INDEXNIKKEI:NI225"}, {"^FCHI", "INDEXEURO:PX1"},
        {"^HSI", "INDEXHANGSENG:HSI"},    {"^SSMI", "INDEXSWX:SMI"},      {"^AEX", "INDEXEURO:AEX"},
        {"^IBEX", "INDEXBME:IB"},         {"^ATX", "INDEXVIE:ATX"},       {"000001.SS", "SHA:000001"},
    };
    return map;
}

QString toEOD(const QString& symbol) {
    if (symbol == shanghai) return QStringLiteral("SSEC.INDX");
    if (symbol.startsWith(u'^')) return symbol.mid(1) + QStringLiteral(".INDX");
    if (symbol.endsWith(u"=X")) return symbol.chopped(2) + QStringLiteral(".FOREX");
    if (const auto metal = commodities().constFind(symbol); metal != commodities().cend())
        return *metal + QStringLiteral(".FOREX");
    if (symbol.endsWith(u"=F")) throw MarketError(MarketError::unsupported);
    if (isCrypto(symbol)) return symbol + QStringLiteral(".CC");
    const QString sfx = suffix(symbol);
    if (sfx.isEmpty()) return symbol + QStringLiteral(".US");
    for (const Exchange& e : exchanges())
        if (e.suffix == sfx) return base(symbol) + u'.' + e.code;
    return symbol;  // unknown suffix (.HA): EODHD may still know it as written
}

QString fromEOD(const QString& code, const QString& exchange) {
    const QString x = exchange.toUpper();
    if (x == u"INDX") return code == u"SSEC" ? QString(shanghai) : u'^' + code;
    if (x == u"FOREX") return code + QStringLiteral("=X");
    if (x == u"CC") return code;
    if (usExchanges().contains(x)) return code;
    for (const Exchange& e : exchanges())
        if (e.code == x) return code + e.suffix;
    return code + u'.' + x;
}

std::optional<QString> toGoogle(const QString& symbol) {
    if (const auto index = googleIndices().constFind(symbol); index != googleIndices().cend()) return *index;
    if (symbol.startsWith(u'^') || symbol == shanghai || symbol.endsWith(u"=X") || isCrypto(symbol) ||
        symbol.endsWith(u"=F"))
        return std::nullopt;
    if (isISIN(symbol)) return std::nullopt;
    const QString sfx = suffix(symbol);
    if (sfx.isEmpty()) return QString(symbol).replace(u'-', u'.');
    const auto prefix = google().constFind(sfx);
    if (prefix == google().cend()) return std::nullopt;
    QString ticker = base(symbol);
    // Google lists Hong Kong numbers with four digits: 5.HK is HKG:0005.
    if (sfx == u".HK" && ticker.size() <= 3) ticker = ticker.rightJustified(4, u'0');
    return *prefix + u':' + ticker;
}

}  // namespace Sym
