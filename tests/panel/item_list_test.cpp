/*
 * Drives the item list widget with mouse, keyboard, context menu and accessibility queries, and
 * compares the outcome in the widget, in the ViewState that holds hover, drag, open detail and
 * tab, and in the Store. Mouse input goes to the viewport at points taken from rowRect and
 * rowGeometry, so the rows must be in place before a point is worked out. Changes made through the
 * store need a drain() before the list shows them, while input events act on the ViewState at
 * once. Several tests also save a picture of the state they reached.
 */
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "failing_search.h"
#include "panel/core/view_state.h"
#include "panel/item_list.h"
#include "panel/manual_price_editor.h"
#include "priced_store.h"
#include "menu_probe.h"
#include "support/opaque.h"
#include "ui/links.h"

using namespace Qt::StringLiterals;

namespace {
// A mouse event with the left button held, as a drag sends them.
void send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons = Qt::LeftButton) {
    // Qt reports the buttons still held after the event, so presses and moves use the default and
    // a release passes NoButton.
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::LeftButton, buttons, Qt::NoModifier);
    // sendEvent delivers before it returns, so a test can check the result on its next line.
    QApplication::sendEvent(w, &e);
}

QStringList order(const Store& store, bool holdings = false) {
    QStringList out;
    for (const Item& i : holdings ? store.holdings() : store.favorites()) out << i.symbol;
    return out;
}

// Picks a menu entry once the row menu is open.
void chooseInMenu(const QString& text) {
    // Call this before sending the context menu event: that call returns only once the menu has
    // closed, so the timer has to fire from within the open menu's own event loop.
    QTimer::singleShot(50, [text] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // A failed ASSERT leaves just this lambda; the test itself goes on.
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            if (a->text() == text) {
                a->trigger();
                // trigger() runs the action but does not close the popup. Without close(), here
                // and after a missing entry, the waiting test would hang.
                menu->close();
                return;
            }
        ADD_FAILURE() << "no entry " << text.toStdString();
        menu->close();
    });
}

// Puts the list in a real, exposed window of 380 by 420, because row geometry, focus and
// isVisible() mean little for a widget that was never shown.
class ItemListTest : public PricedStoreTest {
protected:
    void SetUp() override {
        PricedStoreTest::SetUp();
        view = std::make_unique<ViewState>(*store);
        list = std::make_unique<ItemList>(*view, *store);
        list->resize(380, 420);
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }
    void TearDown() override {
        // The list was built on the view and both on the store, so they go in the reverse order,
        // before the base class tears down.
        list.reset();
        view.reset();
        PricedStoreTest::TearDown();
    }
    // n favorites S0, S1, … in one write, then their quotes.
    void fill(int n) {
        QList<Item> items = store->items();
        for (int i = 0; i < n; ++i) items.append(fav(QStringLiteral("S%1").arg(i)));
        store->setItems(items);
        // The reference stays at 10 while the price rises with the index, so S0 shows no change,
        // S1 +10% and S2 +20%.
        for (int i = 0; i < n; ++i) store->setQuote(QStringLiteral("S%1").arg(i), priced(10 + i, 10, "USD", {10, 11, 10.5, 11.5}));
        drain();
    }
    QWidget* vp() const { return list->viewport(); }
    QPoint centre(int row) const { return list->rowRect(row).center(); }

    std::unique_ptr<ViewState> view;
    std::unique_ptr<ItemList> list;
};
}  // namespace

