#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include "panel/content_view.h"
#include "panel/core/tiles.h"
#include "panel/core/tile_list_model.h"
#include "panel/insert_line.h"
#include "panel/search_area.h"
#include "panel/tile_bar.h"
#include "panel/tile_view.h"
#include "panel_fixture.h"
#include "menu_probe.h"
#include "panel_shots.h"
#include "support/opaque.h"
#include "platform/prefs.h"
#include "text/translation.h"
#include "store/store.h"

namespace {
QJsonArray bar(const QStringList& symbols) {
    QJsonArray out;
    for (const QString& s : symbols) out.append(*Item{s, s + " name", true, false, {}}.toJson());
    return out;
}

QStringList symbolsOf(const QList<Item>& items) {
    QStringList out;
    for (const Item& i : items) out << i.symbol;
    return out;
}

class TileBarTest : public PanelTest {
protected:
    void start(const QStringList& symbols) {
        Prefs::shared().setJson("bar", bar(symbols));
        store = makeStore();
        view = std::make_unique<ContentView>(*store);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    TileBar* tiles() const { return view->tileBar(); }
    QWidget* strip() const { return tiles()->tileView()->viewport(); }
    // A point on a tile, in the tile view's viewport.
    QPoint on(const QString& symbol, QPoint at = {20, 20}) const {
        return tiles()->tileView()->tileRect(tiles()->tile(symbol)).topLeft() + at;
    }
    QString tileData(const QString& symbol, int role) const { return tiles()->tile(symbol).data(role).toString(); }

    // A drag of a tile by dx, in the steps a pointer makes.
    void drag(const QString& symbol, int dx) {
        ASSERT_TRUE(tiles()->tile(symbol).isValid());
        const QPoint from = on(symbol, {40, 20});
        const QPointF origin = strip()->mapToGlobal(QPointF(from));
        QTest::mousePress(strip(), Qt::LeftButton, {}, from);
        for (int step : {dx / 2, dx}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(step, 0)), origin + QPointF(step, 0), Qt::NoButton,
                             Qt::LeftButton, {});
            QApplication::sendEvent(strip(), &move);
        }
        dragged = view->state().tileDrag();
        markerShown = tiles()->marker()->isVisible();
        QTest::mouseRelease(strip(), Qt::LeftButton, {}, from + QPoint(dx, 0));
        drain(20);
    }

    std::unique_ptr<Store> store;
    std::unique_ptr<ContentView> view;
    std::optional<DragState> dragged;
    bool markerShown = false;
};
}  // namespace

