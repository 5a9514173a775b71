/*
 * Shows favorites or holdings as rows and turns pointer and keys into calls on ViewState, the
 * Store and the model. Hover, drag and the open price editor live in ViewState: handlers here set
 * them, and its signals bring the repaint or the popover. Painting and hit testing share
 * rowGeometry() and buttonsOf(), so what is drawn is what can be hit. A drag freezes the model at
 * its start and must end in drop() or thaw().
 */
#include "panel/item_list.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QFutureWatcher>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <cmath>

#include "panel/item_row_delegate.h"
#include "panel/manual_price_editor.h"
#include "platform/pool.h"
#include "text/translation.h"
#include "ui/action_menu.h"
#include "ui/links.h"
#include "ui/painted_list.h"
#include "sources/data_provider.h"
#include "sources/keychain.h"
#include "store/store.h"

namespace {
constexpr int kRow = Row::height;
// Vertical travel in pixels that turns a press into a drag; less than this still counts as a click
// on release.
constexpr int kDragStart = 4;
}  // namespace

ItemList::ItemList(ViewState& view, Store& store, QWidget* parent)
    : QListView(parent),
      view_(view),
      store_(store),
      model_(new ItemListModel(store, this)),
      delegate_(new ItemRowDelegate(*this)) {
    PaintedList::setUp(this);
    // A click makes its row current, so the arrow keys go on from there.
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAttribute(Qt::WA_Hover);
    setItemDelegate(delegate_);
    setModel(model_);
    verticalScrollBar()->setSingleStep(kRow / 2);
    fonts_ = StockRow::Fonts::make(font());

    connect(model_, &QAbstractItemModel::modelReset, this, &ItemList::layoutContent);
    connect(&view_, &ViewState::manualEditChanged, this, &ItemList::showEditor);
    connect(&view_, &ViewState::tabChanged, this, &ItemList::syncTab);
    connect(&view_, &ViewState::rowMetricChanged, this, [this] { model_->setMetric(view_.rowMetric()); });
    connect(&view_, &ViewState::listDragChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&view_, &ViewState::sideChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&view_, &ViewState::hoveredChanged, this, [this] {
        // Repaint the row that lost the key and the one that got it.
        if (shownHover_) updateRow(model_->indexOf(*shownHover_));
        shownHover_ = view_.hovered();
        // The number belonged to a button of the row hovered before.
        hoveredButton_ = -1;
        if (shownHover_) updateRow(model_->indexOf(*shownHover_));
    });
    // The connections above report later changes alone, so the present metric and tab are handed
    // over once here.
    model_->setMetric(view_.rowMetric());
    model_->setPortfolio(view_.tab() == Tab::portfolio);
    connect(&store_, &Store::dataProviderChanged, this, &ItemList::lookUpKey);
    spinner_.setInterval(60);
    connect(&spinner_, &QTimer::timeout, this, &ItemList::tick);
    lookUpKey();
    layoutContent();
}

ItemList::~ItemList() {
    // The editor is a child and is destroyed after this object's own members. Its dismissed signal
    // must not reach the handler by then.
    if (editor_) editor_->disconnect(this);
}

ManualPriceEditor* ItemList::editor() const { return editor_; }

void ItemList::lookUpKey() {
    // The keyring may take its time: the list asks it off the GUI thread.
    const QString account = Provider::rawValue(Provider::current());
    auto* watcher = new QFutureWatcher<bool>(this);
    // Connected before the future is set, so a lookup that ends at once is still noticed.
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher] {
        model_->setHasKey(watcher->result());
        watcher->deleteLater();
    });
    // On our own pool: Qt's shared one is kept small for painting, which
    // would wait behind a keyring that takes its time.
    watcher->setFuture(Pool::run([account] { return Keychain::get(account).has_value(); }));
}