TEST_F(ItemListTest, HoverButtonsPinAndOpenThePosition) {
    fill(3);
    // A favorites row has buttons only under the pointer, so each button click is preceded by a
    // move onto its row. Button 0 pins, button 1 opens the position.
    QTest::mouseMove(vp(), centre(1));
    EXPECT_EQ(view->hovered(), "S1");
    ASSERT_EQ(list->buttonsOf(1).size(), 2);
    EXPECT_TRUE(list->buttonsOf(0).isEmpty());

    // The pin button: pinned rows move to the top.
    QTest::mouseClick(vp(), Qt::LeftButton, {}, list->rowGeometry(1).buttons[0].center().toPoint());
    drain();
    EXPECT_EQ(order(*store), (QStringList{"S1", "S0", "S2"}));

    // The position button opens the detail with its editor.
    QTest::mouseMove(vp(), centre(2));
    QTest::mouseClick(vp(), Qt::LeftButton, {}, list->rowGeometry(2).buttons[1].center().toPoint());
    ASSERT_TRUE(view->side());
    EXPECT_EQ(view->side()->ref.symbol, "S2");
    EXPECT_TRUE(view->side()->edit);

    // Leaving the list clears the key.
    QEvent leave(QEvent::Leave);
    // The event goes to the list itself, not to the viewport that receives the mouse moves.
    QApplication::sendEvent(list.get(), &leave);
    EXPECT_EQ(view->hovered(), std::nullopt);
}

TEST_F(ItemListTest, AClickOpensTheDetailAndASecondClickClosesIt) {
    fill(2);
    QTest::mouseClick(vp(), Qt::LeftButton, {}, list->rowGeometry(0).left.center().toPoint());
    EXPECT_EQ(view->openSymbol(), "S0");
    EXPECT_EQ(view->lastDetail()->symbol, "S0");
    QTest::mouseClick(vp(), Qt::LeftButton, {}, list->rowGeometry(0).left.center().toPoint());
    EXPECT_EQ(view->openSymbol(), std::nullopt);
}

TEST_F(ItemListTest, TheBadgeSwitchesTheFigureOfEveryRow) {
    add(held("H", 2, 5), priced(10, 8));
    view->setRowMetric(3);
    drain();
    // A favorites row knows two figures: 3 shows as 1, a click goes to 0.
    add(fav("F"), priced(10, 8));
    drain();
    // Figure 1 is the change in money, 10 - 8 = $2.000; figure 0, after the click, is the same
    // change in percent, 2 / 8 = 25%.
    EXPECT_EQ(list->model().listing(0).badge.text, "+$2.000");
    QTest::mouseClick(vp(), Qt::LeftButton, {}, list->rowGeometry(0).badge.center().toPoint());
    EXPECT_EQ(view->rowMetric(), 0);
    EXPECT_EQ(list->model().listing(0).badge.text, "+25.00%");

    view->setTab(Tab::portfolio);
    view->setRowMetric(2);
    drain();
    // Bought at 5 and now at 10, the holding has gained (10 - 5) / 5 = 100%. The click moves on
    // from 2 to 3, which a holdings row can show.
    EXPECT_EQ(list->model().listing(0).badge.text, "+100.00%");
    QTest::mouseClick(vp(), Qt::LeftButton, {}, list->rowGeometry(0).badge.center().toPoint());
    EXPECT_EQ(view->rowMetric(), 3);
    // The choice is also written to the store's defaults, not just kept in the view.
    EXPECT_EQ(store->defaults().number("rowMetric"), 3);
}

