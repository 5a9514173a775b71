#include <gtest/gtest.h>

#include "sources/errors.h"
#include "sources/sym.h"

namespace {

struct Pair {
    const char* in;
    const char* out;
};
struct MaybePair {
    const char* in;
    const char* out;  // nullptr: absent
};

std::optional<QString> opt(const char* s) {
    return s ? std::optional<QString>(QString::fromUtf8(s)) : std::nullopt;
}

}  // namespace

TEST(SymGrammar, SuffixAndBase) {
    const struct {
        const char* symbol;
        const char* suffix;
        const char* base;
    } cases[] = {
        {"SAP.DE", ".DE", "SAP"},     {"BRK.B", ".B", "BRK"},     {"A.B.L", ".L", "A.B"},
        {"AAPL", "", "AAPL"},         {"^GDAXI", "", "^GDAXI"},   {"^N.X", "", "^N.X"},
        {"000001.SS", "", "000001.SS"}, {"600000.SS", ".SS", "600000"}, {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sym::suffix(c.symbol), c.suffix) << c.symbol;
        EXPECT_EQ(Sym::base(c.symbol), c.base) << c.symbol;
    }
}

TEST(SymGrammar, IsinShape) {
    const struct {
        const char* text;
        bool isin;
    } cases[] = {
        {"DE0007164600", true}, {"us0378331005", true}, {"DE000716460", false}, {"DE00071646000", false},
        {"1E0007164600", false}, {"D10007164600", false}, {"DE000716460-", false}, {"DE00071646ÄÄ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Sym::isISIN(QString::fromUtf8(c.text)), c.isin) << c.text;
}

TEST(SymGrammar, CryptoAndGuessedType) {
    const struct {
        const char* symbol;
        bool crypto;
        const char* type;
    } cases[] = {
        {"BTC-USD", true, "CRYPTOCURRENCY"}, {"ETH-USDT", true, "CRYPTOCURRENCY"}, {"SOL-CHF", true, "CRYPTOCURRENCY"},
        {"ETH-USDC", false, "EQUITY"},       {"FOO-BAR", false, "EQUITY"},          {"BRK-B", false, "EQUITY"},
        {"USD", false, "EQUITY"},            {"^GDAXI", false, "INDEX"},            {"000001.SS", false, "INDEX"},
        {"EURUSD=X", false, "CURRENCY"},     {"JPY=X", false, "CURRENCY"},          {"CL=F", false, "FUTURE"},
        {"GC=F", false, "FUTURE"},           {"SAP.DE", false, "EQUITY"},           {"^BTC-USD", true, "INDEX"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sym::isCrypto(c.symbol), c.crypto) << c.symbol;
        EXPECT_EQ(Sym::guessType(c.symbol), c.type) << c.symbol;
    }
}

TEST(SymGrammar, ProviderTypeText) {
    const MaybePair cases[] = {
        {"ETF", "ETF"},           {"etp", "ETF"},          {"Index Fund", "MUTUALFUND"}, {"FUND", "MUTUALFUND"},
        {"Index", "INDEX"},       {"Currency", "CURRENCY"}, {"FOREX", "CURRENCY"},       {"Crypto", "CRYPTOCURRENCY"},
        {"Common Stock", "EQUITY"}, {"Preferred Stock", "EQUITY"}, {"equity", "EQUITY"}, {"ADR", "EQUITY"},
        {"REIT", "EQUITY"},       {"ETC", nullptr},        {"Bond", nullptr},            {"", nullptr},
        {"ETPs", nullptr},        {"Equity Warrant", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(Sym::yahooType(c.in), opt(c.out)) << c.in;
}

TEST(SymCodes, ToEOD) {
    const Pair cases[] = {
        {"000001.SS", "SSEC.INDX"}, {"^GSPC", "GSPC.INDX"},     {"EURUSD=X", "EURUSD.FOREX"}, {"JPY=X", "JPY.FOREX"},
        {"GC=F", "XAUUSD.FOREX"},   {"SI=F", "XAGUSD.FOREX"},   {"PL=F", "XPTUSD.FOREX"},     {"PA=F", "XPDUSD.FOREX"},
        {"BTC-USD", "BTC-USD.CC"},  {"ETH-USDT", "ETH-USDT.CC"}, {"ETH-USDC", "ETH-USDC.US"}, {"BRK-B", "BRK-B.US"},
        {"AAPL", "AAPL.US"},        {"SAP.DE", "SAP.XETRA"},    {"7203.T", "7203.TSE"},       {"VOD.L", "VOD.LSE"},
        {"0005.HK", "0005.HK"},     {"600000.SS", "600000.SHG"}, {"BHP.AX", "BHP.AU"},        {"A.B.L", "A.B.LSE"},
        {"SAP.HA", "SAP.HA"},       {"X.IR", "X.IR"},           {"BRK.B", "BRK.B"},
    };
    for (const auto& c : cases) EXPECT_EQ(Sym::toEOD(c.in), c.out) << c.in;
}

TEST(SymCodes, ToEODRejectsFuturesOtherThanMetals) {
    for (const char* s : {"CL=F", "ZC=F", "BZ=F", "gc=F"}) {
        try {
            Sym::toEOD(s);
            ADD_FAILURE() << s << " gave a code";
        } catch (const MarketError& e) {
            EXPECT_EQ(e.kind(), MarketError::unsupported) << s;
        }
    }
}

TEST(SymCodes, FromEOD) {
    const struct {
        const char* code;
        const char* exchange;
        const char* symbol;
    } cases[] = {
        {"SSEC", "INDX", "000001.SS"}, {"GSPC", "INDX", "^GSPC"},  {"SSEC", "indx", "000001.SS"},
        {"EURUSD", "FOREX", "EURUSD=X"}, {"BTC-USD", "CC", "BTC-USD"}, {"AAPL", "nasdaq", "AAPL"},
        {"BRK-B", "NYSE ARCA", "BRK-B"}, {"X", "otcqx", "X"},      {"SAP", "XETRA", "SAP.DE"},
        {"VOD", "LSE", "VOD.L"},       {"7203", "TSE", "7203.T"},  {"BHP", "AU", "BHP.AX"},
        {"ABC", "XYZ", "ABC.XYZ"},     {"ABC", "xyz", "ABC.XYZ"},
    };
    for (const auto& c : cases) EXPECT_EQ(Sym::fromEOD(c.code, c.exchange), c.symbol) << c.code << " " << c.exchange;
}

// Every listing on a known exchange survives the trip to EODHD and back.
TEST(SymCodes, KnownExchangesRoundTrip) {
    for (const auto& e : Sym::exchanges()) {
        const QString symbol = "ABC" + e.suffix;
        const QString code = Sym::toEOD(symbol);
        const qsizetype dot = code.lastIndexOf('.');
        EXPECT_EQ(Sym::fromEOD(code.left(dot), code.mid(dot + 1)), symbol) << symbol.toStdString();
    }
    for (const char* symbol : {"000001.SS", "^GDAXI", "EURUSD=X", "BTC-USD", "AAPL"}) {
        const QString code = Sym::toEOD(symbol);
        const qsizetype dot = code.lastIndexOf('.');
        EXPECT_EQ(Sym::fromEOD(code.left(dot), code.mid(dot + 1)), symbol);
    }
}

TEST(SymCodes, ToGoogle) {
    const MaybePair cases[] = {
        {"000001.SS", "SHA:000001"}, {"^GSPC", "INDEXSP:.INX"}, {"^GDAXI", "INDEXDB:DAX"}, {"^STOXX", "INDEXSTOXX:SXXP"},
        {"^XYZ", nullptr},           {"EURUSD=X", nullptr},     {"BTC-USD", nullptr},      {"SI=F", nullptr},
        {"CL=F", nullptr},           {"DE0007164600", nullptr}, {"DE000716460", "DE000716460"},
        {"AAPL", "AAPL"},            {"BRK-B", "BRK.B"},        {"ETH-USDC", "ETH.USDC"},  {"SAP.DE", "ETR:SAP"},
        {"BMW.HA", "ETR:BMW"},       {"SAP.HA", "ETR:SAP"},     {"BMW.MU", "ETR:BMW"},     {"5.HK", "HKG:0005"},
        {"700.HK", "HKG:0700"},      {"0005.HK", "HKG:0005"},   {"12345.HK", "HKG:12345"}, {"5.T", "TYO:5"},
        {"VOD.L", "LON:VOD"},        {"X.IR", nullptr},         {"ABC.XYZ", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(Sym::toGoogle(c.in), opt(c.out)) << c.in;
}