void ItemList::syncTab() {
    // A drag in progress belongs to the list it started in.
    if (view_.listDrag()) {
        // The drag is cleared before the model thaws, so updates coming out of the thaw find no
        // drag in progress.
        view_.setListDrag(std::nullopt);
        model_->thaw();
    }
    model_->setPortfolio(view_.tab() == Tab::portfolio);
    scrollToTop();
    layoutContent();
    viewport()->update();
}

void ItemList::setEmptyExtra(QWidget* extra) {
    // The list owns the extra widget through its viewport and drops the previous one; null just
    // removes it.
    if (emptyExtra_) emptyExtra_->deleteLater();
    emptyExtra_ = extra;
    if (extra) extra->setParent(viewport());
    // A widget is hidden when it gets a new parent, so layoutContent() has to decide whether it
    // shows.
    layoutContent();
}

QRect ItemList::rowRect(int row) const {
    // Rows stand one under the other, so a place past the last row has a rectangle too.
    return QRect(0, row * kRow - verticalOffset(), viewport()->width(), kRow);
}

StockRow::Geometry ItemList::rowGeometry(int row) const {
    const QRect frame = rowRect(row);
    // The number of buttons comes from buttonsOf(), so the rectangles in the result match that
    // list index by index. click() and the tooltips rely on this.
    return StockRow::layout(QRectF(frame).adjusted(Row::padding, 0, -Row::padding, 0), model_->listing(row),
                            int(buttonsOf(row).size()), fonts_, layoutDirection());
}

QList<Row::Button> ItemList::buttonsOf(int row) const {
    // rowRect() accepts a place past the last row, but the model has no item there.
    if (row < 0 || row >= model_->rowCount()) return {};
    const Item& item = model_->item(row);
    // During a drag no row gets its hover buttons, even if the hover key still names it.
    if (!view_.listDrag() && view_.hovered() == item.symbol) return Row::actions(store_, item, model_->portfolio());
    // A hidden entry keeps its eye button without the pointer, so its state stays visible.
    if (model_->listing(row).hidden) return {Row::eyeButton(store_, item)};
    return {};
}

bool ItemList::lineAt(int row) const {
    const std::optional<DragState> drag = view_.listDrag();
    // Uses the same Row::moves() test as the release, so a line appears just where dropping would
    // reorder.
    return drag && drag->insertion == row && Row::moves(drag->start, row);
}

// Gives -1 where no row lies, since an invalid index has that row number.
int ItemList::rowAt(const QPoint& pos) const { return indexAt(pos).row(); }

std::pair<int, int> ItemList::rowsInView() const {
    const int count = model_->rowCount();
    if (count == 0) return {-1, -1};
    // The second value is -1 from rowAt() when the rows end above the bottom edge; the last row is
    // used then. Three rows in a tall viewport give 0 and 2.
    const int first = std::max(0, rowAt(QPoint(0, 0)));
    const int last = rowAt(QPoint(0, viewport()->height() - 1));
    return {first, last < 0 ? count - 1 : last};
}

void ItemList::updateRow(int row) {
    // Callers pass the result of indexOf() unchecked, which is negative for a symbol not in this
    // list.
    if (row < 0) return;
    // The insertion line pokes 2 points beyond the row.
    viewport()->update(rowRect(row).adjusted(0, -4, 0, 4));
}

void ItemList::layoutContent() {
    if (!emptyExtra_) return;
    // The extra belongs to the empty portfolio and stays hidden on the other tab.
    const bool show = model_->rowCount() == 0 && model_->portfolio();
    emptyExtra_->setVisible(show);
    if (show) {
        const QSize hint = emptyExtra_->sizeHint();
        // At least 280 wide, but 10 px free on both sides: a hint of 200 becomes 280 in a viewport
        // of 380 and 270 in one of 290.
        const int w = std::min(viewport()->width() - 20, std::max(hint.width(), 280));
        // The height here is a first place; paintEmpty() moves the widget below the text once that
        // is measured. heightForWidth() is -1 for a widget whose height does not depend on its
        // width, and the hint serves then.
        emptyExtra_->setGeometry((viewport()->width() - w) / 2, viewport()->height() / 2 + 50, w,
                                 emptyExtra_->heightForWidth(w) > 0 ? emptyExtra_->heightForWidth(w) : hint.height());
    }
}

