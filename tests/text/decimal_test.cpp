#include <gtest/gtest.h>

#include "text/decimal.h"

TEST(Decimal, ReadsOnlyAWholePlainDecimal) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"12.5", 12.5}, {"-0.5", -0.5}, {"+3", 3}, {".5", 0.5}, {"1.", 1}, {"1e3", 1000}, {"2E-2", 0.02},
        {"0.9\n", std::nullopt}, {"0.9 ", std::nullopt}, {" 0.9", std::nullopt}, {"\n0.9", std::nullopt},
        {"0.9\r\n", std::nullopt}, {"1,5", std::nullopt}, {"1e400", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt}, {"0x10", std::nullopt}, {"", std::nullopt}, {".", std::nullopt},
        {"-", std::nullopt}, {"1e", std::nullopt}, {"\u0661\u0662", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseDecimal(QString::fromUtf8(c.text)), c.value) << c.text;
}
