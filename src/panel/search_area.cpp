#include "panel/search_area.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QVBoxLayout>

#include "panel/content_view.h"
#include "panel/core/search_model.h"
#include "panel/core/search_results_model.h"
#include "panel/result_view.h"
#include "text/translation.h"
#include "ui/flow_chips.h"
#include "store/store.h"
#include "ui/import_hint.h"
#include "ui/tones.h"

namespace {
// The small turning arc while a search runs.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent) : QWidget(parent) {
        setFixedSize(12, 12);
        timer_.setInterval(80);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 30) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent*) override { timer_.start(); }
    void hideEvent(QHideEvent*) override { timer_.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Tone::of(Tone::Kind::secondary, palette()), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(1.5, 1.5, 9, 9), -angle_ * 16, 270 * 16);
    }

private:
    QTimer timer_;
    int angle_ = 0;
};

// A favorite offered while adding to the portfolio: opens its position editor.
class SuggestionRow : public QWidget {
public:
    SuggestionRow(ContentView& view, const Item& item, QWidget* parent)
        : QWidget(parent), view_(view), item_(item), key_(QStringLiteral("c:") + item.symbol) {
        setObjectName(QStringLiteral("suggestion:") + item.symbol);
        setAttribute(Qt::WA_Hover);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(6, 6, 6, 6);
        row->setSpacing(6);
        auto* name = new ToneLabel(item.name, 13);
        name->setElided(true);
        row->addWidget(name, 1);
        row->addWidget(new ToneLabel(item.symbol, 11, QFont::Normal, Tone::Kind::secondary));
        row->addWidget(new ToneIcon(QStringLiteral("plus-circle"), 14, Tone::Kind::secondary));
        connect(&view_.state(), &ViewState::hoveredChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (view_.state().hovered() != key_) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(shape, Tone::primary(palette(), 0.06));
    }
    void enterEvent(QEnterEvent*) override { view_.state().setHovered(key_); }
    void leaveEvent(QEvent*) override { view_.state().setHovered(std::nullopt); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            view_.open(item_.symbol, item_.name, true);
    }

private:
    ContentView& view_;
    Item item_;
    QString key_;
};
}  // namespace

// ---- field -------------------------------------------------------------------

PromptEdit::PromptEdit(QWidget* parent) : QLineEdit(parent) {
    // QLineEdit would cut a long placeholder in the field's own size; this
    // one paints it itself.
    QPalette p = palette();
    p.setColor(QPalette::PlaceholderText, Qt::transparent);
    setPalette(p);
}

QRectF PromptEdit::promptRect() const {
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this) - textMargins();
    // QLineEdit keeps 2 px beside its text.
    return QRectF(contents).adjusted(2, 0, -2, 0);
}

QFont PromptEdit::promptFont() const {
    const qreal room = promptRect().width();
    QFont f = font();
    const int px = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
    for (int size = px; size >= promptFloorPx; --size) {
        f.setPixelSize(size);
        if (QFontMetricsF(f).horizontalAdvance(placeholderText()) <= room || size == promptFloorPx) break;
    }
    return f;
}

QString PromptEdit::shownPrompt() const {
    return QFontMetricsF(promptFont()).elidedText(placeholderText(), Qt::ElideRight, promptRect().width());
}

int PromptEdit::promptPx() const { return promptFont().pixelSize(); }

void PromptEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (!text().isEmpty() || placeholderText().isEmpty()) return;
    QPainter p(this);
    p.setFont(promptFont());
    // The tone the field's own palette hides.
    p.setPen((parentWidget() ? parentWidget() : this)->palette().color(QPalette::PlaceholderText));
    p.drawText(promptRect(), int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter)),
               shownPrompt());
}

