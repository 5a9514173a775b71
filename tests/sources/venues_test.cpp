#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>

#include "sources/sym.h"
#include "support/fake_clock.h"

namespace {

QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

const char* name(MarketState s) {
    return s == MarketState::open ? "open" : s == MarketState::closed ? "closed" : "other";
}

constexpr auto open = MarketState::open;
constexpr auto closed = MarketState::closed;

struct StateCase {
    const char* what;
    const char* symbol;
    QDateTime now;
    std::optional<double> quoteAge;  // seconds before now
    MarketState expected;
};

void check(const std::vector<StateCase>& cases) {
    FakeClock clock(utc(2026, 1, 1, 0, 0));
    for (const auto& c : cases) {
        clock.set(c.now);
        std::optional<QDateTime> quoteTime;
        if (c.quoteAge) quoteTime = c.now.addMSecs(-std::llround(*c.quoteAge * 1000));
        EXPECT_STREQ(name(Sym::state(c.symbol, quoteTime)), name(c.expected))
            << c.what << ": " << c.symbol << " at " << c.now.toString(Qt::ISODate).toStdString();
    }
}

}  // namespace

TEST(SymVenue, RulesBySymbolThenSuffix) {
    const struct {
        const char* symbol;
        Sym::Venue venue;
    } cases[] = {
        {"^GDAXI", {"Europe/Berlin", 540, 1050}},      {"^FTSEMIB", {"Europe/Paris", 540, 1050}},
        {"^FTSE", {"Europe/London", 480, 990}},        {"^HSI", {"Asia/Hong_Kong", 570, 960}},
        {"000001.SS", {"Asia/Shanghai", 570, 900}},    {"600000.SS", {"Asia/Shanghai", 570, 900}},
        {"SAP.DE", {"Europe/Berlin", 540, 1050}},      {"BMW.F", {"Europe/Berlin", 480, 1320}},
        {"BMW.HA", {"America/New_York", 570, 960}},    {"X.IR", {"Europe/London", 480, 990}},
        {"PKO.WA", {"Europe/Paris", 540, 1050}},       {"NOKIA.HE", {"Europe/Stockholm", 540, 1050}},
        {"RELIANCE.NS", {"Asia/Kolkata", 555, 930}},   {"SHOP.TO", {"America/Toronto", 570, 960}},
        {"PETR4.SA", {"America/New_York", 570, 960}},  {"^STOXX", {"America/New_York", 570, 960}},
        {"^VIX", {"America/New_York", 570, 960}},      {"AAPL", {"America/New_York", 570, 960}},
        {"EURUSD=X", {"America/New_York", 570, 960}},  {"CL=F", {"America/New_York", 570, 960}},
    };
    for (const auto& c : cases) EXPECT_EQ(Sym::venue(c.symbol), c.venue) << c.symbol;
}

// Currency pairs and metal futures: closed from Friday 22:00 to Sunday 22:00 UTC.
TEST(SymState, WeeklyWindowInUtc) {
    check({
        {"Friday before", "EURUSD=X", utc(2026, 3, 27, 21, 59, 59), {}, open},
        {"Friday at", "EURUSD=X", utc(2026, 3, 27, 22, 0), {}, closed},
        {"Saturday", "EURUSD=X", utc(2026, 3, 28, 12, 0), {}, closed},
        {"Sunday before", "EURUSD=X", utc(2026, 3, 29, 21, 59), {}, closed},
        {"Sunday at", "EURUSD=X", utc(2026, 3, 29, 22, 0), {}, open},
        {"midweek night", "JPY=X", utc(2026, 3, 25, 3, 0), {}, open},
        {"old quote ignored", "EURUSD=X", utc(2026, 3, 25, 3, 0), 86400, open},
        {"gold Friday at", "GC=F", utc(2026, 3, 27, 22, 0), {}, closed},
        {"gold Sunday at", "GC=F", utc(2026, 3, 29, 22, 0), {}, open},
        {"palladium Saturday", "PA=F", utc(2026, 3, 28, 9, 0), {}, closed},
        // Oil is no metal: it follows New York hours.
        {"oil Sunday night", "CL=F", utc(2026, 3, 29, 23, 0), {}, closed},
        {"oil Monday 9:29 NY", "CL=F", utc(2026, 3, 30, 13, 29), {}, closed},
        {"oil Monday 9:30 NY", "CL=F", utc(2026, 3, 30, 13, 30), {}, open},
    });
}

TEST(SymState, CryptoAlwaysOpen) {
    check({
        {"Sunday", "BTC-USD", utc(2026, 3, 29, 3, 0), {}, open},
        {"Saturday, old quote", "ETH-USDT", utc(2026, 3, 28, 12, 0), 86400 * 3, open},
    });
}

