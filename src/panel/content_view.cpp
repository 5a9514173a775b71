#include "panel/content_view.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "panel/banners.h"
#include "panel/onboarding.h"
#include "panel/search_area.h"
#include "panel/page_factories.h"
#include "panel/tab_picker.h"
#include "panel/tile_bar.h"
#include "panel/toolbar.h"
#include "text/translation.h"
#include "store/store.h"
#include "ui/import_hint.h"
#include "ui/layouts.h"
#include "ui/tones.h"

namespace {
// The side panel with nothing chosen.
class SidePlaceholder : public QWidget {
public:
    explicit SidePlaceholder(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("sidePlaceholder"));
        auto* column = new QVBoxLayout(this);
        column->setSpacing(8);
        column->addStretch(1);
        auto* icon = new ToneIcon(QStringLiteral("chart-axes"), 34, Tone::Kind::tertiary);
        column->addWidget(icon, 0, Qt::AlignHCenter);
        text_ = new ToneLabel(QString(), 13, QFont::Normal, Tone::Kind::secondary);
        text_->setAlignment(Qt::AlignCenter);
        column->addWidget(text_, 0, Qt::AlignHCenter);
        column->addStretch(1);
        relabel();
    }

protected:
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::LanguageChange) relabel();
    }

private:
    void relabel() { text_->setText(t(QStringLiteral("Select a value on the left."))); }
    ToneLabel* text_;
};

std::optional<QRectF> screenFrameOf(const QWidget* w) {
    QScreen* screen = w->window() ? w->window()->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty()) screen = QGuiApplication::screens().first();
    if (!screen) return std::nullopt;
    return QRectF(screen->availableGeometry());
}
}  // namespace

ContentView::ContentView(Store& store, QWidget* parent) : QWidget(parent), store_(store), state_(store) {
    setObjectName(QStringLiteral("contentView"));
    state_.setScreenFrame([this] { return screenFrameOf(this); });
    setResizer({});

    root_ = new QHBoxLayout(this);
    auto* root = root_;
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    sideHost_ = new QWidget(this);
    sideHost_->setObjectName(QStringLiteral("sidePanel"));
    auto* sideLayout = new QVBoxLayout(sideHost_);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    root->addWidget(sideHost_, 1);
    divider_ = new HairLine(Qt::Vertical, this);
    root->addWidget(divider_);

    mainColumn_ = new QWidget(this);
    mainColumn_->setObjectName(QStringLiteral("mainColumn"));
    mainColumn_->setFixedWidth(PanelSize::mainWidth);
    auto* column = new QVBoxLayout(mainColumn_);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    column->addWidget(buildHeader());
    body_ = new QStackedWidget(mainColumn_);
    searchArea_ = new SearchArea(*this, body_);
    body_->addWidget(buildTabContent());
    body_->addWidget(searchArea_);
    column->addWidget(body_, 1);
    column->addWidget(new HairLine(Qt::Horizontal, mainColumn_));
    tileBar_ = new TileBar(*this, mainColumn_);
    column->addWidget(tileBar_);
    toolbar_ = new PanelToolbar(*this, mainColumn_);
    column->addWidget(toolbar_);
    root->addWidget(mainColumn_);

    banners_ = new PanelBanners(*this, this);
    connect(banners_, &PanelBanners::changed, this, &ContentView::placeBanners);

    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, &state_, &ViewState::focusSearch);
    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancel->setContext(Qt::WindowShortcut);
    connect(cancel, &QShortcut::activated, this, &ContentView::escape);

    connect(&state_, &ViewState::fullWindowChanged, this, &ContentView::updateMode);
    connect(&state_, &ViewState::sideChanged, this, &ContentView::updateMode);
    connect(&state_, &ViewState::queryChanged, this, &ContentView::updateSearchMode);
    connect(&state_, &ViewState::targetChanged, this, &ContentView::updateSearchMode);
    connect(&state_, &ViewState::tabChanged, this, &ContentView::updateTab);
    updateMode();
    updateSearchMode();
    updateTab();
    keepSideLeft();
    resize(PanelSize::compact);
}

void ContentView::keepSideLeft() {
    // The panel hangs from its top-right corner under the tray icon: the main
    // column stays there and the side panel opens to its left, in either
    // direction; everything inside them is mirrored right to left.
    root_->setDirection(isRightToLeft() ? QBoxLayout::RightToLeft : QBoxLayout::LeftToRight);
}

ContentView::~ContentView() {
    // The pieces refer to the state while they go: they go first.
    const QList<QWidget*> children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) delete child;
}

void ContentView::setResizer(ViewState::Resizer resize) {
    if (resize) {
        state_.setResizer(std::move(resize));
        return;
    }
    state_.setResizer([this](QSize size) { window()->resize(size); });
}

QWidget* ContentView::buildHeader() {
    auto* header = new QWidget(mainColumn_);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    sidebarButton_ = new SymbolButton(QStringLiteral("sidebar"), 14, Tone::Kind::secondary, QString(), header);
    enlargeButton_ = new SymbolButton(QStringLiteral("enlarge"), 13, Tone::Kind::secondary, QString(), header);
    searchField_ = new SearchField(*this, header);
    row->addWidget(sidebarButton_);
    row->addWidget(enlargeButton_);
    row->addWidget(searchField_, 1);
    connect(sidebarButton_, &QAbstractButton::clicked, &state_, &ViewState::toggleSidebar);
    connect(enlargeButton_, &QAbstractButton::clicked, &state_, &ViewState::toggleFullWindow);
    return header;
}

