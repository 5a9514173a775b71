#include "panel/onboarding.h"

#include <QEvent>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "panel/content_view.h"
#include "panel/core/onboarding.h"
#include "settings/data_source_view.h"
#include "text/translation.h"
#include "ui/fit_scroll.h"
#include "ui/flow_chips.h"
#include "store/store.h"
#include "ui/tones.h"

namespace {
QWidget* divider(QWidget* parent) { return new HairLine(Qt::Horizontal, parent); }

QPushButton* smallButton(const QString& text, bool prominent, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFont(Tone::font(11));
    b->setDefault(prominent);
    b->setAutoDefault(false);
    return b;
}

// A hint of the intro card: a symbol in an 18 px column, then the text.
QWidget* introLine(const QString& icon, const QString& text, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new ToneIcon(icon, 12, Tone::Kind::secondary, 18), 0, Qt::AlignTop);
    auto* label = new ToneLabel(text, 11);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return w;
}
}  // namespace

Card::Card(Fill fill, QWidget* parent) : QFrame(parent), fill_(fill) {}

void Card::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A joined edge's rounding lies beyond the card, where nothing is painted.
    constexpr double radius = 8;
    QRectF r(rect());
    if (joined_ & Qt::TopEdge) r.setTop(r.top() - radius);
    if (joined_ & Qt::BottomEdge) r.setBottom(r.bottom() + radius);
    QPainterPath shape;
    shape.addRoundedRect(r, radius, radius);
    if (fill_ == Fill::orange)
        p.fillPath(shape, QColor::fromRgbF(1.0f, 0.58f, 0.0f, 0.14f));
    else
        p.fillPath(shape, Tone::primary(palette(), 0.05));
}

OnboardingCards::OnboardingCards(ContentView& view, QWidget* parent) : QWidget(parent), view_(view) {
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    column_ = new QWidget(this);
    auto* column = new QVBoxLayout(column_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    scroll_ = new FitScroll(column_, this);
    frame->addWidget(scroll_);
    build();

    ViewState& state = view_.state();
    Store& store = view_.store();
    for (auto signal : {&ViewState::introDoneChanged, &ViewState::starterDoneChanged, &ViewState::tabChanged})
        connect(&state, signal, this, &OnboardingCards::refresh);
    connect(&store, &Store::dataIssueChanged, this, &OnboardingCards::refresh);
    connect(&store, &Store::launchAtLoginChanged, this, &OnboardingCards::refresh);
    connect(&store, &Store::itemsChanged, this, [this] {
        for (QAbstractButton* b : chips_->findChildren<QAbstractButton*>()) b->update();
    });
    refresh();
}

QWidget* OnboardingCards::buildIntro() {
    auto* card = new Card(Card::Fill::faint, column_);
    card->setObjectName(QStringLiteral("introCard"));
    card->setJoined(Qt::BottomEdge);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 10, 10, 0);
    column->setSpacing(8);

    auto* head = new QHBoxLayout;
    // A long greeting wraps rather than push "Skip" out of the card.
    auto* welcome = new ToneLabel(t(QStringLiteral("Welcome to Vendane")), 13, QFont::DemiBold);
    welcome->setWordWrap(true);
    head->addWidget(welcome, 1);
    skip_ = new ToneTextButton(t(QStringLiteral("Skip")), 11, Tone::Kind::secondary, card);
    head->addWidget(skip_);
    column->addLayout(head);

    column->addWidget(introLine(QStringLiteral("tray-item"),
                                t(QStringLiteral("Vendane lives in your system tray. Click the chart icon in the panel "
                                                 "to open it.")),
                                card));
    column->addWidget(introLine(QStringLiteral("keyboard"), t(QStringLiteral("Ctrl+Alt+S opens Vendane from anywhere.")),
                                card));
    column->addWidget(introLine(QStringLiteral("laptop"),
                                t(QStringLiteral("When your desktop shows no tray icons, Ctrl+Alt+S always works.")),
                                card));
    column->addWidget(divider(card));
    column->addWidget(new ToneLabel(t(QStringLiteral("Data source")), 12, QFont::DemiBold));
    column->addWidget(new DataSourceView(view_.store(), true, card));

    // The login switch and the way on stay below the scrolling part, where
    // a short window still shows them.
    auto* footer = new Card(Card::Fill::faint, this);
    footer->setObjectName(QStringLiteral("introFooter"));
    footer->setJoined(Qt::TopEdge);
    auto* end = new QVBoxLayout(footer);
    end->setContentsMargins(10, 8, 10, 10);
    end->setSpacing(8);
    end->addWidget(divider(footer));

    auto* login = new QHBoxLayout;
    login->setSpacing(6);
    login->addWidget(new ToneIcon(QStringLiteral("power"), 12, Tone::Kind::secondary, 18));
    login->addWidget(new ToneLabel(t(QStringLiteral("Open automatically when you log in")), 11), 1);
    login_ = new QCheckBox(footer);
    login_->setAccessibleName(t(QStringLiteral("Open automatically when you log in")));
    login->addWidget(login_);
    end->addLayout(login);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    getStarted_ = smallButton(t(QStringLiteral("Get started")), true, footer);
    buttons->addWidget(getStarted_);
    end->addLayout(buttons);
    introFooter_ = footer;

    ViewState& state = view_.state();
    Store& store = view_.store();
    connect(skip_, &QAbstractButton::clicked, &state, [&state] { state.setIntroDone(true); });
    connect(getStarted_, &QAbstractButton::clicked, &state, [&state] { state.setIntroDone(true); });
    connect(login_, &QAbstractButton::clicked, &store, [this, &store](bool on) {
        store.setLaunchAtLogin(on);
        login_->setChecked(store.launchAtLogin());  // the real status, also after a failure
    });
    return card;
}