TEST_F(ItemListTest, DraggingShowsTheLineAndMovesOnDrop) {
    fill(6);
    const QPoint from = list->rowGeometry(2).left.center().toPoint();
    send(vp(), QEvent::MouseButtonPress, from);
    send(vp(), QEvent::MouseMove, from + QPoint(0, 27));
    ASSERT_TRUE(view->listDrag());
    // An insertion index names the gap above the row of that number. S2 sits in row 2, so gap 3 is
    // its own place: dropping there changes nothing, and none of the gaps 0 to 6 shows a line.
    EXPECT_EQ(view->listDrag()->insertion, 3);
    for (int r = 0; r <= 6; ++r) EXPECT_FALSE(list->lineAt(r)) << r;
    // A drag clears the hover, and with it the buttons of the dragged row.
    EXPECT_EQ(view->hovered(), std::nullopt);
    EXPECT_TRUE(list->buttonsOf(2).isEmpty());

    // One more pixel tips the target: 27 still means gap 3, 28 means gap 4, between S3 and S4.
    send(vp(), QEvent::MouseMove, from + QPoint(0, 28));
    EXPECT_EQ(view->listDrag()->insertion, 4);
    EXPECT_TRUE(list->lineAt(4));
    savePanelShot(list.get(), "list-drag");

    // A refresh that lands now leaves the dragged order alone.
    store->togglePin(store->items()[5]);
    store->setQuote("S0", priced(30, 10));
    drain();
    // S5 is pinned in the store by now but keeps row 5 until the drop, while the new quote shows
    // through: (30 - 10) / 10 = +200.00%.
    EXPECT_EQ(list->model().item(5).symbol, "S5");
    EXPECT_EQ(list->model().listing(0).badge.text, "+200.00%");

    send(vp(), QEvent::MouseMove, from + QPoint(0, 84));
    // Gap 5 lies between S4 and S5 in the frozen order, giving S0, S1, S3, S4, S2, S5. The drop
    // then lets the pin take effect and S5 goes first.
    EXPECT_EQ(view->listDrag()->insertion, 5);
    send(vp(), QEvent::MouseButtonRelease, from + QPoint(0, 84), Qt::NoButton);
    drain();
    EXPECT_EQ(view->listDrag(), std::nullopt);
    EXPECT_EQ(order(*store), (QStringList{"S5", "S0", "S1", "S3", "S4", "S2"}));

    // Below the last row: the lower line; the last row itself cannot move down.
    const QPoint last = list->rowGeometry(5).left.center().toPoint();
    send(vp(), QEvent::MouseMove, last);
    send(vp(), QEvent::MouseButtonPress, last);
    send(vp(), QEvent::MouseMove, last + QPoint(0, 300));
    // However far the pointer goes below the list, the insertion stops at the row count, 6. For
    // the last row that is its own place, so no line appears and the order stays.
    EXPECT_EQ(view->listDrag()->insertion, 6);
    EXPECT_FALSE(list->lineAt(6));
    send(vp(), QEvent::MouseButtonRelease, last + QPoint(0, 300), Qt::NoButton);
    EXPECT_EQ(order(*store), (QStringList{"S5", "S0", "S1", "S3", "S4", "S2"}));
}

TEST_F(ItemListTest, TheRowMenuRemovesAfterClosingTheDetail) {
    fill(3);
    view->open("S1", "S1", false);
    ASSERT_EQ(view->openSymbol(), "S1");
    // Queued first, since sendEvent below blocks until the menu is closed. Both effects can
    // therefore be checked right after it, without a drain().
    chooseInMenu("Remove");
    QContextMenuEvent menu(QContextMenuEvent::Mouse, centre(1), vp()->mapToGlobal(centre(1)));
    QApplication::sendEvent(vp(), &menu);
    EXPECT_EQ(view->openSymbol(), std::nullopt);
    EXPECT_EQ(order(*store), (QStringList{"S0", "S2"}));

    QUrl opened;
    // Catches the link instead of handing it to the system. The lambda refers to a local variable,
    // so the opener has to be reset before the test ends.
    Links::setOpener([&](const QUrl& url) { opened = url; });
    chooseInMenu("Open in Stocks");
    QContextMenuEvent again(QContextMenuEvent::Mouse, centre(0), vp()->mapToGlobal(centre(0)));
    QApplication::sendEvent(vp(), &again);
    Links::setOpener({});
    EXPECT_TRUE(opened.toString().contains("S0")) << opened.toString().toStdString();
}

TEST_F(ItemListTest, OnlyRemoveIsDrawnAsDestructiveInTheRowMenu) {
    fill(1);
    // Must exist before the menu opens, because the menu is already gone when sendEvent returns.
    MenuProbe probe;
    QContextMenuEvent menu(QContextMenuEvent::Mouse, centre(0), vp()->mapToGlobal(centre(0)));
    QApplication::sendEvent(vp(), &menu);
    EXPECT_EQ(probe.entries.size(), 5);
    EXPECT_EQ(probe.destructive, QStringList{"Remove"});
}

