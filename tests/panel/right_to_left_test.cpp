// Arabic lays the panel out right to left; numbers and symbols stay readable.
#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTextLayout>

#include "panel/content_view.h"
#include "panel/item_list.h"
#include "panel/stock_row.h"
#include "panel/tab_picker.h"
#include "panel/onboarding.h"
#include "panel/tile_bar.h"
#include "panel/core/tile_list_model.h"
#include "panel/tile_view.h"
#include "platform/prefs.h"
#include "priced_store.h"
#include "text/fmt.h"
#include "ui/tones.h"

namespace {
// Puts three listings and three tiles into the priced store. NOQ and the BTC-USD tile stay without
// a quote, so rows and tiles with and without numbers are laid out together.
class RightToLeftTest : public PricedStoreTest {
protected:
    void SetUp() override {
        PricedStoreTest::SetUp();
        add(fav("AAPL", "Apple"), priced(181.42, 179.66, "USD", {179.66, 180.5, 180.1, 181.42}));
        add(Item{"SAP.DE", "SAP", true, true, {}}, priced(171.2, 174.0, "EUR", {174, 173.1, 172.5, 171.2}));
        add(fav("NOQ", "A listing with a long name and no quote"), std::nullopt);
        store->setIndices({fav("^GDAXI", "DAX"), fav("EURUSD=X", "EUR/USD"), fav("BTC-USD", "Bitcoin")});
        store->setQuote("^GDAXI", priced(18234.5, 18140.1, "EUR"));
        store->setQuote("EURUSD=X", priced(1.0842, 1.0851, "USD"));
    }
    // English comes back before the base TearDown, because that one resets the store and the
    // pointer is null afterwards.
    void TearDown() override {
        store->setLanguage(QStringLiteral("en"));
        QCoreApplication::processEvents();
        PricedStoreTest::TearDown();
    }
    // Handles the pending events before it returns, so that a caller can check the layout
    // direction at once.
    void arabic() {
        store->setLanguage(QStringLiteral("ar"));
        QCoreApplication::processEvents();
    }
};
}  // namespace

TEST_F(RightToLeftTest, ArabicMirrorsTheOpenPanelAndEnglishTurnsItBack) {
    ContentView view(*store);
    view.state().setIntroDone(true);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    drain();
    auto* list = view.findChild<ItemList*>();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(view.isRightToLeft());

    arabic();
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(view.isRightToLeft());
    drain();
    // The row reads from the right: name, then the day's line, then the value.
    StockRow::Geometry row = list->rowGeometry(0);
    EXPECT_GT(row.name.left(), row.middle.right());
    EXPECT_GT(row.middle.left(), row.value.right());
    EXPECT_GT(row.name.left(), row.badge.right());
    // The first tab, the first tile and the first range lead on the right.
    EXPECT_GT(view.tabPicker()->segment(0).left(), view.tabPicker()->segment(1).left());
    // Gives a tile's left edge in the view's coordinates. It looks the tile up afresh at each
    // call, so the same lambda serves both before and after the switch back to English.
    const auto tileX = [&view](int row) {
        TileView* tiles = view.tileBar()->tileView();
        return tiles->mapTo(&view, tiles->tileRect(tiles->model()->index(row, 0)).topLeft()).x();
    };
    ASSERT_EQ(view.tileBar()->tileModel()->rowCount(), 3);
    EXPECT_GT(tileX(0), tileX(1));
    // The main column stays under the tray icon, the side panel to its left.
    view.open("AAPL", "Apple", false);
    drain(50);
    EXPECT_LT(view.sideHost()->geometry().right(), view.mainColumn()->x());

    store->setLanguage(QStringLiteral("en"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.isRightToLeft());
    drain();
    // The geometry is a copy taken under Arabic, so it has to be read again once the row is laid
    // out from the left.
    row = list->rowGeometry(0);
    EXPECT_LT(row.name.right(), row.value.left());
    EXPECT_LT(tileX(0), tileX(1));
}

TEST_F(RightToLeftTest, DraggingATileLeftMovesItForward) {
    arabic();
    ContentView view(*store);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    drain();
    TileView* tiles = view.tileBar()->tileView();
    const QModelIndex first = view.tileBar()->tile("^GDAXI");
    ASSERT_TRUE(first.isValid());
    QWidget* strip = tiles->viewport();
    // The press lands 40 pixels inside the tile's left edge and the move goes 60 to the left, so
    // the pointer ends 20 pixels beyond that edge, on the side where the next tile lies in Arabic.
    const QPoint from = tiles->tileRect(first).topLeft() + QPoint(40, 20);
    QTest::mousePress(strip, Qt::LeftButton, {}, from);
    const QPoint to = from - QPoint(60, 0);
    // A move during a drag has no button of its own but reports the left one as held; the event is
    // built by hand to carry exactly that.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), strip->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(strip, &move);
    ASSERT_TRUE(view.state().tileDrag());
    // The insertion counts gaps in the order before the move: gap 2 lies between EURUSD=X at 1 and
    // BTC-USD at 2. With ^GDAXI taken out of place 0, it lands at place 1, as the order below
    // shows.
    EXPECT_EQ(view.state().tileDrag()->insertion, 2);
    QTest::mouseRelease(strip, Qt::LeftButton, {}, from - QPoint(60, 0));
    drain(20);
    QStringList order;
    for (const Item& i : store->indices()) order << i.symbol;
    EXPECT_EQ(order, (QStringList{"EURUSD=X", "^GDAXI", "BTC-USD"}));
}

TEST_F(RightToLeftTest, MoneyKeepsItsSymbolAsWritten) {
    arabic();
    const QString text = Fmt::price(181.42, "USD", false);
    // In a right-to-left paragraph the dollar sign has no strong direction of its own and could
    // end up on the other side of the letters. The edges after U, S and $ growing in x rule that
    // out.
    const qsizetype u = text.indexOf(QStringLiteral("US$"));
    ASSERT_GE(u, 0) << text.toStdString();
    QTextLayout layout(text, QApplication::font());
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Wide enough to keep the text on one line, so that the cursor positions can be compared
    // within it.
    line.setLineWidth(1000);
    layout.endLayout();
    // Left to right on screen: U, S, $.
    EXPECT_LT(line.cursorToX(int(u + 1)), line.cursorToX(int(u + 2)));
    EXPECT_LT(line.cursorToX(int(u + 2)), line.cursorToX(int(u + 3)));
}

// Pictures of the panel in Arabic, and in German (the longest texts) beside
// it, light and dark, for people to look at.
TEST_F(RightToLeftTest, Pictures) {
    Prefs::shared().setBool("introDone", false);
    for (const char* lang : {"ar", "de"}) {
        store->setLanguage(lang);
        QCoreApplication::processEvents();
        for (const bool dark : {false, true}) {
            // Declared before the view, so the view is built under this palette and is gone before
            // the old one returns.
            Appearance_ look(dark);
            const QString suffix = QStringLiteral("-%1-%2").arg(lang, dark ? "dark" : "light");
            ContentView view(*store);
            view.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
            drain();
            EXPECT_EQ(view.isRightToLeft(), QString(lang) == "ar");
            savePanelShot(&view, "lang-intro" + suffix);
            view.state().setIntroDone(true);
            drain();
            savePanelShot(&view, "lang-list" + suffix);
            view.open("AAPL", "Apple", false);
            drain(200);
            savePanelShot(&view, "lang-detail" + suffix);
            view.setSide(SidePanel::settings(), true);
            drain(50);
            savePanelShot(&view, "lang-settings" + suffix);
        }
    }
}