void ItemList::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    layoutContent();
}

void ItemList::hover(int row) {
    // A row of -1 means the pointer is over none, and leave() then clears the key this list last
    // saw.
    if (row >= 0) {
        view_.setHovered(model_->item(row).symbol);
    } else if (shownHover_) {
        view_.leave(*shownHover_);
    }
}

// ---- painting ------------------------------------------------------------------

void ItemList::paintEvent(QPaintEvent* event) {
    if (model_->rowCount() == 0) {
        QPainter p(viewport());
        paintEmpty(p);
        return;
    }
    QListView::paintEvent(event);
    QPainter p(viewport());
    // Drawn after the rows, so the line and the lifted row lie on top of them.
    if (view_.listDrag()) paintDrag(p);
    // The timer follows what is in view: a paint with a loading row starts it, and one without
    // stops it, for example after that row has scrolled away.
    bool loading = false;
    const auto [first, last] = rowsInView();
    for (int r = first; r <= last && !loading; ++r) loading = model_->listing(r).right == Row::Right::loading;
    if (loading && !spinner_.isActive()) spinner_.start();
    if (!loading && spinner_.isActive()) spinner_.stop();
}

void ItemList::paintDrag(QPainter& p) {
    const DragState drag = *view_.listDrag();
    const int count = model_->rowCount();
    // The insertion line: above the row it lands before, or below the last.
    const int at = drag.insertion;
    if (lineAt(at)) {
        const QColor accent = palette().color(QPalette::Highlight);
        // For an insertion at count there is no row to stand above. bottom() is the last pixel
        // inside the row, so + 3 lies 2 px below its edge, matching the 2 px above a row.
        const qreal y = at < count ? rowRect(at).top() - 2 : rowRect(count - 1).bottom() + 3;
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(accent, 2));
        p.setBrush(Qt::NoBrush);
        // The ring at the leading end.
        const QRectF line =
            QStyle::visualRect(layoutDirection(), viewport()->rect(), QRect(8, int(y) - 1, viewport()->width() - 8, 2));
        // The ring reaches from 1 to 8, where the bar begins. In a right-to-left layout 380 wide
        // the bar covers 0 to 372 and the ring 372 to 379.
        const qreal ring = isRightToLeft() ? viewport()->width() - 4.5 : 4.5;
        p.drawEllipse(QPointF(ring, y), 3.5, 3.5);
        p.fillRect(QRectF(line.left(), y - 1, line.width(), 2), accent);
        p.restore();
    }
    // Found by symbol; if the entry is not in the model, the line is all that is drawn.
    const int r = model_->indexOf(drag.symbol);
    if (r < 0) return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The row is lifted from its own place by the pointer's travel, so it follows the pointer
    // without a jump.
    option.rect = rowRect(r).translated(0, int(std::lround(drag.offset)));
    delegate_->paintLifted(p, option, model_->index(r));
}

void ItemList::paintEmpty(QPainter& p) {
    const QColor dim = StockRow::secondary(palette());
    const QRect area = viewport()->rect();
    const bool holdings = model_->portfolio();
    const qreal dpr = devicePixelRatioF();
    const QPixmap icon = StockRow::icon(holdings ? QStringLiteral("briefcase") : QStringLiteral("star"), 30, dim, dpr);
    QFont f = font();
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(dim);
    const QString text = t(holdings ? QStringLiteral("No positions yet.\nUse + to add one.")
                                    : QStringLiteral("Search above and click ☆ to add favorites."));
    // The box fixes the width for wrapping; the height used below is the measured one.
    const QRect textBox(area.left() + 20, 0, area.width() - 40, 60);
    const QRect bounds = p.fontMetrics().boundingRect(textBox, Qt::AlignHCenter | Qt::TextWordWrap, text);
    const int extra = holdings && emptyExtra_ ? 10 + emptyExtra_->height() : 0;
    // Icon, gap, text and extra are centred as one block. With text 30 high and no extra the block
    // is 66 high, so it starts 33 above the centre and the text 36 below that start.
    const int total = 30 + 6 + bounds.height() + extra;
    const int top = area.center().y() - total / 2;
    p.drawPixmap(QPointF(area.center().x() - 15, top), icon);
    p.drawText(QRect(textBox.left(), top + 36, textBox.width(), bounds.height()), Qt::AlignHCenter | Qt::TextWordWrap, text);
    // Changes the height alone; the horizontal place comes from layoutContent().
    if (holdings && emptyExtra_) emptyExtra_->move(emptyExtra_->x(), top + 36 + bounds.height() + 10);
}