TEST_F(ItemListTest, ADraggedHiddenHoldingHidesTheRowsBeneath) {
    add(held("A", 1), priced(10, 10));
    add(held("H", 2), priced(10, 10));
    // H was added second, so it has index 1 in the store, and row 1 in the portfolio tab.
    store->toggleHidden(store->items()[1]);
    view->setTab(Tab::portfolio);
    drain();
    ASSERT_EQ(list->model().item(1).symbol, "H");
    // Up by most of a row: over the first row.
    const QPoint from = list->rowGeometry(1).left.center().toPoint();
    send(vp(), QEvent::MouseButtonPress, from);
    send(vp(), QEvent::MouseMove, from - QPoint(0, Row::height - 10));
    ASSERT_TRUE(view->listDrag());
    // The dragged row is painted where it would be after moving by the pointer's distance, 10
    // pixels short of covering row 0. That area must be opaque, or the row beneath would show
    // through the hidden holding.
    EXPECT_TRUE(isOpaque(vp(), list->rowRect(1).translated(0, -(Row::height - 10))));
    savePanelShot(list.get(), "list-drag-hidden");
    // Releasing at the starting point puts the pointer back over the row's own place.
    send(vp(), QEvent::MouseButtonRelease, from, Qt::NoButton);
}

TEST_F(ItemListTest, AHiddenHoldingKeepsItsEyeButton) {
    add(held("H", 2), priced(10, 10));
    store->toggleHidden(store->items()[0]);
    view->setTab(Tab::portfolio);
    drain();
    // No mouse move comes first: unlike other rows, a hidden holding shows this one button without
    // hover, so there is a way to unhide it.
    ASSERT_EQ(list->buttonsOf(0).size(), 1);
    EXPECT_EQ(list->buttonsOf(0)[0].icon, "eye-slash");
    QTest::mouseClick(vp(), Qt::LeftButton, {}, list->rowGeometry(0).buttons[0].center().toPoint());
    EXPECT_FALSE(store->hidden().contains("H"));
}

TEST_F(ItemListTest, EnterPriceOpensTheEditorReturnSavesEscapeCancels) {
    add(fav("PRIV", "Private Holding"), std::nullopt);
    awaitTask(store->refresh());
    drain();
    ASSERT_EQ(list->model().listing(0).right, Row::Right::noQuote);
    // The link area in the row takes the place of the price when there is no quote.
    QTest::mouseClick(vp(), Qt::LeftButton, {}, list->rowGeometry(0).link.center().toPoint());
    EXPECT_EQ(view->manualEdit(), "PRIV");
    ASSERT_TRUE(list->editor());
    ManualPriceEditor* editor = list->editor();
    EXPECT_TRUE(editor->isVisible());
    // With an empty price field there is nothing to save, and without a stored manual price there
    // is nothing to remove.
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    EXPECT_FALSE(editor->removeButton()->isVisible());
    savePanelShot(editor, "manual-price-editor");

    // Escape cancels.
    QTest::keyClick(editor->priceField(), Qt::Key_Escape);
    // The editor appears at once when manualEdit is set but goes away only in a later event turn.
    // The pointer taken above must not be used after this, which is why the code below asks the
    // list for the editor again.
    drain();
    EXPECT_EQ(view->manualEdit(), std::nullopt);
    EXPECT_EQ(list->editor(), nullptr);

    // Return saves.
    view->setManualEdit(QStringLiteral("PRIV"));
    ASSERT_TRUE(list->editor());
    // A comma counts as the decimal separator, so this is stored as 12.5.
    QTest::keyClicks(list->editor()->priceField(), "12,5");
    EXPECT_TRUE(list->editor()->saveButton()->isEnabled());
    QTest::keyClick(list->editor()->priceField(), Qt::Key_Return);
    // Saving finishes asynchronously, and manualEdit is cleared once it has gone through.
    ASSERT_TRUE(spinUntil([&] { return !view->manualEdit(); }));
    EXPECT_EQ(store->manualQuotes().value("PRIV").price, 12.5);
    drain();
    EXPECT_EQ(list->editor(), nullptr);
    EXPECT_TRUE(list->model().listing(0).estimated);

    // The row's edit-price button opens it again, pre-filled; Remove drops it.
    QTest::mouseMove(vp(), centre(0));
    // The stored manual price makes editing it the first button of the hovered row.
    ASSERT_EQ(list->buttonsOf(0)[0].action, Row::Action::editPrice);
    QTest::mouseClick(vp(), Qt::LeftButton, {}, list->rowGeometry(0).buttons[0].center().toPoint());
    ASSERT_TRUE(list->editor());
    EXPECT_EQ(list->editor()->priceField()->text(), "12.50");
    EXPECT_TRUE(list->editor()->removeButton()->isVisible());
    QTest::mouseClick(list->editor()->removeButton(), Qt::LeftButton);
    drain();
    EXPECT_TRUE(store->manualQuotes().isEmpty());
    EXPECT_EQ(view->manualEdit(), std::nullopt);
}

