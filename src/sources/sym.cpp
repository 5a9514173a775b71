#include "sources/sym.h"

#include "sources/errors.h"
#include "sources/instrument_type.h"

using namespace Qt::StringLiterals;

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
    static const QSet<QString> set{u"US"_s,       u"NYSE"_s, u"NASDAQ"_s, u"BATS"_s,  u"AMEX"_s, u"NYSE ARCA"_s,
                                   u"NYSE MKT"_s, u"OTC"_s,  u"PINK"_s,   u"OTCQX"_s, u"OTCQB"_s};
    return set;
}

const QHash<QString, QString>& commodities() {
    static const QHash<QString, QString> map{
        {u"GC=F"_s, u"XAUUSD"_s}, {u"SI=F"_s, u"XAGUSD"_s}, {u"PL=F"_s, u"XPTUSD"_s}, {u"PA=F"_s, u"XPDUSD"_s}};
    return map;
}

const QHash<QString, QString>& google() {
    static const QHash<QString, QString> map{
        {u".DE"_s, u"ETR"_s},
        {u".F"_s, u"FRA"_s},
        {u".L"_s, u"LON"_s},
        {u".PA"_s, u"EPA"_s},
        {u".AS"_s, u"AMS"_s},
        {u".BR"_s, u"EBR"_s},
        {u".MI"_s, u"BIT"_s},
        {u".MC"_s, u"BME"_s},
        {u".LS"_s, u"ELI"_s},
        {u".SW"_s, u"SWX"_s},
        {u".VI"_s, u"VIE"_s},
        {u".ST"_s, u"STO"_s},
        {u".CO"_s, u"CPH"_s},
        {u".HE"_s, u"HEL"_s},
        {u".OL"_s, u"OSL"_s},
        {u".TO"_s, u"TSE"_s},
        {u".V"_s, u"CVE"_s},
        {u".T"_s, u"TYO"_s},
        {u".HK"_s, u"HKG"_s},
        {u".SS"_s, u"SHA"_s},
        {u".SZ"_s, u"SHE"_s},
        {u".AX"_s, u"ASX"_s},
        {u".KS"_s, u"KRX"_s},
        {u".NS"_s, u"NSE"_s},
        {u".SA"_s, u"BVMF"_s},
        {u".MX"_s, u"BMV"_s},
        {u".JO"_s, u"JSE"_s},
        {u".WA"_s, u"WSE"_s},
        {u".IS"_s, u"IST"_s},
        // German regional exchanges are asked through Xetra.
        {u".SG"_s, u"ETR"_s},
        {u".DU"_s, u"ETR"_s},
        {u".MU"_s, u"ETR"_s},
        {u".HM"_s, u"ETR"_s},
        {u".BE"_s, u"ETR"_s},
        {u".HA"_s, u"ETR"_s},
    };
    return map;
}

const QHash<QString, QString>& googleIndices() {
    static const QHash<QString, QString> map{
        {u"^GSPC"_s, u"INDEXSP:.INX"_s},        {u"^DJI"_s, u"INDEXDJX:.DJI"_s},
        {u"^IXIC"_s, u"INDEXNASDAQ:.IXIC"_s},   {u"^NDX"_s, u"INDEXNASDAQ:NDX"_s},
        {u"^RUT"_s, u"INDEXRUSSELL:RUT"_s},     {u"^VIX"_s, u"INDEXCBOE:VIX"_s},
        {u"^GDAXI"_s, u"INDEXDB:DAX"_s},        {u"^MDAXI"_s, u"INDEXDB:MDAX"_s},
        {u"^TECDAX"_s, u"INDEXDB:TDXP"_s},      {u"^SDAXI"_s, u"INDEXDB:SDXP"_s},
        {u"^STOXX50E"_s, u"INDEXSTOXX:SX5E"_s}, {u"^STOXX"_s, u"INDEXSTOXX:SXXP"_s},
        {u"^FTSE"_s, u"INDEXFTSE:UKX"_s},       {u"^N225"_s, u"INDEXNIKKEI:NI225"_s},
        {u"^FCHI"_s, u"INDEXEURO:PX1"_s},       {u"^HSI"_s, u"INDEXHANGSENG:HSI"_s},
        {u"^SSMI"_s, u"INDEXSWX:SMI"_s},        {u"^AEX"_s, u"INDEXEURO:AEX"_s},
        {u"^IBEX"_s, u"INDEXBME:IB"_s},         {u"^ATX"_s, u"INDEXVIE:ATX"_s},
        {u"000001.SS"_s, u"SHA:000001"_s},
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