TEST(Tiles, DragInsertionRoundsToTheNearestGap) {
    struct Case {
        int index;
        double dx;
        int count;
        int expected;
    };
    const Case cases[] = {
        {2, 51, 6, 3}, {2, 52, 6, 4}, {2, -52, 6, 1}, {2, -51, 6, 2}, {2, 0, 6, 3},
        {2, 5000, 6, 6}, {2, -5000, 6, 0}, {0, 104 + 52, 3, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tiles::insertion(c.index, c.dx, c.count), c.expected) << c.index << " " << c.dx;
}

TEST(Tiles, MarkersSkipThePositionsThatChangeNothing) {
    const DragState fromTwo{"X", 2, 0, 2};
    EXPECT_FALSE(Tiles::leadingMarker(fromTwo, 2));
    EXPECT_FALSE(Tiles::leadingMarker(DragState{"X", 2, 0, 3}, 3));
    EXPECT_TRUE(Tiles::leadingMarker(DragState{"X", 2, 0, 4}, 4));
    EXPECT_TRUE(Tiles::leadingMarker(DragState{"X", 2, 0, 0}, 0));
    EXPECT_FALSE(Tiles::leadingMarker(std::nullopt, 0));
    EXPECT_TRUE(Tiles::trailingMarker(DragState{"X", 2, 0, 5}, 4, 5));
    EXPECT_FALSE(Tiles::trailingMarker(DragState{"X", 4, 0, 5}, 4, 5));  // the last tile itself
}

TEST(Tiles, KindsAndFilter) {
    const QList<Item> items{{"^GSPC", "", true, false, {}}, {"EURUSD=X", "", true, false, {}},
                            {"BTC-GBP", "", true, false, {}}, {"GC=F", "", true, false, {}},
                            {"ETH-EUR", "", true, false, {}}};
    EXPECT_EQ(Tiles::presentKinds(items),
              (QList<BarKind>{BarKind::index, BarKind::fx, BarKind::crypto, BarKind::commodity}));
    EXPECT_EQ(symbolsOf(Tiles::barItems(items, BarKind::index)), QStringList({"^GSPC", "BTC-GBP"}));
    EXPECT_EQ(symbolsOf(Tiles::barItems(items, BarKind::crypto)), QStringList({"ETH-EUR"}));
    EXPECT_EQ(Tiles::presentKinds({items[1]}), QList<BarKind>{BarKind::fx});
    EXPECT_TRUE(Tiles::presentKinds({}).isEmpty());
}

TEST(Tiles, PriceAndChangeInTheInterfaceLanguage) {
    Quote q;
    q.price = 1012.5;
    q.previousClose = 1000;
    EXPECT_EQ(Tiles::price(q), "1,012.50");
    EXPECT_EQ(Tiles::change(q), "+1.25%");
    Languages::setLang("de");
    EXPECT_EQ(Tiles::price(q), "1.012,50");
    EXPECT_EQ(Tiles::change(q), "+1,25 %");
    Languages::setLang("en");
    q.previousClose = 0;
    EXPECT_EQ(Tiles::change(q), "+0.00%");
    EXPECT_TRUE(Tiles::rising(q));
}

TEST_F(TileBarTest, ChipsShowFromTwoKindsAndFilterTheTiles) {
    start({"^GSPC", "^GDAXI"});
    EXPECT_TRUE(tiles()->chips().isEmpty());
    store->addToBar("EURUSD=X", "EUR/USD");
    drain(20);
    ASSERT_EQ(tiles()->chips().size(), 3);
    EXPECT_EQ(tiles()->chips()[0]->text(), "All");
    EXPECT_EQ(tiles()->chips()[2]->text(), "Currencies");
    EXPECT_TRUE(tiles()->chips()[0]->selected());
    QTest::mouseClick(tiles()->chips()[2], Qt::LeftButton);
    drain(20);
    EXPECT_EQ(view->state().barFilter(), BarKind::fx);
    EXPECT_EQ(symbolsOf(tiles()->shown()), QStringList({"EURUSD=X"}));
    EXPECT_TRUE(tiles()->chips()[2]->selected());
}

TEST_F(TileBarTest, DraggingReordersAndShowsTheMarkerOnlyForAMove) {
    start({"A", "B", "C", "D"});
    drag("B", 51);
    ASSERT_TRUE(dragged);
    EXPECT_EQ(dragged->insertion, 2);
    EXPECT_FALSE(markerShown);
    EXPECT_EQ(symbolsOf(store->indices()), QStringList({"A", "B", "C", "D"}));
    EXPECT_FALSE(view->state().tileDrag());

    drag("B", 52);
    EXPECT_EQ(dragged->insertion, 3);
    EXPECT_TRUE(markerShown);
    EXPECT_EQ(symbolsOf(store->indices()), QStringList({"A", "C", "B", "D"}));

    drag("A", 2000);  // far right: after the last tile
    EXPECT_EQ(dragged->insertion, 4);
    EXPECT_EQ(symbolsOf(store->indices()), QStringList({"C", "B", "D", "A"}));
}

TEST_F(TileBarTest, AFilteredDragMovesOnlyAmongItsKind) {
    start({"^GSPC", "EURUSD=X", "^GDAXI", "GBPUSD=X"});
    view->state().setBarFilter(BarKind::fx);
    drain(20);
    drag("EURUSD=X", 104);
    EXPECT_EQ(symbolsOf(store->indices()), QStringList({"^GSPC", "GBPUSD=X", "^GDAXI", "EURUSD=X"}));
}

TEST_F(TileBarTest, TilesShowPriceOrADash) {
    env.eodhd.quote("^GSPC", 5000, 4950);
    start({"^GSPC", "^NOQUOTE"});
    ASSERT_TRUE(spinUntil([&] { return store->quotes().contains("^GSPC"); }));
    EXPECT_EQ(tileData("^GSPC", TileListModel::PriceRole), "5,000.00");
    EXPECT_EQ(tileData("^GSPC", TileListModel::ChangeRole), "+1.01%");
    EXPECT_EQ(tileData("^NOQUOTE", TileListModel::PriceRole), "–");
}

TEST_F(TileBarTest, ClickOpensTheDetailAndTheMenuRemovesAndRestores) {
    start({"^GSPC", "^GDAXI"});
    QTest::mouseClick(strip(), Qt::LeftButton, {}, on("^GDAXI"));
    EXPECT_EQ(view->state().openSymbol(), "^GDAXI");
    EXPECT_EQ(tiles()->menuEntries(), QStringList({"Details", "Remove from bar", "", "Restore default indices"}));
    tiles()->runMenuEntry("^GSPC", 1);
    drain(20);
    EXPECT_EQ(symbolsOf(store->indices()), QStringList({"^GDAXI"}));
    tiles()->runMenuEntry("^GDAXI", 3);
    drain(20);
    EXPECT_EQ(store->indices().size(), 8);
    EXPECT_EQ(tiles()->tileModel()->rowCount(), 8);
}

TEST_F(TileBarTest, RemoveFromBarIsDrawnAsDestructive) {
    start({"^GSPC"});
    MenuProbe probe;
    QContextMenuEvent menu(QContextMenuEvent::Mouse, on("^GSPC"), strip()->mapToGlobal(on("^GSPC")));
    QApplication::sendEvent(strip(), &menu);
    EXPECT_EQ(probe.entries.size(), 3);
    EXPECT_EQ(probe.destructive, QStringList{"Remove from bar"});
}

TEST_F(TileBarTest, ADraggedTileHidesTheTilesBeneath) {
    start({"A", "B", "C"});
    const QPoint from = on("B", {40, 20});
    QTest::mousePress(strip(), Qt::LeftButton, {}, from);
    const QPoint to = from - QPoint(60, 0);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), strip()->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     {});
    QApplication::sendEvent(strip(), &move);
    ASSERT_TRUE(view->state().tileDrag());
    const QRect lifted = tiles()->tileView()->tileRect(tiles()->tile("B")).translated(-60, 0);
    EXPECT_TRUE(isOpaque(strip(), lifted));
    savePanelShot(tiles(), "tiles-drag");
    QTest::mouseRelease(strip(), Qt::LeftButton, {}, from);
}

