#include "detail/position_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "detail/core/detail_loader.h"
#include "detail/core/position_figures.h"
#include "detail/core/position_form.h"
#include "detail/position_editor.h"
#include "store/store.h"
#include "text/translation.h"
#include "ui/tones.h"

PositionCard::PositionCard(const DetailContext& context, QWidget* parent)
    : SectionCard(QString(), new ToneTextButton(QString(), 12, Tone::Kind::accent), parent), context_(context) {
    setObjectName(QStringLiteral("position"));
    const DetailContext& ctx = context_;
    form_ = new PositionForm(
        ctx.store, ctx.ref, [this] { return context_.currency(); }, [this] { return context_.displayName(); }, this);
    link_ = static_cast<ToneTextButton*>(trailing());
    editor_ = new PositionEditor(*form_, ctx.store, this);
    hint_ = new ToneLabel(QString(), 12, QFont::Normal, Tone::Kind::secondary, this);
    hint_->setWordWrap(true);
    grid_ = new StatGrid({}, this);

    gainRow_ = new QWidget(this);
    auto* gain = new QHBoxLayout(gainRow_);
    gain->setContentsMargins(0, 4, 0, 0);
    gainLabel_ = new ToneLabel(QString(), 13, QFont::Normal, Tone::Kind::secondary, gainRow_);
    gainValue_ = new ToneLabel(QString(), 13, QFont::DemiBold, Tone::Kind::up, gainRow_);
    gain->addWidget(gainLabel_, 0, Qt::AlignVCenter);
    gain->addStretch(1);
    gain->addWidget(gainValue_, 0, Qt::AlignVCenter);

    for (QWidget* w : {static_cast<QWidget*>(editor_), static_cast<QWidget*>(hint_), static_cast<QWidget*>(grid_),
                       gainRow_})
        add(w);

    fade_.setStartValue(1.0);
    fade_.setEndValue(0.0);
    fade_.setDuration(250);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setOutline(v.toDouble()); });

    connect(link_, &QAbstractButton::clicked, this, [this] {
        form_->begin();
        editor_->focusFirst();
    });
    connect(form_, &PositionForm::changed, this, &PositionCard::refresh);
    Store& store = ctx.store;
    for (auto signal : {&Store::quotesChanged, &Store::itemsChanged, &Store::portfoliosChanged,
                        &Store::activePortfolioChanged, &Store::displayCurrencyChanged, &Store::fxChanged,
                        &Store::dividendsChanged, &Store::hiddenChanged})
        connect(&store, signal, this, &PositionCard::refresh);
    connect(&ctx.loader, &DetailLoader::chartChanged, this, &PositionCard::refresh);

    // Opened for editing: the fields are there at once.
    if (ctx.startEditing) form_->begin();
    refresh();
}

void PositionCard::refresh() {
    const Store& store = context_.store;
    const std::optional<Position> held = PositionFigures::shown(store, context_.ref);
    const std::optional<Quote> quote = context_.quote();
    const bool editing = form_->editing();
    setTitle(PositionFigures::title(store));
    link_->setText(PositionFigures::linkText(held.has_value()));
    link_->updateGeometry();
    link_->setVisible(!editing);

    const bool figures = !editing && held && quote;
    editor_->setVisible(editing);
    hint_->setText(PositionFigures::hint());
    hint_->setVisible(!editing && !figures);
    grid_->setVisible(figures);
    std::optional<PositionFigures::Gain> gain;
    if (figures) {
        grid_->setStats(PositionFigures::stats(store, context_.ref.symbol, *held, *quote));
        gain = PositionFigures::gain(store, *held, *quote);
    }
    gainRow_->setVisible(gain.has_value());
    if (gain) {
        gainLabel_->setText(t(QStringLiteral("Gain / loss")));
        gainValue_->setText(gain->text);
        gainValue_->setTone(gain->up ? Tone::Kind::up : Tone::Kind::down);
    }
}

void PositionCard::showEvent(QShowEvent* event) {
    SectionCard::showEvent(event);
    if (started_ || !context_.startEditing) return;
    started_ = true;
    editor_->focusFirst();
    QTimer::singleShot(scrollDelayMs, this, [this] {
        if (context_.reveal) context_.reveal(this);
        setOutline(1);
        QTimer::singleShot(outlineMs, this, [this] { fade_.start(); });
    });
}

void PositionCard::setOutline(double opacity) {
    outline_ = opacity;
    update();
}

void PositionCard::paintEvent(QPaintEvent* event) {
    SectionCard::paintEvent(event);
    if (outline_ <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Tone::accent(palette(), outline_), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
}

void PositionCard::changeEvent(QEvent* event) {
    SectionCard::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) refresh();
}
