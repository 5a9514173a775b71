#include <gtest/gtest.h>

#include "shell/core/anchor.h"

namespace {
// A 1920 × 1080 screen with a 28 px panel along its top.
const QRectF screen(0, 0, 1920, 1080);
const QRectF visible(0, 28, 1920, 1052);
const QRectF compact(1534, 32, 380, 620);  // right edge at screen right − 6, top 4 below the panel
}  // namespace

TEST(Anchor, CaptureKeepsTheWindowsEdgesInsideTheScreenBelowThePanel) {
    EXPECT_EQ(Anchor::capture(compact, screen, visible), (Anchor::Edges{1914, 32}));
    // Beyond the right edge, or up in the panel: pulled back to right − 6 and panel + 4.
    EXPECT_EQ(Anchor::capture(QRectF(1600, 10, 380, 620), screen, visible), (Anchor::Edges{1914, 32}));
    // Further left and lower down: kept where it is.
    EXPECT_EQ(Anchor::capture(QRectF(900, 200, 380, 620), screen, visible), (Anchor::Edges{1280, 200}));
    // A panel at the bottom leaves the top free.
    EXPECT_EQ(Anchor::capture(QRectF(900, 0, 380, 620), screen, QRectF(0, 0, 1920, 1040)),
              (Anchor::Edges{1280, 4}));
}

TEST(Anchor, GrowingKeepsTheTopRightCornerAndGrowsToTheLeft) {
    const Anchor::Edges edges = Anchor::capture(compact, screen, visible);
    const auto wide = Anchor::resized(compact, QSizeF(841, 620), edges, visible);
    ASSERT_TRUE(wide);
    EXPECT_EQ(*wide, QRectF(1073, 32, 841, 620));
    EXPECT_EQ(wide->right(), compact.right());
    EXPECT_EQ(wide->top(), compact.top());
}

TEST(Anchor, TheCurrentSizeWithinHalfAPointChangesNothing) {
    EXPECT_FALSE(Anchor::resized(compact, QSizeF(380.4, 619.6), Anchor::Edges{1914, 32}, visible));
    EXPECT_TRUE(Anchor::resized(compact, QSizeF(380.6, 620), Anchor::Edges{1914, 32}, visible));
}

TEST(Anchor, TooLargeASizeKeepsTheCornerInsideTheInsetVisibleArea) {
    const auto huge = Anchor::resized(compact, QSizeF(3000, 2000), Anchor::Edges{1914, 32}, visible);
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->right(), 1914);  // visible right − 6
    EXPECT_EQ(huge->top(), 32);      // visible top + 4
    EXPECT_LT(huge->left(), 0);      // the overflow goes left and down
    EXPECT_GT(huge->bottom(), 1080);
}

TEST(Anchor, WithoutAnchorsAResizeKeepsTheCurrentEdges) {
    const QRectF loose(1000, 100, 380, 620);
    EXPECT_EQ(*Anchor::resized(loose, QSizeF(841, 620), std::nullopt, visible), QRectF(539, 100, 841, 620));
}

TEST(Anchor, FixMovesBackUnlessTheDifferenceIsHalfAPointOrLess) {
    const Anchor::Edges edges{1914, 32};
    EXPECT_FALSE(Anchor::fix(QRectF(1534.4, 32.5, 380, 620), edges, visible));
    EXPECT_EQ(Anchor::fix(QRectF(1200, 300, 380, 620), edges, visible), QPointF(1534, 32));
    EXPECT_EQ(Anchor::fix(QRectF(1534, 33, 380, 620), edges, visible), QPointF(1534, 32));
}

TEST(Anchor, OnScreenClampsEachSide) {
    const struct {
        QRectF in;
        QPointF out;
    } cases[] = {
        {{500, 300, 380, 620}, {500, 300}},   // inside: unchanged
        {{-50, 300, 380, 620}, {6, 300}},     // past the left edge
        {{1700, 300, 380, 620}, {1534, 300}}, // past the right edge
        {{500, 0, 380, 620}, {500, 32}},      // up in the panel
        {{500, 700, 380, 620}, {500, 456}},   // past the bottom: 1080 − 4 − 620
    };
    for (const auto& c : cases) EXPECT_EQ(Anchor::onScreen(c.in, visible).topLeft(), c.out) << c.in.x() << "," << c.in.y();
}

TEST(Anchor, TheFirstPlacementHangsBelowOrStandsAboveTheItem) {
    const QSizeF size(380, 620);
    // An item in a top panel: top-right corner below the item's right edge.
    EXPECT_EQ(Anchor::initial(size, QRectF(1700, 2, 24, 24), visible), QRectF(1344, 32, 380, 620));
    // A click point near the right edge: pulled inside.
    EXPECT_EQ(Anchor::initial(size, QRectF(1919, 10, 0, 0), visible).topLeft(), QPointF(1534, 32));
    // An item in a bottom panel: above it.
    const QRectF bottomVisible(0, 0, 1920, 1040);
    EXPECT_EQ(Anchor::initial(size, QRectF(1700, 1046, 24, 28), bottomVisible), QRectF(1344, 416, 380, 620));
    // Unknown item: the top-right corner of the visible area.
    EXPECT_EQ(Anchor::initial(size, QRectF(), visible), QRectF(1534, 32, 380, 620));
}
