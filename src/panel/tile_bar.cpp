#include "panel/tile_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "panel/content_view.h"
#include "panel/core/tiles.h"
#include "panel/core/tile_list_model.h"
#include "panel/insert_line.h"
#include "panel/tile_view.h"
#include "text/translation.h"
#include "store/store.h"
#include "ui/action_menu.h"
#include "ui/icons.h"
#include "ui/tones.h"

namespace {
constexpr int kTileHeight = TileDelegate::tileHeight;

// The header's chevron: down while the bar shows, up while it is hidden.
class Chevron : public QAbstractButton {
public:
    explicit Chevron(QWidget* parent) : QAbstractButton(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(16);
    }
    void setPointingUp(bool up) {
        up_ = up;
        update();
    }
    QSize sizeHint() const override { return {100, 16}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QPixmap pm = Icons::pixmap(QStringLiteral("chevron-down"), QSize(10, 10), Tone::of(Tone::Kind::secondary, palette()),
                                   devicePixelRatioF());
        p.translate(width() / 2.0, height() / 2.0);
        if (up_) p.rotate(180);
        p.drawPixmap(QPointF(-5, -5), pm);
    }

private:
    bool up_ = false;
};

// A horizontal strip without scroll bars: the wheel scrolls it sideways.
class SideScroll : public QScrollArea {
public:
    explicit SideScroll(QWidget* parent) : QScrollArea(parent) {}

protected:
    void wheelEvent(QWheelEvent* e) override {
        const QPoint d = e->angleDelta();
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() - (d.x() != 0 ? d.x() : d.y()) / 2);
        e->accept();
    }
};

// The plus at the end of the tiles.
class AddTile : public QAbstractButton {
public:
    explicit AddTile(QWidget* parent) : QAbstractButton(parent) { setFixedSize(40, kTileHeight); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        p.fillPath(shape, Tone::primary(palette(), isDown() ? 0.14 : underMouse() ? 0.1 : 0.06));
        p.drawPixmap(QPoint((width() - 14) / 2, (height() - 14) / 2),
                     Icons::pixmap(QStringLiteral("plus"), QSize(14, 14), Tone::of(Tone::Kind::secondary, palette()),
                                   devicePixelRatioF()));
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
};
}  // namespace

// ---- chip ----------------------------------------------------------------------

KindChip::KindChip(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setFont(Tone::font(10, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KindChip::setSelected(bool on) {
    selected_ = on;
    update();
}

QSize KindChip::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 16, fm.height() + 6};
}

void KindChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());  // also when drawn into an image
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    const QRectF r(rect());
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(capsule, selected_ ? Tone::accent(palette(), 0.85) : Tone::primary(palette(), 0.07));
    p.setPen(selected_ ? QColor(Qt::white) : Tone::of(Tone::Kind::secondary, palette()));
    p.drawText(r, Qt::AlignCenter, text());
}

// ---- bar ------------------------------------------------------------------------

TileBar::TileBar(ContentView& view, QWidget* parent) : QWidget(parent), view_(view) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    chevron_ = new Chevron(this);
    chevron_->setObjectName(QStringLiteral("indicesChevron"));
    column->addWidget(chevron_);

    bar_ = new QWidget(this);
    auto* barColumn = new QVBoxLayout(bar_);
    barColumn->setContentsMargins(0, 0, 0, 0);
    barColumn->setSpacing(6);
    chipRow_ = new QWidget(bar_);
    chipLayout_ = new QHBoxLayout(chipRow_);
    chipLayout_->setContentsMargins(0, 0, 0, 0);
    chipLayout_->setSpacing(4);
    barColumn->addWidget(chipRow_);

    scroll_ = new SideScroll(bar_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setFixedHeight(kTileHeight + 4);
    // A click on the strip leaves the keyboard where it was.
    scroll_->setFocusPolicy(Qt::NoFocus);
    tileRow_ = new QWidget;
    auto* tileLayout = new QHBoxLayout(tileRow_);
    tileLayout->setContentsMargins(3, 2, 3, 2);
    tileLayout->setSpacing(0);
    model_ = new TileListModel(view_.store(), this);
    model_->setFilter(view_.state().barFilter());
    tiles_ = new TileView(view_.state(), model_, tileRow_);
    tileLayout->addWidget(tiles_);
    addTile_ = new AddTile(tileRow_);
    tileLayout->addWidget(addTile_);
    tileLayout->addStretch(1);
    marker_ = new InsertLine(false, tileRow_);
    marker_->resize(7, kTileHeight);
    marker_->hide();
    scroll_->setWidget(tileRow_);
    scroll_->viewport()->setAutoFillBackground(false);
    tileRow_->setAutoFillBackground(false);
    barColumn->addWidget(scroll_);
    column->addWidget(bar_);

    ViewState& state = view_.state();
    Store& store = view_.store();
    connect(chevron_, &QAbstractButton::clicked, &state, [&state] { state.setShowIndices(!state.showIndices()); });
    connect(addTile_, &QAbstractButton::clicked, &state, [&state] { state.startSearch(SearchTarget::indexBar); });
    connect(&state, &ViewState::showIndicesChanged, this, &TileBar::updateHeader);
    connect(&state, &ViewState::barFilterChanged, this, [this] {
        model_->setFilter(view_.state().barFilter());
        rebuild();
    });
    connect(&store, &Store::indicesChanged, this, &TileBar::rebuild);
    connect(&state, &ViewState::tileDragChanged, this, &TileBar::placeMarker);
    connect(tiles_, &TileView::menuRequested, this, &TileBar::showMenu);
    // The keyboard's tile stays in sight.
    connect(tiles_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (!current.isValid()) return;
        const QRect r = tiles_->tileRect(current).translated(tiles_->viewport()->mapTo(tileRow_, QPoint()));
        scroll_->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 3, 0);
    });
    rebuild();
    updateHeader();
}

