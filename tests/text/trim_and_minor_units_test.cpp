#include <gtest/gtest.h>

#include "text/minor_units.h"
#include "text/trim.h"

TEST(TrimBlanks, TakesSpaceSeparatorsAndTabsButKeepsLineBreaks) {
    EXPECT_EQ(trimBlanks(" \t\u00a0AAPL\u2009 "), "AAPL");
    EXPECT_EQ(trimBlanks("a b"), "a b");
    EXPECT_EQ(trimBlanks("\nx\n"), "\nx\n");
    EXPECT_EQ(trimBlanks(" \t "), "");
    EXPECT_EQ(trimBlanks(""), "");
}

TEST(MinorUnits, FoldIntoTheirMajorCurrency) {
    struct Case {
        const char* code;
        const char* base;
        double factor;
        const char* canonical;
    };
    const Case cases[] = {
        {"GBp", "GBP", 0.01, "GBp"}, {"GBX", "GBP", 0.01, "GBp"}, {"ZAc", "ZAR", 0.01, "ZAc"},
        {"ZAC", "ZAR", 0.01, "ZAc"}, {"ILA", "ILS", 0.01, "ILA"}, {"GBP", "GBP", 1, "GBP"},
        {"usd", "USD", 1, "usd"},    {"gbx", "GBX", 1, "gbx"},
    };
    for (const Case& c : cases) {
        const MinorUnits::Unit unit = MinorUnits::major(c.code);
        EXPECT_EQ(unit.base, c.base) << c.code;
        EXPECT_EQ(unit.factor, c.factor) << c.code;
        EXPECT_EQ(MinorUnits::canonical(c.code), c.canonical) << c.code;
    }
}