// Opening and closing are half-open [open, close) in the venue's own zone.
TEST(SymState, OpeningAndClosing) {
    // Friday 2026-03-27: Berlin is UTC+1, Tokyo UTC+9, Kolkata UTC+5:30.
    check({
        {"Xetra before open", "SAP.DE", utc(2026, 3, 27, 7, 59, 59), {}, closed},
        {"Xetra at open", "SAP.DE", utc(2026, 3, 27, 8, 0), {}, open},
        {"Xetra last minute", "SAP.DE", utc(2026, 3, 27, 16, 29, 59), {}, open},
        {"Xetra at close", "SAP.DE", utc(2026, 3, 27, 16, 30), {}, closed},
        {"DAX at close", "^GDAXI", utc(2026, 3, 27, 16, 30), {}, closed},
        {"Frankfurt evening", "BMW.F", utc(2026, 3, 27, 20, 59), {}, open},
        {"Frankfurt at 22:00", "BMW.F", utc(2026, 3, 27, 21, 0), {}, closed},
        {"Tokyo last minute", "7203.T", utc(2026, 3, 27, 6, 29), {}, open},
        {"Tokyo at close", "7203.T", utc(2026, 3, 27, 6, 30), {}, closed},
        {"Mumbai before 9:15", "TCS.NS", utc(2026, 3, 27, 3, 44), {}, closed},
        {"Mumbai at 9:15", "TCS.NS", utc(2026, 3, 27, 3, 45), {}, open},
        {"Shanghai index at open", "000001.SS", utc(2026, 3, 27, 1, 30), {}, open},
        {"Shanghai index at close", "000001.SS", utc(2026, 3, 27, 7, 0), {}, closed},
        {"Hanover uses New York", "BMW.HA", utc(2026, 3, 27, 13, 29), {}, closed},
        {"Hanover uses New York", "BMW.HA", utc(2026, 3, 27, 13, 30), {}, open},
        {"unknown index uses New York", "^STOXX", utc(2026, 3, 27, 19, 59), {}, open},
    });
}

TEST(SymState, QuoteAgeInsideHours) {
    const QDateTime at = utc(2026, 3, 27, 16, 29);  // Xetra 17:29 local
    check({
        {"no quote time", "SAP.DE", at, {}, open},
        {"2 h old", "SAP.DE", at, 7200, open},
        {"exactly 3 h old", "SAP.DE", at, 10800, open},
        {"3 h and half a second old", "SAP.DE", at, 10800.5, closed},
        {"3 h 1 s old", "SAP.DE", at, 10801, closed},
        {"quote from the future", "SAP.DE", at, -600, open},
        {"fresh quote after close", "SAP.DE", utc(2026, 3, 27, 16, 30), 1, closed},
    });
}

// The weekend is the venue's weekend, not UTC's.
TEST(SymState, WeekendsInTheVenueZone) {
    check({
        // Monday 10:00 in Sydney is still Sunday in UTC.
        {"Sydney Monday open", "BHP.AX", utc(2026, 3, 29, 23, 0), {}, open},
        {"Sydney Sunday", "BHP.AX", utc(2026, 3, 29, 1, 0), {}, closed},
        // Friday 15:00 New York is Friday 20:00 UTC; Saturday in Tokyo is closed.
        {"New York Friday", "AAPL", utc(2026, 3, 27, 19, 59), {}, open},
        {"New York Saturday", "AAPL", utc(2026, 3, 28, 15, 0), {}, closed},
        {"Tokyo Saturday morning", "7203.T", utc(2026, 3, 28, 1, 0), {}, closed},
        {"Tokyo Monday morning", "7203.T", utc(2026, 3, 30, 0, 0), {}, open},
    });
}

