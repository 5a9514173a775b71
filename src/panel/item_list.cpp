#include "panel/item_list.h"

#include <QEvent>
#include <QContextMenuEvent>
#include <QFutureWatcher>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

#include "panel/manual_price_editor.h"
#include "text/translation.h"
#include "ui/action_menu.h"
#include "ui/links.h"
#include "sources/data_provider.h"
#include "sources/keychain.h"
#include "store/store.h"

namespace {
constexpr int kRow = Row::height;
constexpr int kDragStart = 4;

QColor alpha(QColor c, qreal a) {
    c.setAlphaF(float(a));
    return c;
}
}  // namespace

ItemList::ItemList(ViewState& view, Store& store, QWidget* parent)
    : QAbstractScrollArea(parent), view_(view), store_(store), model_(new ItemListModel(store, this)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(kRow / 2);
    fonts_ = StockRow::Fonts::make(font());

    connect(model_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        for (int r = from.row(); r <= to.row(); ++r) updateRow(r);
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        layoutContent();
        viewport()->update();
    });
    connect(&view_, &ViewState::manualEditChanged, this, &ItemList::showEditor);
    connect(&view_, &ViewState::tabChanged, this, &ItemList::syncTab);
    connect(&view_, &ViewState::rowMetricChanged, this, [this] { model_->setMetric(view_.rowMetric()); });
    connect(&view_, &ViewState::listDragChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&view_, &ViewState::sideChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&view_, &ViewState::hoveredChanged, this, [this] {
        // Repaint the row that lost the key and the one that got it.
        if (shownHover_) updateRow(model_->indexOf(*shownHover_));
        shownHover_ = view_.hovered();
        hoveredButton_ = -1;
        if (shownHover_) updateRow(model_->indexOf(*shownHover_));
    });
    model_->setMetric(view_.rowMetric());
    model_->setPortfolio(view_.tab() == Tab::portfolio);
    connect(&store_, &Store::dataProviderChanged, this, &ItemList::lookUpKey);
    spinner_.setInterval(60);
    connect(&spinner_, &QTimer::timeout, this, &ItemList::tick);
    lookUpKey();
    layoutContent();
}

ItemList::~ItemList() {
    if (editor_) editor_->disconnect(this);
}

ManualPriceEditor* ItemList::editor() const { return editor_; }

void ItemList::lookUpKey() {
    // The keyring may take its time: the list asks it off the GUI thread.
    const QString account = Provider::rawValue(Provider::current());
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher] {
        model_->setHasKey(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run([account] { return Keychain::get(account).has_value(); }));
}

void ItemList::syncTab() {
    // A drag in progress belongs to the list it started in.
    if (view_.listDrag()) {
        view_.setListDrag(std::nullopt);
        model_->thaw();
    }
    model_->setPortfolio(view_.tab() == Tab::portfolio);
    verticalScrollBar()->setValue(0);
    layoutContent();
    viewport()->update();
}

void ItemList::setEmptyExtra(QWidget* extra) {
    if (emptyExtra_) emptyExtra_->deleteLater();
    emptyExtra_ = extra;
    if (extra) extra->setParent(viewport());
    layoutContent();
}

QRect ItemList::frameOf(int row) const {
    return QRect(0, row * kRow - verticalScrollBar()->value(), viewport()->width(), kRow);
}

QRect ItemList::rowRect(int row) const { return frameOf(row); }

StockRow::Geometry ItemList::rowGeometry(int row) const {
    const QRect frame = frameOf(row);
    return StockRow::layout(QRectF(frame).adjusted(Row::padding, 0, -Row::padding, 0), model_->listing(row),
                            int(buttonsOf(row).size()), fonts_, layoutDirection());
}

QList<Row::Button> ItemList::buttonsOf(int row) const {
    if (row < 0 || row >= model_->rowCount()) return {};
    const Item& item = model_->item(row);
    if (!view_.listDrag() && view_.hovered() == item.symbol) return Row::actions(store_, item, model_->portfolio());
    if (model_->listing(row).hidden) return {Row::eyeButton(store_, item)};
    return {};
}

bool ItemList::lineAt(int row) const {
    const std::optional<DragState> drag = view_.listDrag();
    return drag && drag->insertion == row && Row::moves(drag->start, row);
}

int ItemList::rowAt(const QPoint& pos) const {
    if (pos.y() < 0) return -1;
    const int row = (pos.y() + verticalScrollBar()->value()) / kRow;
    return row < model_->rowCount() ? row : -1;
}

void ItemList::updateRow(int row) {
    if (row < 0) return;
    // The insertion line pokes 2 points beyond the row.
    viewport()->update(frameOf(row).adjusted(0, -4, 0, 4));
}