void TileBar::updateHeader() {
    const bool shown = view_.state().showIndices();
    static_cast<Chevron*>(chevron_)->setPointingUp(!shown);
    const QString tip = shown ? t(QStringLiteral("Hide indices")) : t(QStringLiteral("Show indices"));
    chevron_->setToolTip(tip);
    chevron_->setAccessibleName(tip);
    bar_->setVisible(shown);
}

QList<KindChip*> TileBar::chips() const { return chipRow_->findChildren<KindChip*>(QString(), Qt::FindDirectChildrenOnly); }

void TileBar::rebuildChips() {
    while (QLayoutItem* item = chipLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Later: the chip's own click may be what rebuilds the row.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    const QList<BarKind> kinds = Tiles::presentKinds(view_.store().indices());
    chipRow_->setVisible(Tiles::showChips(kinds));
    if (!Tiles::showChips(kinds)) return;
    ViewState& state = view_.state();
    auto* all = new KindChip(t(QStringLiteral("All")), chipRow_);
    all->setSelected(!state.barFilter());
    connect(all, &QAbstractButton::clicked, &state, [&state] { state.setBarFilter(std::nullopt); });
    chipLayout_->addWidget(all);
    for (BarKind k : kinds) {
        auto* chip = new KindChip(BarKinds::title(k), chipRow_);
        chip->setSelected(state.barFilter() == k);
        connect(chip, &QAbstractButton::clicked, &state, [&state, k] { state.setBarFilter(k); });
        chipLayout_->addWidget(chip);
    }
    chipLayout_->addStretch(1);
}

void TileBar::rebuild() {
    rebuildChips();
    addTile_->setToolTip(t(QStringLiteral("Add an index or value to the bar")));
    addTile_->setAccessibleName(addTile_->toolTip());
}

const QList<Item>& TileBar::shown() const { return model_->items(); }

QModelIndex TileBar::tile(const QString& symbol) const { return model_->index(model_->indexOf(symbol)); }

void TileBar::placeMarker() {
    const auto drag = view_.state().tileDrag();
    const int count = model_->rowCount();
    // Before a tile is left of it, or right of it in a right-to-left bar.
    const bool rtl = isRightToLeft();
    const auto before = [](const QRect& g) { return g.left() - 5 - 4; };
    const auto after = [](const QRect& g) { return g.right() + 5 - 2; };
    for (int i = 0; i < count; ++i) {
        const bool leading = Tiles::leadingMarker(drag, i);
        if (!leading && !Tiles::trailingMarker(drag, i, count)) continue;
        const QRect g = tiles_->tileRect(model_->index(i)).translated(tiles_->viewport()->mapTo(tileRow_, QPoint()));
        marker_->move(leading != rtl ? before(g) : after(g), g.top());
        marker_->show();
        marker_->raise();
        return;
    }
    marker_->hide();
}

QStringList TileBar::menuEntries() const {
    return {t(QStringLiteral("Details")), t(QStringLiteral("Remove from bar")), QString(),
            t(QStringLiteral("Restore default indices"))};
}

void TileBar::runMenuEntry(const QString& symbol, int n) {
    const int row = model_->indexOf(symbol);
    if (row < 0) return;
    const Item item = model_->items()[row];
    switch (n) {
    case 0: view_.open(item.symbol, item.name, false); break;
    case 1: view_.store().removeIndex(item.symbol); break;
    case 3: view_.store().resetIndices(); break;
    default: break;
    }
}

void TileBar::showMenu(const QModelIndex& index, const QPoint& globalPos) {
    const QString symbol = index.data(TileListModel::SymbolRole).toString();
    ActionMenu menu(this);
    const QStringList entries = menuEntries();
    for (int n = 0; n < entries.size(); ++n) {
        if (entries[n].isEmpty()) {
            menu.addSeparator();
            continue;
        }
        // "Remove from bar" deletes.
        QAction* a = n == 1 ? menu.addDestructive(entries[n]) : menu.addAction(entries[n]);
        a->setData(n);
    }
    if (QAction* chosen = menu.exec(globalPos)) runMenuEntry(symbol, chosen->data().toInt());
}

void TileBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        model_->retranslate();
        rebuild();
        updateHeader();
    }
}
