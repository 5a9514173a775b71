#include <gtest/gtest.h>

#include "panel/core/sparkline_path.h"

TEST(Sparkline, ScalesToTheRectIncludingTheBaseline) {
    struct Case {
        const char* what;
        QList<double> values;
        double baseline;
        QList<QPointF> expected;
    };
    const Case cases[] = {
        {"baseline below", {10, 11, 12}, 9, {{0, 14.6667}, {27, 7.3333}, {54, 0}}},
        {"baseline inside", {10, 11, 12}, 11, {{0, 22}, {27, 11}, {54, 0}}},
        {"flat on baseline", {5, 5, 5}, 5, {{0, 22}, {27, 22}, {54, 22}}},
        {"baseline above", {10, 10, 10}, 12, {{0, 22}, {27, 22}, {54, 22}}},
        {"falling", {3, 1}, 2, {{0, 0}, {54, 22}}},
        {"one value", {7}, 7, {{0, 22}}},
        {"empty", {}, 1, {}},
    };
    // The origin of the rect is not added.
    const QRectF rect(100, 200, 54, 22);
    for (const Case& c : cases) {
        const QList<QPointF> got = Sparkline{c.values, c.baseline}.path(rect);
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x(), c.expected[i].x(), 1e-3) << c.what << " point " << i;
            EXPECT_NEAR(got[i].y(), c.expected[i].y(), 1e-3) << c.what << " point " << i;
        }
    }
}