void ItemList::layoutContent() {
    const int count = model_->rowCount();
    verticalScrollBar()->setRange(0, std::max(0, count * kRow - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    if (emptyExtra_) {
        const bool show = count == 0 && model_->portfolio();
        emptyExtra_->setVisible(show);
        if (show) {
            const QSize hint = emptyExtra_->sizeHint();
            const int w = std::min(viewport()->width() - 20, std::max(hint.width(), 280));
            emptyExtra_->setGeometry((viewport()->width() - w) / 2, viewport()->height() / 2 + 50, w,
                                     emptyExtra_->heightForWidth(w) > 0 ? emptyExtra_->heightForWidth(w) : hint.height());
        }
    }
}

void ItemList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    layoutContent();
}

void ItemList::scrollContentsBy(int, int) { viewport()->update(); }

void ItemList::hover(int row) {
    if (row >= 0) {
        view_.setHovered(model_->item(row).symbol);
    } else if (shownHover_) {
        view_.leave(*shownHover_);
    }
}

// ---- painting ------------------------------------------------------------------

void ItemList::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    p.setClipRegion(event->region());
    const int count = model_->rowCount();
    if (count == 0) {
        paintEmpty(p);
        return;
    }
    const int first = std::max(0, rowAt(event->rect().topLeft() - QPoint(0, 4)));
    const int scroll = verticalScrollBar()->value();
    const int last = std::min(count - 1, (event->rect().bottom() + 4 + scroll) / kRow);
    bool loading = false;
    const std::optional<DragState> drag = view_.listDrag();
    for (int r = first; r <= last; ++r) {
        if (drag && model_->item(r).symbol == drag->symbol) continue;
        paintRow(p, r, frameOf(r), false);
        loading = loading || model_->listing(r).right == Row::Right::loading;
    }

    // The insertion line: above the row it lands before, or below the last.
    if (drag) {
        const QColor accent = palette().color(QPalette::Highlight);
        const int at = drag->insertion;
        if (lineAt(at)) {
            const qreal y = at < count ? frameOf(at).top() - 2 : frameOf(count - 1).bottom() + 3;
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(accent, 2));
            p.setBrush(Qt::NoBrush);
            // The ring at the leading end.
            const QRectF line = QStyle::visualRect(layoutDirection(), viewport()->rect(),
                                                   QRect(8, int(y) - 1, viewport()->width() - 8, 2));
            const qreal ring = isRightToLeft() ? viewport()->width() - 4.5 : 4.5;
            p.drawEllipse(QPointF(ring, y), 3.5, 3.5);
            p.fillRect(QRectF(line.left(), y - 1, line.width(), 2), accent);
        }
        const int r = model_->indexOf(drag->symbol);
        if (r >= 0) {
            p.setClipping(false);
            paintRow(p, r, frameOf(r).translated(0, int(std::lround(drag->offset))), true);
        }
    }
    if (loading && !spinner_.isActive()) spinner_.start();
    if (!loading && spinner_.isActive()) spinner_.stop();
}

void ItemList::paintRow(QPainter& p, int row, const QRect& frame, bool dragged) {
    const Row::Listing& listing = model_->listing(row);
    const QPalette& pal = palette();
    const QColor text = pal.color(QPalette::WindowText);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QRectF box = frame;
    if (dragged) {
        // Lifted above its neighbours: a little larger, with a soft shadow.
        const QPointF c = box.center();
        p.translate(c);
        p.scale(1.02, 1.02);
        p.translate(-c);
        for (int i = 4; i >= 1; --i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 18));
            p.drawRoundedRect(box.translated(0, 3).adjusted(-i, -i + 2, i, i), 6 + i, 6 + i);
        }
        // Opaque, also for a hidden holding: the rows beneath never show through.
        p.setBrush(pal.color(QPalette::Window));
        p.drawRoundedRect(box, 6, 6);
    }
    if (listing.hidden) p.setOpacity(0.4);
    const bool open = view_.openSymbol() == listing.symbol;
    const bool hovered = !view_.listDrag() && view_.hovered() == listing.symbol;
    std::optional<QColor> fill;
    if (dragged)
        fill = alpha(text, 0.14);
    else if (open)
        fill = alpha(pal.color(QPalette::Highlight), 0.25);
    else if (hovered)
        fill = alpha(text, 0.06);
    if (fill) {
        p.setPen(Qt::NoPen);
        p.setBrush(*fill);
        p.drawRoundedRect(box, 6, 6);
    }
    if (!dragged) p.fillRect(QRectF(box.left(), box.bottom(), box.width(), 1), alpha(text, 0.1));

    StockRow::Look look{pal, hovered ? hoveredButton_ : -1, turn_, layoutDirection()};
    StockRow::paint(p, box.adjusted(Row::padding, 0, -Row::padding, 0), listing, buttonsOf(row), fonts_, look);
    p.restore();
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
    const QRect textBox(area.left() + 20, 0, area.width() - 40, 60);
    const QRect bounds = p.fontMetrics().boundingRect(textBox, Qt::AlignHCenter | Qt::TextWordWrap, text);
    const int extra = holdings && emptyExtra_ ? 10 + emptyExtra_->height() : 0;
    const int total = 30 + 6 + bounds.height() + extra;
    const int top = area.center().y() - total / 2;
    p.drawPixmap(QPointF(area.center().x() - 15, top), icon);
    p.drawText(QRect(textBox.left(), top + 36, textBox.width(), bounds.height()), Qt::AlignHCenter | Qt::TextWordWrap, text);
    if (holdings && emptyExtra_) emptyExtra_->move(emptyExtra_->x(), top + 36 + bounds.height() + 10);
}