TEST_F(ItemListTest, AReferenceWithoutAQuoteShowsTheRedLine) {
    add(fav("PRIV", "Private Holding"), std::nullopt);
    drain();
    view->setManualEdit(QStringLiteral("PRIV"));
    ManualPriceEditor* editor = list->editor();
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor->priceField(), "40");
    const int urth = editor->picker()->findText("MSCI World");
    ASSERT_GE(urth, 0);
    editor->picker()->setCurrentIndex(urth);
    // setCurrentIndex does not emit activated, which QComboBox keeps for choices made by the user,
    // so the test emits it to play that part.
    Q_EMIT editor->picker()->activated(urth);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    // No quote is available for the chosen reference, so the save fails after a while: nothing is
    // stored, and the editor stays open with its input.
    ASSERT_TRUE(spinUntil([&] { return editor->failureLine()->isVisible(); }));
    EXPECT_TRUE(store->manualQuotes().isEmpty());
    EXPECT_EQ(view->manualEdit(), "PRIV");
    savePanelShot(editor, "manual-price-editor-failed");

    // "Other value…" shows the search field and blocks Save until a hit is chosen.
    const int other = editor->picker()->findText(QString::fromUtf8("Other value…"));
    editor->picker()->setCurrentIndex(other);
    Q_EMIT editor->picker()->activated(other);
    EXPECT_FALSE(editor->failureLine()->isVisible());
    EXPECT_TRUE(editor->searchField()->isVisible());
    // The price 40 is still in its field, so it is the missing choice of a reference that blocks
    // Save.
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    // A search no source answered says so, within the editor's width.
    env.eodhd.failAll(502, kSearchFailures[0].body, kSearchFailures[0].type);
    QTest::keyClicks(editor->searchField(), "amazon");
    ASSERT_TRUE(spinUntil([&] { return editor->searchNotice()->isVisible(); }));
    QLabel* notice = editor->searchNotice();
    EXPECT_EQ(notice->text(), kSearchFailed);
    EXPECT_LE(notice->geometry().right(), editor->contentsRect().right());
    // A wrapped label needs heightForWidth() pixels at its width; with less, the last lines of the
    // notice would be cut off.
    EXPECT_GE(notice->height(), notice->heightForWidth(notice->width()));
    savePanelShot(editor, "manual-price-editor-search-failed");
    // Ends the failure set above so that the next search can be answered.
    env.eodhd.failAll(0, "");
    env.eodhd.search("SAP", {{"SAP.DE", "SAP SE", "EQUITY", "XETRA"}});
    // Selects the old text so that typing replaces it; otherwise the search would be for
    // "amazonSAP".
    QTest::keyClick(editor->searchField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor->searchField(), "SAP");
    ASSERT_TRUE(spinUntil([&] { return editor->resultButtons().size() == 1; }));
    EXPECT_FALSE(notice->isVisible());
    savePanelShot(editor, "manual-price-editor-search");
    QTest::mouseClick(editor->resultButtons()[0], Qt::LeftButton);
    drain();
    // Choosing the hit makes it the picker's current entry, which closes the search and satisfies
    // the condition for Save, as the price is still there.
    EXPECT_EQ(editor->picker()->currentText(), "SAP SE");
    EXPECT_FALSE(editor->searchField()->isVisible());
    EXPECT_TRUE(editor->saveButton()->isEnabled());
}