TEST_F(TileBarTest, ChevronHidesTheBarAndTheAddTileStartsABarSearch) {
    start({"^GSPC"});
    EXPECT_EQ(tiles()->chevron()->toolTip(), "Hide indices");
    QTest::mouseClick(tiles()->chevron(), Qt::LeftButton);
    EXPECT_FALSE(tiles()->bar()->isVisible());
    EXPECT_FALSE(view->state().showIndices());
    EXPECT_EQ(tiles()->chevron()->toolTip(), "Show indices");
    QTest::mouseClick(tiles()->chevron(), Qt::LeftButton);
    QTest::mouseClick(tiles()->addTile(), Qt::LeftButton);
    EXPECT_EQ(view->state().target(), SearchTarget::indexBar);
    EXPECT_TRUE(view->searchArea()->isVisible());
    EXPECT_TRUE(tiles()->isVisible());  // the bar stays in search mode
}

TEST_F(TileBarTest, TheTileModelPassesTheTesterThroughFiltersQuotesAndMoves) {
    env.eodhd.quote("^GSPC", 5000, 4950);
    start({"^GSPC", "EURUSD=X", "^GDAXI", "GBPUSD=X"});
    TileListModel model(*store);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);

    ASSERT_TRUE(spinUntil([&] { return store->quotes().contains("^GSPC"); }));
    EXPECT_EQ(model.index(0).data(TileListModel::PriceRole).toString(), "5,000.00");
    model.setFilter(BarKind::fx);
    EXPECT_EQ(symbolsOf(model.items()), QStringList({"EURUSD=X", "GBPUSD=X"}));
    model.setFilter(std::nullopt);
    EXPECT_EQ(resets.size(), 2);

    // A move is one row at a time, to a place that changes the order.
    struct Case {
        int row, count, destination;
    };
    for (const Case& c : {Case{0, 2, 4}, Case{1, 1, 1}, Case{1, 1, 2}, Case{-1, 1, 2}, Case{0, 1, 5}})
        EXPECT_FALSE(model.moveRows({}, c.row, c.count, {}, c.destination)) << c.row << " " << c.destination;
    EXPECT_EQ(moves.size(), 0);

    ASSERT_TRUE(model.moveRows({}, 0, 1, {}, 3));
    EXPECT_EQ(moves.size(), 1);
    EXPECT_EQ(symbolsOf(model.items()), QStringList({"EURUSD=X", "^GDAXI", "^GSPC", "GBPUSD=X"}));
    EXPECT_EQ(symbolsOf(store->indices()), symbolsOf(model.items()));
    EXPECT_EQ(resets.size(), 2);  // the store's new order is the one already shown

    // Filtered, the move trades places among the kind only.
    model.setFilter(BarKind::fx);
    ASSERT_TRUE(model.moveRows({}, 1, 1, {}, 0));
    EXPECT_EQ(symbolsOf(store->indices()), QStringList({"GBPUSD=X", "^GDAXI", "^GSPC", "EURUSD=X"}));
    store->removeIndex("GBPUSD=X");
    EXPECT_EQ(symbolsOf(model.items()), QStringList({"EURUSD=X"}));
}