void ItemList::tick() {
    turn_ = std::fmod(turn_ + 0.08, 1.0);
    const int scroll = verticalScrollBar()->value();
    const int first = scroll / kRow;
    const int last = std::min(model_->rowCount() - 1, (scroll + viewport()->height()) / kRow);
    for (int r = first; r <= last; ++r)
        if (model_->listing(r).right == Row::Right::loading) viewport()->update(rowGeometry(r).spinner.toAlignedRect().adjusted(-2, -2, 2, 2));
}

// ---- pointer -------------------------------------------------------------------

void ItemList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    pressAt_ = event->position().toPoint();
    pressRow_ = rowAt(*pressAt_);
}

void ItemList::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (pressAt_ && pressRow_ >= 0 && (event->buttons() & Qt::LeftButton)) {
        const double dy = pos.y() - pressAt_->y();
        if (view_.listDrag() || std::abs(dy) >= kDragStart) {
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
        view_.setListDrag(std::nullopt);
        if (Row::moves(done.start, done.insertion))
            model_->drop(done.symbol, done.insertion);
        else
            model_->thaw();
        viewport()->update();
    } else if (pressRow_ >= 0 && rowAt(pos) == pressRow_) {
        click(pressRow_, pos);
    }
    pressAt_.reset();
    pressRow_ = -1;
    hover(rowAt(pos));
}

void ItemList::leaveEvent(QEvent* event) {
    QAbstractScrollArea::leaveEvent(event);
    if (!view_.listDrag()) hover(-1);
}

void ItemList::click(int row, const QPoint& pos) {
    const Item item = model_->item(row);
    const StockRow::Geometry g = rowGeometry(row);
    const QList<Row::Button> buttons = buttonsOf(row);
    for (qsizetype i = 0; i < g.buttons.size() && i < buttons.size(); ++i)
        if (g.buttons[i].contains(pos)) {
            act(item, buttons[i].action);
            return;
        }
    const Row::Listing& listing = model_->listing(row);
    if (listing.right == Row::Right::value && g.badge.contains(pos)) {
        view_.setRowMetric(Row::nextMetric(view_.rowMetric(), model_->portfolio()));
        return;
    }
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
    if (view_.openSymbol() == item.symbol) view_.setSide(std::nullopt, false);
    store_.remove(item);
}

void ItemList::contextMenuEvent(QContextMenuEvent* event) {
    const int row = rowAt(event->pos());
    if (row < 0 || view_.listDrag()) return;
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
    if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const int row = rowAt(help->pos());
    QString tip;
    if (row >= 0) {
        const StockRow::Geometry g = rowGeometry(row);
        const Row::Listing& listing = model_->listing(row);
        const QList<Row::Button> buttons = buttonsOf(row);
        for (qsizetype i = 0; i < g.buttons.size() && i < buttons.size(); ++i)
            if (g.buttons[i].contains(help->pos())) tip = buttons[i].tip;
        if (tip.isEmpty() && g.badge.contains(help->pos())) tip = listing.badgeTip;
        if (tip.isEmpty() && g.noQuote.contains(help->pos())) tip = listing.noQuoteTip;
        if (tip.isEmpty() && g.subtitle.contains(help->pos())) tip = listing.subtitleTip;
    }
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, viewport());
    return true;
}

// ---- the manual-price popover ------------------------------------------------------

void ItemList::showEditor() {
    const std::optional<QString> symbol = view_.manualEdit();
    if (editor_ && (!symbol || *symbol != editor_->form().item().symbol)) {
        editor_->disconnect(this);
        editor_->close();
        editor_ = nullptr;
    }
    if (!symbol || editor_) return;
    const int row = model_->indexOf(*symbol);
    if (row < 0 || !isVisible()) return;
    // Bring the row into view, then open beside it.
    const int top = row * kRow;
    if (top < verticalScrollBar()->value()) verticalScrollBar()->setValue(top);
    if (top + kRow > verticalScrollBar()->value() + viewport()->height())
        verticalScrollBar()->setValue(top + kRow - viewport()->height());
    const QString edited = *symbol;
    editor_ = new ManualPriceEditor(store_, view_, model_->item(row), this);
    editor_->setAttribute(Qt::WA_DeleteOnClose);
    connect(editor_, &ManualPriceEditor::dismissed, this, [this, edited] {
        editor_ = nullptr;
        if (view_.manualEdit() == edited) view_.setManualEdit(std::nullopt);
    });
    const QRect frame = frameOf(row);
    editor_->showAt(QRect(viewport()->mapToGlobal(frame.topLeft()), frame.size()));
}

void ItemList::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) model_->sync();
}
