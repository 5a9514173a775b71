#include <gtest/gtest.h>

#include "shell/core/drop_filter.h"
#include "shell/core/flow.h"

TEST(StatusDrop, KeepsCsvTxtAndJsonFilesInDragOrder) {
    const QList<QUrl> dragged = {
        QUrl::fromLocalFile("/home/u/a.csv"),       QUrl::fromLocalFile("/home/u/b.pdf"),
        QUrl::fromLocalFile("/home/u/c.JSON"),      QUrl::fromLocalFile("/home/u/export.xlsx"),
        QUrl::fromLocalFile("/home/u/folder"),      QUrl::fromLocalFile("/home/u/Depot.CSV"),
        QUrl::fromLocalFile("/home/u/.csv"),        QUrl::fromLocalFile("/home/u/notes.txt"),
        QUrl::fromLocalFile("/home/u/archive.csv.gz"), QUrl("https://example.com/x.csv"),
    };
    EXPECT_EQ(StatusDrop::urls(dragged),
              (QList<QUrl>{QUrl::fromLocalFile("/home/u/a.csv"), QUrl::fromLocalFile("/home/u/c.JSON"),
                           QUrl::fromLocalFile("/home/u/Depot.CSV"), QUrl::fromLocalFile("/home/u/notes.txt")}));
}

TEST(StatusDrop, ADragOfOnlyOtherFilesIsRefused) {
    EXPECT_TRUE(StatusDrop::urls({QUrl::fromLocalFile("/tmp/b.pdf"), QUrl::fromLocalFile("/tmp/c.xlsx")}).isEmpty());
    EXPECT_TRUE(StatusDrop::urls({}).isEmpty());
}

namespace {
QList<QSizeF> widths(std::initializer_list<double> ws, double h = 20) {
    QList<QSizeF> out;
    for (double w : ws) out.append(QSizeF(w, h));
    return out;
}
}  // namespace

TEST(Flow, ThreeChipsOf150InA310WideRowMakeTwoRows) {
    const auto items = widths({150, 150, 150});
    EXPECT_EQ(Flow::measure(items, 310, 6), QSizeF(310, 46));
    EXPECT_EQ(Flow::place(items, QRectF(10, 5, 310, 100), 6),
              (QList<QRectF>{{10, 5, 150, 20}, {166, 5, 150, 20}, {10, 31, 150, 20}}));
}

TEST(Flow, AnOpenWidthLaysOutFor400) {
    const auto items = widths({190, 190, 30});  // 190 + 6 + 190 = 386, + 6 + 30 > 400
    EXPECT_EQ(Flow::measure(items, -1, 6), QSizeF(400, 46));
}

TEST(Flow, AChipWiderThanTheRowSitsAloneAndIsNotShrunk) {
    const auto items = widths({50, 500, 50});
    EXPECT_EQ(Flow::measure(items, 300, 6).height(), 20 * 3 + 6 * 2);
    const auto placed = Flow::place(items, QRectF(0, 0, 300, 0), 6);
    EXPECT_EQ(placed[1], QRectF(0, 26, 500, 20));
    EXPECT_EQ(placed[2], QRectF(0, 52, 50, 20));
}

TEST(Flow, RowsTakeTheirTallestItem) {
    const QList<QSizeF> items = {{100, 20}, {100, 30}, {100, 10}};
    EXPECT_EQ(Flow::measure(items, 210, 4), QSizeF(210, 44));
    EXPECT_EQ(Flow::place(items, QRectF(0, 0, 210, 0), 4).at(2), QRectF(0, 34, 100, 10));
}

TEST(Flow, NothingTakesNoHeight) {
    EXPECT_EQ(Flow::measure({}, 300, 6), QSizeF(300, 0));
    EXPECT_TRUE(Flow::place({}, QRectF(0, 0, 300, 0), 6).isEmpty());
}
