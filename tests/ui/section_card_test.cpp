#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include "ui/icons.h"
#include "ui/section_card.h"

TEST(SectionCard, TrailingSitsAtTheRightEndOfTheHeading) {
    auto* more = new QPushButton("More");
    SectionCard card("About", more);
    card.add(new QLabel("Body"));
    card.resize(400, 120);
    card.show();
    QApplication::processEvents();
    EXPECT_EQ(card.title(), "About");
    EXPECT_GT(more->geometry().left(), 200);
    EXPECT_LE(more->geometry().right(), 400 - 14);

    SectionCard bare("Performance");
    EXPECT_EQ(bare.trailing(), nullptr);
}

TEST(StatGrid, FillsRowByRowAndHidesWhenEmpty) {
    EXPECT_EQ(StatGrid::cell(0), qMakePair(0, 0));
    EXPECT_EQ(StatGrid::cell(1), qMakePair(0, 1));
    EXPECT_EQ(StatGrid::cell(2), qMakePair(1, 0));

    StatGrid grid({{"Open", "1.00"}, {"High", "2.00"}, {"Low", "0.50"}});
    EXPECT_EQ(grid.findChildren<ElidedLabel*>().size(), 3);
    grid.setStats({});
    QApplication::processEvents();
    EXPECT_TRUE(grid.findChildren<ElidedLabel*>().isEmpty());
    EXPECT_TRUE(grid.isHidden());
}

TEST(ElidedLabel, CutsALongValueToOneLine) {
    ElidedLabel label("12,345,678,901,234.56 USD");
    label.resize(40, 16);
    EXPECT_TRUE(label.shown().endsWith(QChar(0x2026)));
    label.resize(2000, 16);
    EXPECT_EQ(label.shown(), label.text());
}

TEST(Icons, TintsTheDrawingAndKnowsItsNames) {
    EXPECT_TRUE(Icons::has("star"));
    EXPECT_FALSE(Icons::has("no-such-icon"));
    QPixmap pm = Icons::pixmap("star", {16, 16}, Qt::red, 2.0);
    ASSERT_EQ(pm.size(), QSize(32, 32));
    QImage img = pm.toImage();
    QColor centre = img.pixelColor(16, 16);
    EXPECT_EQ(centre.red(), 255);
    EXPECT_EQ(centre.green(), 0);
    EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0);
    EXPECT_TRUE(Icons::pixmap("no-such-icon", {16, 16}, Qt::red).isNull());
}