TEST_F(TileBarTest, ADropReordersThroughTheModelOnlyWhenTheOrderChanges) {
    start({"A", "B", "C", "D"});
    QSignalSpy moves(tiles()->tileModel(), &QAbstractItemModel::rowsMoved);
    QSignalSpy resets(tiles()->tileModel(), &QAbstractItemModel::modelReset);
    drag("B", 51);
    EXPECT_EQ(moves.size(), 0);
    drag("B", 52);
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves[0][1].toInt(), 1);  // start
    EXPECT_EQ(moves[0][4].toInt(), 3);  // destination
    EXPECT_EQ(symbolsOf(tiles()->shown()), QStringList({"A", "C", "B", "D"}));
    EXPECT_EQ(resets.size(), 0);
}

TEST_F(TileBarTest, ArrowKeysWalkTheTilesInSightAndReturnOpensOne) {
    QStringList symbols;
    for (int i = 0; i < 12; ++i) symbols << QStringLiteral("T%1").arg(i);
    start(symbols);
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    TileView* list = tiles()->tileView();
    list->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(list->currentIndex().row(), 0);
    QTest::keyClick(list, Qt::Key_Right);
    QTest::keyClick(list, Qt::Key_Right);
    EXPECT_EQ(list->currentIndex().row(), 2);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(view->state().openSymbol(), "T2");
    QTest::keyClick(list, Qt::Key_Left);
    QTest::keyClick(list, Qt::Key_Enter);
    EXPECT_EQ(view->state().openSymbol(), "T1");

    // The last tile lies beyond the panel's edge until the keys reach it.
    QWidget* port = list->parentWidget()->parentWidget();
    const auto inSight = [&](int row) {
        const QRect r = list->tileRect(list->model()->index(row, 0));
        return port->rect().contains(QRect(list->viewport()->mapTo(port, r.topLeft()), r.size()));
    };
    EXPECT_FALSE(inSight(11));
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(list->currentIndex().row(), 11);
    EXPECT_TRUE(inSight(11));
    savePanelShot(tiles(), "tiles-keyboard-end");
}

TEST_F(TileBarTest, EachTileIsNamedWithWhatItShows) {
    env.eodhd.quote("^GSPC", 5000, 4950);
    start({"^GSPC", "^NOQUOTE"});
    ASSERT_TRUE(spinUntil([&] { return store->quotes().contains("^GSPC"); }));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(tiles()->tileView());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->childCount(), 2);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), "^GSPC name, 5,000.00, +1.01%");
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), "^NOQUOTE name");
    EXPECT_EQ(list->child(0)->role(), QAccessible::ListItem);
}

// Pictures of the bar with many tiles, long names and no prices, light and dark.
TEST_F(TileBarTest, Pictures) {
    env.eodhd.quote("^GSPC", 5000, 4950);
    env.eodhd.quote("^GDAXI", 18000, 18200);
    QStringList symbols{"^GSPC", "^GDAXI", "EURUSD=X", "BTC-EUR", "GC=F"};
    for (int i = 0; i < 6; ++i) symbols << QStringLiteral("^LONG%1").arg(i);
    start(symbols);
    ASSERT_TRUE(spinUntil([&] { return store->quotes().contains("^GDAXI"); }));
    view->open("^GDAXI", "^GDAXI name", false);
    for (const bool dark : {false, true}) {
        Appearance_ look(dark);
        drain(20);
        savePanelShot(tiles(), dark ? "tiles-many-dark" : "tiles-many-light");
    }
}