void ItemList::tick() {
    // A full turn takes 12.5 ticks of 60 ms, so 750 ms. fmod() keeps the value below 1.
    turn_ = std::fmod(turn_ + 0.08, 1.0);
    const auto [first, last] = rowsInView();
    // The test for r >= 0 ends the loop at once for an empty list, where both ends are -1. Just
    // the spinner areas are repainted, not whole rows.
    for (int r = first; r >= 0 && r <= last; ++r)
        if (model_->listing(r).right == Row::Right::loading)
            viewport()->update(rowGeometry(r).spinner.toAlignedRect().adjusted(-2, -2, 2, 2));
}

// ---- pointer -------------------------------------------------------------------

// The list handles its own presses: a drag here reorders rows and never
// selects, so the view's selection and drag handling stay out of it.
void ItemList::mousePressEvent(QMouseEvent* event) {
    keyed_ = false;
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    pressAt_ = event->position().toPoint();
    // Stays -1 for a press below the rows; the move and release handlers then start neither a drag
    // nor a click.
    pressRow_ = rowAt(*pressAt_);
    // The keyboard goes on from the row the pointer chose.
    if (pressRow_ >= 0) selectionModel()->setCurrentIndex(model_->index(pressRow_), QItemSelectionModel::NoUpdate);
}

// Qt sends this in place of the second press, and treating it as one lets the second release count
// as another click.
void ItemList::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void ItemList::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (pressAt_ && pressRow_ >= 0 && (event->buttons() & Qt::LeftButton)) {
        const double dy = pos.y() - pressAt_->y();
        // Once a drag runs the threshold no longer applies, so the row can be brought back close
        // to its start.
        if (view_.listDrag() || std::abs(dy) >= kDragStart) {
            // Frozen once, before the first drag state is set. pressRow_ is used again on later
            // moves, so the order must hold still meanwhile.
            if (!view_.listDrag()) model_->freeze();
            view_.setListDrag(DragState{model_->item(pressRow_).symbol, pressRow_, dy,
                                        Row::insertion(pressRow_, dy, model_->rowCount())});
        }
        return;
    }
    const int row = rowAt(pos);
    hover(row);
    if (row >= 0) {
        const StockRow::Geometry g = rowGeometry(row);
        int over = -1;
        for (qsizetype i = 0; i < g.buttons.size(); ++i)
            if (g.buttons[i].contains(pos)) over = int(i);
        // Repaints when the pointer crosses a button's edge, not on each move within it.
        if (over != hoveredButton_) {
            hoveredButton_ = over;
            updateRow(row);
        }
    }
}

void ItemList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    if (const std::optional<DragState> drag = view_.listDrag()) {
        const DragState done = *drag;
        // Cleared before the model changes, so a repaint or hover update caused by the drop no
        // longer sees a drag.
        view_.setListDrag(std::nullopt);
        // Both branches end the freeze from the start of the drag; a drop back in place must thaw
        // as well, or the list would stay frozen.
        if (Row::moves(done.start, done.insertion))
            model_->drop(done.symbol, done.insertion);
        else
            model_->thaw();
        viewport()->update();
    } else if (pressRow_ >= 0 && rowAt(pos) == pressRow_) {
        click(pressRow_, pos);
    }
    // Hover events are ignored while pressAt_ is set, so it is cleared before the hover key is
    // worked out anew for the row now under the pointer.
    pressAt_.reset();
    pressRow_ = -1;
    hover(rowAt(pos));
}