TEST_F(ItemListTest, EmptyListsSayWhatToDo) {
    savePanelShot(list.get(), "list-empty-favorites");
    view->setTab(Tab::portfolio);
    auto* hint = new QLabel("Import help");
    list->setEmptyExtra(hint);
    drain();
    EXPECT_TRUE(hint->isVisible());
    savePanelShot(list.get(), "list-empty-portfolio");
    add(held("H", 1), priced(1, 1));
    drain();
    // The extra widget is tied to the empty state: the first holding hides it, though the tab has
    // not changed.
    EXPECT_FALSE(hint->isVisible());
}

TEST_F(ItemListTest, ArrowKeysWalkTheRowsAndReturnOpensTheCurrentOne) {
    // Twelve rows are more than the 420-pixel window can hold, so the End key has to scroll.
    fill(12);
    list->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
    // The shown window may already have focus. Giving it up first makes setFocus produce a new
    // focus event, with Tab as its reason.
    list->clearFocus();
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list->hasFocus());
    // Tab starts at the first row; the keys stop at either end.
    EXPECT_EQ(list->currentIndex().row(), 0);
    QTest::keyClick(list.get(), Qt::Key_Up);
    EXPECT_EQ(list->currentIndex().row(), 0);
    QTest::keyClick(list.get(), Qt::Key_Down);
    QTest::keyClick(list.get(), Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), 2);
    // Tells a row reached by keys from one reached by a click; the click on row 9 below turns it
    // off, though both move the current row.
    EXPECT_TRUE(list->keyboardCurrent());
    savePanelShot(list.get(), u"list-keyboard-current"_s);

    QTest::keyClick(list.get(), Qt::Key_Return);
    EXPECT_EQ(view->openSymbol(), u"S2"_s);
    // Key_Enter is the keypad's key. It acts like Return, and a second press on the same row
    // closes the detail just as a second click does.
    QTest::keyClick(list.get(), Qt::Key_Enter);
    EXPECT_EQ(view->openSymbol(), std::nullopt);

    // The last row comes into view.
    QTest::keyClick(list.get(), Qt::Key_End);
    EXPECT_EQ(list->currentIndex().row(), 11);
    EXPECT_TRUE(vp()->rect().contains(list->rowRect(11)));
    QTest::keyClick(list.get(), Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), 11);

    // A click moves the current row too; the keys go on from there.
    QTest::mouseClick(vp(), Qt::LeftButton, {}, list->rowGeometry(9).left.center().toPoint());
    EXPECT_FALSE(list->keyboardCurrent());
    EXPECT_EQ(view->openSymbol(), u"S9"_s);
    // Up goes from the clicked row 9 to row 8, not from row 11 where the keys had stopped.
    QTest::keyClick(list.get(), Qt::Key_Up);
    QTest::keyClick(list.get(), Qt::Key_Return);
    EXPECT_EQ(view->openSymbol(), u"S8"_s);
}