SearchField::SearchField(ContentView& view, QWidget* parent) : QFrame(parent), view_(view) {
    setObjectName(QStringLiteral("searchField"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(6);
    row->addWidget(new ToneIcon(QStringLiteral("magnifier"), 13, Tone::Kind::secondary));
    edit_ = new PromptEdit(this);
    edit_->setFrame(false);
    edit_->setFont(Tone::font(13));
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette p = edit_->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    edit_->setPalette(p);
    edit_->installEventFilter(this);
    row->addWidget(edit_, 1);
    spinner_ = new Spinner(this);
    row->addWidget(spinner_);
    clear_ = new SymbolButton(QStringLiteral("clear-circle"), 13, Tone::Kind::secondary, t(QStringLiteral("Clear")), this);
    clear_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(clear_);

    ViewState& state = view_.state();
    connect(edit_, &QLineEdit::textChanged, &state, [&state](const QString& text) { state.setQuery(text); });
    connect(clear_, &QAbstractButton::clicked, &state, &ViewState::cancelSearch);
    connect(&state, &ViewState::queryChanged, this, &SearchField::update_);
    connect(&state, &ViewState::targetChanged, this, &SearchField::update_);
    connect(&state, &ViewState::searchFocusedChanged, this, [this] {
        if (view_.state().searchFocused()) {
            edit_->setFocus(Qt::ShortcutFocusReason);
        } else if (edit_->hasFocus()) {
            edit_->clearFocus();
        }
    });
    connect(&view_.store(), &Store::searchingChanged, this, &SearchField::update_);
    update_();
}

void SearchField::update_() {
    const ViewState& state = view_.state();
    if (edit_->text() != state.query()) edit_->setText(state.query());
    edit_->setPlaceholderText(SearchModel::placeholder(state.target()));
    spinner_->setVisible(view_.store().searching());
    clear_->setVisible(state.searchMode());
    clear_->setTip(t(QStringLiteral("Clear")));
    update();
}

bool SearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_) {
        if (event->type() == QEvent::FocusIn && !view_.state().searchFocused()) view_.state().setSearchFocused(true);
        if (event->type() == QEvent::FocusOut && view_.state().searchFocused()) view_.state().setSearchFocused(false);
        // Setting the text drops what could be undone, which would otherwise
        // grow with every search typed and deleted while the app runs.
        if (event->type() == QEvent::Hide) edit_->setText(edit_->text());
    }
    return QFrame::eventFilter(watched, event);
}

void SearchField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    p.fillPath(shape, Tone::primary(palette(), 0.08));
    if (view_.state().target() != SearchTarget::favorites) {
        p.setPen(QPen(Tone::accent(palette(), 0.7), 1));
        p.drawPath(shape);
    }
}

// ---- area ------------------------------------------------------------------------

SearchArea::SearchArea(ContentView& view, QWidget* parent) : QWidget(parent), view_(view) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    header_ = new QWidget(this);
    auto* head = new QHBoxLayout(header_);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(6);
    headerIcon_ = new ToneIcon(QStringLiteral("briefcase"), 14, Tone::Kind::accent);
    head->addWidget(headerIcon_);
    title_ = new ToneLabel(QString(), 13, QFont::DemiBold);
    title_->setElided(true);
    head->addWidget(title_, 1);
    done_ = new SymbolButton(QString(), 12, Tone::Kind::primary, QString(), header_);
    done_->setIcon(QIcon());
    done_->setFont(Tone::font(12));
    head->addWidget(done_);
    column->addWidget(header_);
    connect(done_, &QAbstractButton::clicked, &view_.state(), &ViewState::cancelSearch);

    scroll_ = new QScrollArea(this);
    // A click on a chip leaves the keyboard in the search field.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    suggestionsHost_ = new QWidget(content);
    auto* sh = new QVBoxLayout(suggestionsHost_);
    sh->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(suggestionsHost_);
    inner->addStretch(1);
    scroll_->setWidget(content);
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);

    resultsBox_ = new QWidget(this);
    auto* resultsColumn = new QVBoxLayout(resultsBox_);
    resultsColumn->setContentsMargins(0, 0, 0, 0);
    resultsColumn->setSpacing(0);
    auto* none = new ToneLabel(QString(), 13, QFont::Normal, Tone::Kind::secondary);
    none->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    none->setContentsMargins(0, 30, 0, 0);
    // A failure says more than "No results": it wraps within the panel.
    none->setWordWrap(true);
    noResults_ = none;
    resultsColumn->addWidget(noResults_);
    results_ = new SearchResultsModel(this);
    list_ = new ResultView(view_.state(), results_, resultsBox_);
    resultsColumn->addWidget(list_, 1);
    column->addWidget(resultsBox_, 1);
    connect(list_, &ResultView::opened, this, &SearchArea::open);
    connect(list_, &ResultView::buttonClicked, this, &SearchArea::act);

    ViewState& state = view_.state();
    Store& store = view_.store();
    for (auto signal : {&ViewState::targetChanged, &ViewState::queryChanged, &ViewState::barFilterChanged})
        connect(&state, signal, this, &SearchArea::refresh);
    connect(&store, &Store::resultsChanged, this, &SearchArea::refreshResults);
    connect(&store, &Store::searchingChanged, this, &SearchArea::refreshEmpty);
    for (auto signal : {&Store::itemsChanged, &Store::indicesChanged, &Store::activePortfolioChanged,
                        &Store::portfoliosChanged})
        connect(&store, signal, this, [this] {
            refreshButtons();
            if (view_.state().query().isEmpty()) rebuildSuggestions();
        });
    refresh();
}