QWidget* ContentView::buildTabContent() {
    tabContent_ = new QWidget(body_);
    auto* column = new QVBoxLayout(tabContent_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* tabRow = new QHBoxLayout;
    tabPicker_ = new TabPicker(tabContent_);
    tabRow->addWidget(tabPicker_);
    tabRow->addStretch(1);
    importButton_ = new SymbolButton(QStringLiteral("tray-down"), 12, Tone::Kind::primary, QString(), tabContent_);
    addButton_ = new SymbolButton(QStringLiteral("plus"), 12, Tone::Kind::primary, QString(), tabContent_);
    tabRow->addWidget(importButton_);
    tabRow->addWidget(addButton_);
    column->addLayout(tabRow);
    connect(tabPicker_, &TabPicker::picked, &state_, [this](int i) { state_.setTab(Tabs::allCases[i]); });
    connect(importButton_, &QAbstractButton::clicked, this, [] { ImportActions::chooseFile(); });
    connect(addButton_, &QAbstractButton::clicked, &state_, [this] { state_.startSearch(SearchTarget::portfolio); });

    summaryHost_ = new Card(Card::Fill::faint, tabContent_);
    summaryHost_->setObjectName(QStringLiteral("summaryCard"));
    auto* summary = new QVBoxLayout(summaryHost_);
    summary->setContentsMargins(10, 10, 10, 10);
    summary->setSpacing(6);
    summary->addWidget(makeSummaryCard(*this, summaryHost_));
    column->addWidget(summaryHost_);

    auto* list = new QVBoxLayout;
    list->setSpacing(8);
    onboarding_ = new OnboardingCards(*this, tabContent_);
    list->addWidget(onboarding_);
    itemList_ = makeItemList(*this, tabContent_);
    // The list takes what the cards leave.
    itemList_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    list->addWidget(itemList_, 1);
    column->addLayout(list, 1);
    return tabContent_;
}

void ContentView::updateMode() {
    const bool full = state_.fullWindow();
    const bool sideShown = state_.sideVisible();
    sidebarButton_->setVisible(!full);
    sidebarButton_->setSymbol(QStringLiteral("sidebar"), state_.sideOpen() ? Tone::Kind::accent : Tone::Kind::secondary);
    sidebarButton_->setTip(state_.sideOpen() ? t(QStringLiteral("Hide sidebar")) : t(QStringLiteral("Show sidebar")));
    enlargeButton_->setSymbol(full ? QStringLiteral("shrink") : QStringLiteral("enlarge"), Tone::Kind::secondary);
    enlargeButton_->setTip(full ? t(QStringLiteral("Shrink")) : t(QStringLiteral("Enlarge")));
    sideHost_->setVisible(sideShown);
    divider_->setVisible(sideShown);
    if (full)
        sideHost_->setMinimumWidth(0), sideHost_->setMaximumWidth(QWIDGETSIZE_MAX);
    else
        sideHost_->setFixedWidth(PanelSize::sideWidth);
    updateSide();
    // The window is resized right after this: its minimum must already be
    // that of the new layout.
    layout()->activate();
}

void ContentView::updateSide() {
    const auto side = state_.side();
    // The window's size is no part of a page's identity: a detail page is
    // laid out anew and keeps its editor, texts and scroll position.
    const QString identity = side ? side->identity() : QStringLiteral("none");
    if (sidePage_ && identity == sideIdentity_) {
        setDetailLarge(sidePage_, state_.fullWindow());
        return;
    }
    if (sidePage_) {
        sidePage_->hide();
        sidePage_->deleteLater();
    }
    sideIdentity_ = identity;
    QWidget* page = nullptr;
    if (!side)
        page = new SidePlaceholder(sideHost_);
    else if (side->isSettings())
        page = makeSettingsPage(*this, sideHost_);
    else
        page = makeDetailView(*this, side->ref, side->edit, state_.fullWindow(),
                              [this] { state_.setSide(std::nullopt, false); }, sideHost_);
    sidePage_ = page;
    sideHost_->layout()->addWidget(page);
}

void ContentView::updateSearchMode() {
    body_->setCurrentWidget(state_.searchMode() ? static_cast<QWidget*>(searchArea_) : tabContent_);
}

void ContentView::updateTab() {
    const bool portfolio = state_.tab() == Tab::portfolio;
    QStringList labels;
    for (Tab tab : Tabs::allCases) labels << t(Tabs::toString(tab));
    tabPicker_->setLabels(labels);
    tabPicker_->setCurrent(portfolio ? 1 : 0);
    importButton_->setVisible(portfolio);
    addButton_->setVisible(portfolio);
    importButton_->setTip(t(QStringLiteral("Import a portfolio")) + QStringLiteral(" (CSV)"));
    addButton_->setTip(t(QStringLiteral("Add a position")));
    summaryHost_->setVisible(portfolio);
}

void ContentView::placeBanners() {
    const int h = banners_->empty() ? 0 : banners_->sizeHint().height();
    banners_->setGeometry(width() - PanelSize::mainWidth, height() - h, PanelSize::mainWidth, h);
    banners_->setVisible(h > 0);
    banners_->raise();
}

void ContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBanners();
}

void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (refreshOnAppear(store_.lastUpdate(), QDateTime::currentDateTimeUtc())) store_.refresh();
}

void ContentView::escape() {
    if (state_.escape() == ViewState::Escape::closeWindow) Q_EMIT closeRequested();
}

bool ContentView::event(QEvent* event) {
    // Both reach every part first (a new language builds some views anew);
    // the panel then shows the result laid out, not the steps towards it.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LayoutDirectionChange) Layouts::settle(this);
    return handled;
}

void ContentView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) keepSideLeft();
    if (event->type() == QEvent::LanguageChange) {
        updateMode();
        updateTab();
    }
}
