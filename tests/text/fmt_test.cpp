#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "text/fmt.h"
#include "text/translation.h"

// Expected texts follow ICU's locale data; invisible marks are spelled out:
// U+00A0 no-break space, U+202F narrow no-break space, U+200F right-to-left
// mark, U+061C Arabic letter mark.
namespace {

struct LangScope {
    explicit LangScope(const char* code) { Languages::setLang(code); }
    ~LangScope() { Languages::setLang("en"); }
};

std::string s(const QString& text) { return text.toStdString(); }

}  // namespace

TEST(FmtPrice, InEachLocale) {
    struct Case {
        const char* lang;
        double value;
        const char* currency;
        bool withSign;
        const char* expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"en", 1234.5, "USD", false, "$1,234.50"},
        {"en", -1234.5, "EUR", true, "-€1,234.50"},
        {"en", 0, "USD", true, "+$0.00"},
        {"en", -0.0, "USD", true, "+$0.00"},
        {"en", 9.9999, "USD", false, "$10.000"},  // digits chosen before rounding
        {"en", 0.05, "USD", true, "+$0.050"},
        {"en", -10, "USD", true, "-$10.00"},
        {"en", 5.5, "GBp", false, "5.500 GBp"},
        {"en", -3.2, "", true, "-3.200"},
        {"en", 2.5, "", true, "+2.500"},
        {"en", 12.5, "EURO", false, "12.50 EURO"},
        {"en", 1234567.891, "", false, "1,234,567.89"},
        {"en", nan, "", true, "–"},
        {"de", 1234.5, "USD", false, "1.234,50\u00a0$"},
        {"de", -1234.5, "EUR", true, "-1.234,50\u00a0€"},
        {"de", -0.0, "USD", true, "+0,00\u00a0$"},
        {"de", 5.5, "GBp", false, "5,500 GBp"},
        {"de", 12.5, "EURO", false, "12,50 EURO"},
        {"fr", 1234.5, "EUR", false, "1\u202f234,50\u00a0€"},
        {"fr", -0.0, "EUR", true, "+0,00\u00a0€"},
        {"fr", 5.5, "GBp", false, "5,500 GBp"},
        {"ar", 1234.5, "USD", false, "\u200f١٬٢٣٤٫٥٠\u00a0US$\u200e"},
        {"ar", -1234.5, "EUR", true, "\u061c-\u200f١٬٢٣٤٫٥٠\u00a0€"},
        {"ar", -0.0, "USD", true, "+\u200f٠٫٠٠\u00a0US$\u200e"},
        {"ar", 5.5, "GBp", false, "٥٫٥٠٠ GBp"},
        {"ja", 1234.5, "JPY", false, "￥1,234.50"},
        {"ja", 1234.5, "USD", false, "$1,234.50"},
        {"ja", -0.0, "JPY", true, "+￥0.00"},
        {"ja", 5.5, "GBp", false, "5.500 GBp"},
        {"pt", 1234.5, "USD", false, "US$\u00a01.234,50"},
        {"zh", 1234.5, "USD", false, "US$1,234.50"},
        {"xx", 1234.5, "USD", false, "$1,234.50"},  // no row: en_US
    };
    for (const Case& c : cases) {
        LangScope lang(c.lang);
        EXPECT_EQ(s(Fmt::price(c.value, c.currency, c.withSign)), c.expected)
            << c.lang << " " << c.value << " " << c.currency;
    }
}

TEST(FmtPrice, CodesThatAreNoCurrencyStayPlain) {
    // Three characters but no ISO form: written after the number as given.
    EXPECT_EQ(s(Fmt::price(1.5, "X1$", false)), "1.500 X1$");
    EXPECT_EQ(s(Fmt::price(1.5, "€€€", false)), "1.500 €€€");
}

TEST(FmtBig, ShortFormsInEachLocale) {
    struct Case {
        const char* lang;
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {"en", 2.5e12, "2.50T"},      {"en", -1234567, "-1.23M"},
        {"en", 3.456e9, "3.46B"},     {"en", 1000, "1.00K"},
        {"en", 999.6, "1,000"},       {"en", -5, "-5"},
        {"en", std::nan(""), "–"},    {"de", 2.5e12, "2,50 Bio."},
        {"de", 3.456e9, "3,46 Mrd."}, {"de", -1234567, "-1,23 Mio."},
        {"de", 1500, "1,50 Tsd."},    {"de", 999.6, "1.000"},
        {"fr", 2.5e12, "2,50T"},      {"fr", 999.6, "1\u202f000"},
        {"ar", 2.5e12, "٢٫٥٠T"},      {"ar", -1234567, "\u061c-١٫٢٣M"},
        {"ja", 1.5e6, "1.50M"},
    };
    for (const Case& c : cases) {
        LangScope lang(c.lang);
        EXPECT_EQ(s(Fmt::big(c.value)), c.expected) << c.lang << " " << c.value;
    }
}