void OnboardingCards::build() {
    delete intro_;
    delete introFooter_;
    delete banner_;
    delete starter_;
    intro_ = buildIntro();
    banner_ = buildBanner();
    starter_ = buildStarter();
    for (QWidget* card : {intro_, banner_, starter_}) column_->layout()->addWidget(card);
    layout()->addWidget(introFooter_);
}

QWidget* OnboardingCards::buildBanner() {
    auto* card = new Card(Card::Fill::orange, column_);
    card->setObjectName(QStringLiteral("issueBanner"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    bannerIcon_ = new ToneIcon(QStringLiteral("key"), 13, Tone::Kind::orange);
    row->addWidget(bannerIcon_, 0, Qt::AlignTop);
    bannerText_ = new ToneLabel(QString(), 11);
    bannerText_->setWordWrap(true);
    row->addWidget(bannerText_, 1, Qt::AlignTop);
    bannerSettings_ = smallButton(t(QStringLiteral("Settings")), false, card);
    row->addWidget(bannerSettings_, 0, Qt::AlignTop);
    connect(bannerSettings_, &QAbstractButton::clicked, &view_.state(),
            [this] { view_.setSide(SidePanel::settings(), true); });
    return card;
}

QWidget* OnboardingCards::buildStarter() {
    auto* card = new Card(Card::Fill::faint, column_);
    card->setObjectName(QStringLiteral("starterPicker"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->addWidget(new ToneLabel(t(QStringLiteral("Popular")), 12, QFont::DemiBold));
    head->addStretch(1);
    starterDone_ = smallButton(t(QStringLiteral("Done")), true, card);
    head->addWidget(starterDone_);
    column->addLayout(head);

    QList<FlowChips::Item> rows;
    for (const CatalogEntry& e : Onboarding::popular()) rows.append({e.symbol, e.name});
    Store& store = view_.store();
    chips_ = new FlowChips(
        rows, [&store](const FlowChips::Item& chip) { store.toggleFavorite(chip.first, chip.second); },
        [&store](const QString& symbol) { return store.isFavorite(symbol); }, card);
    column->addWidget(chips_);
    connect(starterDone_, &QAbstractButton::clicked, &view_.state(), [this] { view_.state().setStarterDone(true); });
    return card;
}

void OnboardingCards::refresh() {
    const ViewState& state = view_.state();
    const Store& store = view_.store();
    intro_->setVisible(Onboarding::showIntro(state.introDone()));
    introFooter_->setVisible(intro_->isVisibleTo(column_));
    const auto issue = store.dataIssue();
    const bool banner = Onboarding::showBanner(state.introDone(), issue);
    banner_->setVisible(banner);
    if (banner) {
        bannerIcon_->setIcon(Onboarding::bannerIcon(issue->kind()), Tone::Kind::orange);
        bannerText_->setText(Onboarding::bannerText(*issue, Onboarding::pricesShown(store)));
        bannerSettings_->setVisible(Onboarding::bannerOffersSettings(issue->kind()));
    }
    starter_->setVisible(Onboarding::showStarter(state.introDone(), state.tab(), state.starterDone()));
    login_->setChecked(store.launchAtLogin());
    setVisible(intro_->isVisibleTo(this) || banner || starter_->isVisibleTo(this));
}

void OnboardingCards::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The cards hold their texts: a new language builds them anew.
        build();
        refresh();
    }
}