// Daylight-saving changes move the UTC hours of a venue, each on its own date.
TEST(SymState, DaylightSavingChanges) {
    check({
        // New York: EST until 2026-03-08, then EDT.
        {"NY winter 9:30", "AAPL", utc(2026, 3, 6, 14, 30), {}, open},
        {"NY winter 9:29", "AAPL", utc(2026, 3, 6, 14, 29), {}, closed},
        {"NY summer 9:30", "AAPL", utc(2026, 3, 9, 13, 30), {}, open},
        {"NY summer 15:59", "AAPL", utc(2026, 3, 9, 19, 59), {}, open},
        {"NY summer 16:00", "AAPL", utc(2026, 3, 9, 20, 0), {}, closed},
        // Berlin: CET until 2026-03-29, then CEST; between the two dates
        // Hanover (New York hours) opens at 14:30 Berlin time.
        {"Xetra CET 9:00", "SAP.DE", utc(2026, 3, 27, 8, 0), {}, open},
        {"Xetra CEST 8:59", "SAP.DE", utc(2026, 3, 30, 6, 59), {}, closed},
        {"Xetra CEST 9:00", "SAP.DE", utc(2026, 3, 30, 7, 0), {}, open},
        {"Xetra CEST 17:30", "SAP.DE", utc(2026, 3, 30, 15, 30), {}, closed},
        {"Xetra CET again", "SAP.DE", utc(2026, 10, 26, 7, 59), {}, closed},
        {"Xetra CET again", "SAP.DE", utc(2026, 10, 26, 8, 0), {}, open},
        // London: GMT until 2026-03-29, then BST.
        {"LSE GMT 16:29", "VOD.L", utc(2026, 3, 27, 16, 29), {}, open},
        {"LSE BST 16:30", "VOD.L", utc(2026, 3, 30, 15, 30), {}, closed},
        // Sydney: AEDT until 2026-04-05, then AEST.
        {"ASX AEDT 10:00", "BHP.AX", utc(2026, 4, 2, 23, 0), {}, open},
        {"ASX AEST 9:00", "BHP.AX", utc(2026, 4, 5, 23, 0), {}, closed},
        {"ASX AEST 10:00", "BHP.AX", utc(2026, 4, 6, 0, 0), {}, open},
    });
}

TEST(SymCurrency, Guesses) {
    const struct {
        const char* symbol;
        const char* currency;
    } cases[] = {
        {"EURUSD=X", "USD"},  {"eurjpy=X", "JPY"}, {"JPY=X", "JPY"},     {"chf=X", "CHF"},     {"EURUSDX=X", "USD"},
        {"=X", "USD"},        {"GC=F", "USD"},     {"PA=F", "USD"},      {"CL=F", "USD"},      {"BTC-EUR", "EUR"},
        {"ETH-USDT", "USDT"}, {"SOL-CHF", "CHF"},  {"^GDAXI", "EUR"},    {"^FTSEMIB", "EUR"},  {"^FTSE", "GBP"},
        {"^SSMI", "CHF"},     {"^N225", "JPY"},    {"^HSI", "HKD"},      {"000001.SS", "CNY"}, {"^STOXX", "USD"},
        {"^GSPC", "USD"},     {"AAPL", "USD"},     {"BRK-B", "USD"},     {"VOD.L", "GBp"},     {"NPN.JO", "ZAc"},
        {"SAP.DE", "EUR"},    {"7203.T", "JPY"},   {"NOVN.SW", "CHF"},   {"VOLV-B.ST", "SEK"}, {"NOVO-B.CO", "DKK"},
        {"EQNR.OL", "NOK"},   {"0005.HK", "HKD"},  {"600000.SS", "CNY"}, {"000002.SZ", "CNY"}, {"SHOP.TO", "CAD"},
        {"ABC.V", "CAD"},     {"BHP.AX", "AUD"},   {"005930.KS", "KRW"}, {"TCS.NS", "INR"},    {"PETR4.SA", "BRL"},
        {"WALMEX.MX", "MXN"}, {"PKO.WA", "PLN"},   {"THYAO.IS", "TRY"},  {"NOKIA.HE", "EUR"},  {"X.IR", "EUR"},
        {"BMW.HA", "EUR"},    {"ABC.XYZ", "EUR"},  {"BRK.B", "USD"},
    };
    for (const auto& c : cases) EXPECT_EQ(Sym::guessCurrency(c.symbol), c.currency) << c.symbol;
}

// A share class as Finnhub writes it is a US listing; a suffix that names no
// exchange we know names no currency either.
TEST(SymCurrency, NamedOnlyWhereTheSymbolNamesItsExchange) {
    const struct {
        const char* symbol;
        std::optional<QString> currency;
        bool classShare;
    } cases[] = {
        {"AAPL", "USD", false},          {"BRK-B", "USD", false},          {"BRK.B", "USD", true},
        {"BF.A", "USD", true},           {"SAP.DE", "EUR", false},         {"BMW.HA", "EUR", false},
        {"VOD.L", "GBp", false},         {"SHOP.TO", "CAD", false},        {"ABC.V", "CAD", false},
        {"7203.T", "JPY", false},        {"BTC-EUR", "EUR", false},        {"EURUSD=X", "USD", false},
        {"GC=F", "USD", false},          {"^GDAXI", "EUR", false},         {"000001.SS", "CNY", false},
        {"D05.SI", std::nullopt, false}, {"ABC.XYZ", std::nullopt, false}, {"XYZ.b", std::nullopt, false},
        {".B", std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sym::namedCurrency(c.symbol), c.currency) << c.symbol;
        EXPECT_EQ(Sym::guessCurrency(c.symbol), c.currency.value_or("EUR")) << c.symbol;
        EXPECT_EQ(Sym::isClassShare(c.symbol), c.classShare) << c.symbol;
    }
}