TEST(FmtPercent, SignedWithGermanSpace) {
    struct Case {
        const char* lang;
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {"en", 1.234, "+1.23%"},
        {"en", -1.234, "-1.23%"},
        {"en", 0, "+0.00%"},
        {"en", -0.0, "+0.00%"},
        {"en", 1234.5, "+1,234.50%"},
        {"de", 1.234, "+1,23 %"},
        {"de", -0.0, "+0,00 %"},
        {"fr", -1.5, "-1,50%"},
        {"ja", 2, "+2.00%"},
    };
    for (const Case& c : cases) {
        LangScope lang(c.lang);
        EXPECT_EQ(s(Fmt::percent(c.value)), c.expected) << c.lang << " " << c.value;
    }
}

TEST(FmtNumber, GroupingOnRequest) {
    {
        LangScope lang("en");
        EXPECT_EQ(s(Fmt::number(1234.5, 2, false)), "1234.50");
        EXPECT_EQ(s(Fmt::number(1234.5, 2)), "1,234.50");
        EXPECT_EQ(s(Fmt::number(-0.0, 2)), "0.00");
    }
    LangScope lang("de");
    EXPECT_EQ(s(Fmt::number(1234.5, 2, false)), "1234,50");
    EXPECT_EQ(s(Fmt::number(1234.5, 2)), "1.234,50");
}

TEST(FmtNumber, InEachLanguagesLocale) {
    struct Case {
        const char* lang;
        const char* thousands;  // 1234.56
        const char* millions;   // -1234567.891
    };
    // Spanish and Polish group only from five digits on; Hindi groups by
    // lakh and crore; Arabic writes Arabic-Indic digits.
    const Case cases[] = {
        {"en", "1,234.56", "-1,234,567.89"},
        {"de", "1.234,56", "-1.234.567,89"},
        {"fr", "1\u202f234,56", "-1\u202f234\u202f567,89"},
        {"es", "1234,56", "-1.234.567,89"},
        {"it", "1.234,56", "-1.234.567,89"},
        {"pt", "1.234,56", "-1.234.567,89"},
        {"nl", "1.234,56", "-1.234.567,89"},
        {"pl", "1234,56", "-1\u00a0234\u00a0567,89"},
        {"tr", "1.234,56", "-1.234.567,89"},
        {"ru", "1\u00a0234,56", "-1\u00a0234\u00a0567,89"},
        {"uk", "1\u00a0234,56", "-1\u00a0234\u00a0567,89"},
        {"zh", "1,234.56", "-1,234,567.89"},
        {"ja", "1,234.56", "-1,234,567.89"},
        {"ko", "1,234.56", "-1,234,567.89"},
        {"ar", "١٬٢٣٤٫٥٦", "\u061c-١٬٢٣٤٬٥٦٧٫٨٩"},
        {"hi", "1,234.56", "-12,34,567.89"},
    };
    for (const Case& c : cases) {
        LangScope lang(c.lang);
        EXPECT_EQ(s(Fmt::number(1234.56, 2)), c.thousands) << c.lang;
        EXPECT_EQ(s(Fmt::number(-1234567.891, 2)), c.millions) << c.lang;
    }
    // Every interface language has its row.
    for (const auto& language : Languages::languages())
        EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases),
                                [&](const Case& c) { return language.code == QLatin1String(c.lang); }))
            << s(language.code);
}

// A figure that is not finite comes from a broken file or source: it shows
// the no-value dash, never "∞" or "NaN", in every form and language.
TEST(FmtNotFinite, ShowsTheNoValueDash) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const char* code : {"en", "de", "ar"}) {
        LangScope lang(code);
        for (double value : {inf, -inf, nan}) {
            EXPECT_EQ(s(Fmt::price(value, "USD", false)), "–") << code << " " << value;
            EXPECT_EQ(s(Fmt::price(value, "GBp", true)), "–") << code << " " << value;
            EXPECT_EQ(s(Fmt::big(value)), "–") << code << " " << value;
            EXPECT_EQ(s(Fmt::number(value, 2)), "–") << code << " " << value;
            EXPECT_EQ(s(Fmt::percent(value)), "–") << code << " " << value;
            EXPECT_EQ(s(Fmt::field(value, 2)), "") << code << " " << value;
            EXPECT_EQ(s(Fmt::typed(value, 2)), "") << code << " " << value;
        }
    }
}