void ItemList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // A running drag keeps the current row in place, and combinations with modifiers are left
        // to the scroll area.
        if (view_.listDrag() || event->modifiers() != Qt::NoModifier) break;
        keyed_ = true;
        QListView::keyPressEvent(event);
        // Repainted even if the current row stayed the same, as with Up on the first row, because
        // keyed_ may just have changed.
        viewport()->update(visualRect(currentIndex()));
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (currentIndex().isValid() && !view_.listDrag()) {
            const Item item = model_->item(currentIndex().row());
            view_.open(item.symbol, item.name, false);
            event->accept();
            return;
        }
        break;
    default: break;
    }
    // Typing and the other keys keep what a scroll area does with them.
    QAbstractScrollArea::keyPressEvent(event);
}

void ItemList::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    // A press chooses the row itself, and focus coming back from a popup must not change it.
    if (reason == Qt::MouseFocusReason || reason == Qt::PopupFocusReason) return;
    if (!currentIndex().isValid() && model_->rowCount() > 0)
        selectionModel()->setCurrentIndex(model_->index(0), QItemSelectionModel::NoUpdate);
    // Reached with Tab: the current row shows where the keys start.
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) keyed_ = true;
}

void ItemList::leaveEvent(QEvent* event) {
    QListView::leaveEvent(event);
    // The pointer may leave the list in the middle of a drag; the release sorts out the hover key
    // afterwards.
    if (!view_.listDrag()) hover(-1);
}

void ItemList::click(int row, const QPoint& pos) {
    // A copy, since the actions below can change the Store and with it the model's own entry.
    const Item item = model_->item(row);
    const StockRow::Geometry g = rowGeometry(row);
    const QList<Row::Button> buttons = buttonsOf(row);
    // Buttons come first, then the badge or the link; a click elsewhere on the row opens the
    // detail.
    for (qsizetype i = 0; i < g.buttons.size() && i < buttons.size(); ++i)
        if (g.buttons[i].contains(pos)) {
            act(item, buttons[i].action);
            return;
        }
    const Row::Listing& listing = model_->listing(row);
    // The badge counts just on a row that shows a value. A click there moves to the next figure
    // for the rows, which is then saved as a preference.
    if (listing.right == Row::Right::value && g.badge.contains(pos)) {
        view_.setRowMetric(Row::nextMetric(view_.rowMetric(), model_->portfolio()));
        return;
    }
    // The link takes clicks 2 px beyond its text, which makes the small target easier to hit.
    if (listing.right == Row::Right::noQuote && g.link.adjusted(-2, -2, 2, 2).contains(pos)) {
        view_.setManualEdit(item.symbol);
        return;
    }
    view_.open(item.symbol, item.name, false);
}

void ItemList::act(const Item& item, Row::Action action) {
    switch (action) {
    case Row::Action::editPrice: view_.setManualEdit(item.symbol); break;
    case Row::Action::pin: store_.togglePin(item); break;
    case Row::Action::hide: store_.toggleHidden(item); break;
    case Row::Action::position: view_.open(item.symbol, item.name, true); break;
    }
}

void ItemList::removeItem(const Item& item) {
    // Closed first, so the side panel does not go on showing a listing that is being removed.
    if (view_.openSymbol() == item.symbol) view_.setSide(std::nullopt, false);
    store_.remove(item);
}

void ItemList::contextMenuEvent(QContextMenuEvent* event) {
    const int row = rowAt(event->pos());
    if (row < 0 || view_.listDrag()) return;
    // Copied because exec() runs an event loop in which the rows may change; the chosen action
    // must still concern the entry that was clicked.
    const Item item = model_->item(row);
    ActionMenu menu(this);
    for (const Row::MenuEntry& entry : Row::menu(item)) {
        if (entry.separatorBefore) menu.addSeparator();
        QAction* a = entry.destructive ? menu.addDestructive(entry.text) : menu.addAction(entry.text);
        connect(a, &QAction::triggered, this, [this, item, action = entry.action] { choose(item, action); });
    }
    menu.exec(event->globalPos());
}

