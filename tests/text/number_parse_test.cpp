#include <gtest/gtest.h>

#include <optional>

#include "text/number_parse.h"

TEST(ParseNumber, ReadsBothDecimalMarks) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"1.234,56", 1234.56},
        {"1,234.56", 1234.56},
        {"1.234.567,89", 1234567.89},
        {"1,234,567.89", 1234567.89},
        {"1234,5", 1234.5},
        {",5", 0.5},
        {"5,", 5},
        {"1,234", 1.234},  // a lone comma is a decimal comma
        {"1.000", 1},      // a lone point is a decimal point
        {"1,234,567", std::nullopt},
        {"1.234.567", std::nullopt},
        {"1.2.3,4", 123.4},
        {"1,2,3.4", 123.4},
        {" 12 345,67 ", 12345.67},
        {"12\u00a0345,67", std::nullopt},
        {"12\u202f345,67", std::nullopt},
        {"\u00a012,5\u202f", 12.5},
        {"\t\u2009 7 \u2003", 7},
        {"- 1,5", -1.5},
        {"-0,5", -0.5},
        {"+3", 3},
        {".5", 0.5},
        {"1,5e3", 1500},
        {"2E-2", 0.02},
        {"0", 0},
        {"", std::nullopt},
        {" \t ", std::nullopt},
        {"12\n", std::nullopt},
        {"\n12", std::nullopt},
        {"\r12", std::nullopt},
        {"€12", std::nullopt},
        {"12€", std::nullopt},
        {"12%", std::nullopt},
        {"1'234", std::nullopt},
        {",", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"1e", std::nullopt},
        {"e5", std::nullopt},
        {"1e+", std::nullopt},
        {"--1", std::nullopt},
        {"١٢", std::nullopt},  // Arabic-Indic digits
    };
    for (const Case& c : cases) {
        const auto got = parseNumber(QString::fromUtf8(c.text));
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.expected) << c.text;
        }
    }
}

TEST(ParseNumber, OnlyDecimalNotation) {
    for (const char* text : {"inf", "-inf", "INF", "infinity", "+Infinity", "nan", "NaN", "-nan",
                             "nan(1)", "0x10", "0X1p3", "-0x1,8", "1e999", "-1e400"})
        EXPECT_EQ(parseNumber(text), std::nullopt) << text;
}

// A cell with something in it that is no number, told from an empty one.
TEST(ParseNumber, UnreadableIsNotEmpty) {
    for (const char* text : {"(3)", "3-", "\u22123", "1\u00A0000", "1\u202F000", "n/a", "12 EUR"})
        EXPECT_TRUE(unreadableNumber(QString::fromUtf8(text))) << text;
    for (const char* text : {"", " \t", "\u00A0", "-3", "1 000", "1.234,5"})
        EXPECT_FALSE(unreadableNumber(QString::fromUtf8(text))) << text;
}