void SearchArea::refresh() {
    const ViewState& state = view_.state();
    const SearchTarget target = state.target();
    header_->setVisible(target != SearchTarget::favorites);
    headerIcon_->setIcon(SearchModel::modeIcon(target), Tone::Kind::accent);
    title_->setText(SearchModel::modeTitle(view_.store(), target, state.barFilter()));
    done_->setText(t(QStringLiteral("Done")));
    done_->setTip(t(QStringLiteral("Done")));
    const bool empty = state.query().isEmpty();
    scroll_->setVisible(empty);
    resultsBox_->setVisible(!empty);
    if (empty)
        rebuildSuggestions();
    else
        refreshResults();
}

void SearchArea::refreshResults() {
    if (view_.state().query().isEmpty()) return;
    const SearchTarget target = view_.state().target();
    results_->setResults(SearchModel::filtered(view_.store().results(), target, view_.state().barFilter()), target,
                         SearchModel::onSymbols(view_.store(), target));
    refreshEmpty();
}

void SearchArea::refreshEmpty() {
    const Store& store = view_.store();
    const ViewState& state = view_.state();
    const bool failed =
        SearchModel::failedFor(store.searchFailed(), store.unsearchedTypes(), state.target(), state.barFilter());
    const QString text =
        SearchModel::emptyText(!state.query().isEmpty(), results_->rowCount(), store.searching(), failed);
    noResults_->setText(text);
    noResults_->setVisible(!text.isEmpty());
}

void SearchArea::refreshButtons() { results_->setOn(SearchModel::onSymbols(view_.store(), results_->target())); }

void SearchArea::act(int row) {
    // Acts on the state the button showed.
    const bool on = results_->index(row).data(SearchResultsModel::OnRole).toBool();
    SearchModel::act(view_.state(), results_->target(), results_->result(row), on);
    refreshButtons();
}

void SearchArea::open(int row) {
    const SearchResult& result = results_->result(row);
    view_.open(result.symbol, result.name, false);
}

QStringList SearchArea::rows() const {
    QStringList symbols;
    if (view_.state().query().isEmpty()) return symbols;
    for (int i = 0; i < results_->rowCount(); ++i) symbols << results_->result(i).symbol;
    return symbols;
}

QModelIndex SearchArea::row(const QString& symbol) const {
    if (view_.state().query().isEmpty()) return {};
    return results_->index(results_->indexOf(symbol));
}

SearchModel::AddButton SearchArea::addButton(const QString& symbol) const {
    const int r = results_->indexOf(symbol);
    return r < 0 ? SearchModel::AddButton{} : results_->button(r);
}

void SearchArea::rebuildSuggestions() {
    if (suggestions_) {
        suggestions_->hide();
        suggestions_->deleteLater();
    }
    chips_ = nullptr;
    suggestions_ = nullptr;
    const ViewState& state = view_.state();
    if (!state.query().isEmpty() || state.target() == SearchTarget::favorites) return;

    auto* box = new QWidget(suggestionsHost_);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    Store& store = view_.store();
    if (state.target() == SearchTarget::indexBar) {
        column->addWidget(new ToneLabel(t(QStringLiteral("Popular")), 11, QFont::DemiBold, Tone::Kind::secondary));
        QList<FlowChips::Item> rows;
        for (const CatalogEntry& e : SearchModel::popular(state.barFilter())) rows.append({e.symbol, e.name});
        chips_ = new FlowChips(
            rows,
            [&store](const FlowChips::Item& chip) {
                if (store.inBar(chip.first))
                    store.removeIndex(chip.first);
                else
                    store.addToBar(chip.first, chip.second);
            },
            [&store](const QString& symbol) { return store.inBar(symbol); }, box);
        column->addWidget(chips_);
        auto* hint = new ToneLabel(t(QStringLiteral("Or type above to search for anything else.")), 11, QFont::Normal,
                                   Tone::Kind::tertiary);
        hint->setWordWrap(true);
        column->addWidget(hint);
    } else {
        const QList<Item> favorites = SearchModel::suggestions(store);
        if (!favorites.isEmpty()) {
            column->addWidget(
                new ToneLabel(t(QStringLiteral("From your favorites")), 11, QFont::DemiBold, Tone::Kind::secondary));
            auto* rows = new QVBoxLayout;
            rows->setSpacing(0);
            for (const Item& item : favorites) rows->addWidget(new SuggestionRow(view_, item, box));
            column->addLayout(rows);
        }
        auto* hint = new ToneLabel(t(QStringLiteral("Type a name, symbol or ISIN above.")), 11, QFont::Normal,
                                   Tone::Kind::tertiary);
        hint->setWordWrap(true);
        column->addWidget(hint);
        column->addWidget(new ImportHint(box));
    }
    suggestionsHost_->layout()->addWidget(box);
    suggestions_ = box;
}

void SearchField::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) update_();
}

void SearchArea::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        results_->retranslate();
        refresh();
    }
}