void ItemList::choose(const Item& item, Row::MenuAction action) {
    switch (action) {
    case Row::MenuAction::details: view_.open(item.symbol, item.name, false); break;
    case Row::MenuAction::position: view_.open(item.symbol, item.name, true); break;
    case Row::MenuAction::pin: store_.togglePin(item); break;
    case Row::MenuAction::openInStocks: Links::openStocks(item.symbol); break;
    case Row::MenuAction::remove: removeItem(item); break;
    }
}

bool ItemList::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave: {
        const bool handled = QListView::viewportEvent(event);
        // The hover key names the row the view draws hovered, so its buttons
        // show on that row even when the pointer came without a move.
        if (!view_.listDrag() && !pressAt_) {
            const auto* hoverEvent = static_cast<QHoverEvent*>(event);
            hover(event->type() == QEvent::HoverLeave ? -1 : rowAt(hoverEvent->position().toPoint()));
        }
        return handled;
    }
    case QEvent::ToolTip: break;
    default: return QListView::viewportEvent(event);
    }
    auto* help = static_cast<QHelpEvent*>(event);
    const int row = rowAt(help->pos());
    QString tip;
    if (row >= 0) {
        const StockRow::Geometry g = rowGeometry(row);
        const Row::Listing& listing = model_->listing(row);
        const QList<Row::Button> buttons = buttonsOf(row);
        for (qsizetype i = 0; i < g.buttons.size() && i < buttons.size(); ++i)
            if (g.buttons[i].contains(help->pos())) tip = buttons[i].tip;
        // Later areas are asked only while no tip has been found, so a button's tip wins over the
        // texts of the row.
        if (tip.isEmpty() && g.badge.contains(help->pos())) tip = listing.badgeTip;
        if (tip.isEmpty() && g.noQuote.contains(help->pos())) tip = listing.noQuoteTip;
        if (tip.isEmpty() && g.subtitle.contains(help->pos())) tip = listing.subtitleTip;
    }
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, viewport());
    // Marks the event as handled, so the view does not ask the delegate for a tip of its own.
    return true;
}

// ---- the manual-price popover ------------------------------------------------------

void ItemList::showEditor() {
    const std::optional<QString> symbol = view_.manualEdit();
    // The editor for another listing is closed first. It is disconnected before that, because its
    // dismissed signal could otherwise clear editor_ after it points to the new one.
    if (editor_ && (!symbol || *symbol != editor_->form().item().symbol)) {
        editor_->disconnect(this);
        editor_->close();
        editor_ = nullptr;
    }
    // A repeated request for the same listing leaves the open editor, and what was typed in it,
    // alone.
    if (!symbol || editor_) return;
    const int row = model_->indexOf(*symbol);
    // The listing may be on the other tab or the list hidden; there is then no row to open beside.
    if (row < 0 || !isVisible()) return;
    // Bring the row into view, then open beside it.
    scrollTo(model_->index(row));
    const QString edited = *symbol;
    editor_ = new ManualPriceEditor(store_, view_, model_->item(row), this);
    // The editor deletes itself on closing, so editor_ must be cleared whenever it goes away.
    editor_->setAttribute(Qt::WA_DeleteOnClose);
    connect(editor_, &ManualPriceEditor::dismissed, this, [this, edited] {
        editor_ = nullptr;
        // Ends the request only if it still names this listing; a newer one must not be lost.
        if (view_.manualEdit() == edited) view_.setManualEdit(std::nullopt);
    });
    // Taken after scrollTo(), since the rectangle depends on the scroll offset.
    const QRect frame = rowRect(row);
    editor_->showAt(QRect(viewport()->mapToGlobal(frame.topLeft()), frame.size()));
}

void ItemList::changeEvent(QEvent* event) {
    QListView::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) model_->sync();
}