TEST_F(ItemListTest, ScreenReadersHearEachRow) {
    fill(2);
    add(fav(u"NOPE"_s, u"Unlisted Startup"_s), std::nullopt);
    awaitTask(store->refresh());
    drain();
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list.get());
    ASSERT_NE(table, nullptr);
    QStringList names;
    // One child per row is expected, in row order and without header cells, or the comparison with
    // three names would fail.
    for (int i = 0; i < table->childCount(); ++i) names << table->child(i)->text(QAccessible::Name);
    EXPECT_EQ(names, (QStringList{list->model().index(0).data(Qt::AccessibleTextRole).toString(),
                                  list->model().index(1).data(Qt::AccessibleTextRole).toString(),
                                  u"Unlisted Startup, NOPE, No quote"_s}));
    // Comparing with the model alone would also pass if both texts were wrong, so the parts of the
    // first name are checked on their own.
    EXPECT_TRUE(names[0].startsWith(u"S0, "_s)) << names[0].toStdString();
    EXPECT_TRUE(names[0].contains(list->model().listing(0).value));
    EXPECT_TRUE(names[0].contains(list->model().listing(0).badge.text));
}

TEST_F(ItemListTest, ADropMovesTheRowThroughTheModel) {
    fill(4);
    QSignalSpy moved(&list->model(), &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(&list->model(), &QAbstractItemModel::modelReset);
    const QPoint from = list->rowGeometry(0).left.center().toPoint();
    send(vp(), QEvent::MouseButtonPress, from);
    // Two full row heights down from row 0 lands in gap 3, below S2, which gives S1, S2, S0, S3.
    send(vp(), QEvent::MouseMove, from + QPoint(0, 2 * Row::height));
    ASSERT_EQ(view->listDrag()->insertion, 3);
    send(vp(), QEvent::MouseButtonRelease, from + QPoint(0, 2 * Row::height), Qt::NoButton);
    drain();
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved[0][1].toInt(), 0);
    EXPECT_EQ(moved[0][4].toInt(), 3);
    // Still none after drain(): the drop reaches the view as a row move, and the store's change
    // does not rebuild the list afterwards.
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(order(*store), (QStringList{u"S1"_s, u"S2"_s, u"S0"_s, u"S3"_s}));
    EXPECT_EQ(list->indexAt(centre(2)).data(ItemListModel::SymbolRole).toString(), u"S0"_s);
}

TEST_F(ItemListTest, Pictures) {
    // Long names, more rows than fit, a pinned row, a row without a quote.
    QList<Item> items = store->items();
    const QString longName =
        QStringLiteral("Vodafone Group Public Limited Company Ordinary Shares of a very long name");
    for (int i = 0; i < 14; ++i)
        items.append(fav(QStringLiteral("L%1").arg(i), i % 3 == 0 ? longName : QStringLiteral("Listing %1").arg(i)));
    // The store starts empty, so this is L1, which moves to the top: L1, L0, L2, L3 and so on.
    items[1].pinned = true;
    store->setItems(items);
    // L4 stays without a quote. With a reference of 10.5, L0 at 10 is down and the others are up,
    // so both directions appear in the picture.
    for (int i = 0; i < 14; ++i)
        if (i != 4)
            store->setQuote(QStringLiteral("L%1").arg(i),
                            priced(10 + i, 10.5, u"USD"_s, {10, 11, 10.5, 11.5, 10.0 + i}));
    awaitTask(store->refresh());
    drain();
    for (bool dark : {false, true}) {
        Appearance_ look(dark);
        list->setFocus(Qt::TabFocusReason);
        // Home and Down set the current row to 1 in both rounds, while the pointer rests on row 3,
        // so the picture shows the two marks on different rows.
        QTest::keyClick(list.get(), Qt::Key_Home);
        QTest::keyClick(list.get(), Qt::Key_Down);
        QTest::mouseMove(vp(), centre(3));
        savePanelShot(list.get(), dark ? u"list-many-dark"_s : u"list-many-light"_s);
    }
    EXPECT_EQ(view->hovered(), list->model().item(3).symbol);
}
