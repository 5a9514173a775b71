#include "detail/detail_header.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "detail/core/detail_loader.h"
#include "detail/core/listing_facts.h"
#include "records/broker.h"
#include "ui/broker_open.h"
#include "ui/hover.h"
#include "store/store.h"
#include "ui/tones.h"

namespace {
SymbolButton* iconButton(QWidget* parent) {
    auto* b = new SymbolButton(QStringLiteral("xmark"), 15, Tone::Kind::primary, QString(), parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void apply(SymbolButton* button, const HeaderButtons::Look& look) {
    Tone::Kind tone = Tone::Kind::primary;
    switch (look.tint) {
    case HeaderButtons::Tint::normal: break;
    case HeaderButtons::Tint::secondary: tone = Tone::Kind::secondary; break;
    case HeaderButtons::Tint::yellow: tone = Tone::Kind::yellow; break;
    case HeaderButtons::Tint::orange: tone = Tone::Kind::orange; break;
    }
    button->setSymbol(look.icon, tone);
    button->setTip(look.tip);
}
}  // namespace

DetailHeader::DetailHeader(const DetailContext& context, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent),
      context_(context),
      name_(new ToneLabel(QString(), 20, QFont::Bold, Tone::Kind::primary, this)),
      meta_(new ToneLabel(QString(), 12, QFont::Normal, Tone::Kind::secondary, this)),
      star_(iconButton(this)),
      pin_(iconButton(this)),
      broker_(iconButton(this)),
      close_(iconButton(this)) {
    name_->setWordWrap(true);
    name_->setMaximumHeight(QFontMetrics(name_->font()).lineSpacing() * 2 + 2);
    name_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    meta_->setWordWrap(true);
    // A provider's long name or exchange ("NASDAQ NMS - GLOBAL MARKET") wraps,
    // and a word wider than the page is cut at its edge: the header never
    // widens the page beyond its panel.
    name_->setMinimumWidth(1);
    meta_->setMinimumWidth(1);

    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(4);
    text->addWidget(name_);
    text->addWidget(meta_);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    for (SymbolButton* b : {star_, pin_, broker_, close_}) buttons->addWidget(b, 0, Qt::AlignVCenter);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addLayout(text, 1);
    row->addLayout(buttons);
    row->setAlignment(buttons, Qt::AlignTop);

    Store& store = context_.store;
    const DetailRef ref = context_.ref;
    connect(star_, &QAbstractButton::clicked, this, [&store, ref] {
        Item item = store.item(ref);
        item.favorite = !item.favorite;
        store.update(item);
    });
    connect(pin_, &QAbstractButton::clicked, this, [&store, ref] { store.togglePin(store.item(ref)); });
    connect(broker_, &QAbstractButton::clicked, this, [&store] { BrokerLogin::open(store.broker()); });
    connect(close_, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose) onClose();
    });

    for (auto signal : {&Store::itemsChanged, &Store::quotesChanged, &Store::brokerIDChanged})
        connect(&store, signal, this, &DetailHeader::refresh);
    connect(&context_.loader, &DetailLoader::chartChanged, this, &DetailHeader::refresh);
    connect(&context_.loader, &DetailLoader::extrasChanged, this, &DetailHeader::refresh);
    refresh();
}

void DetailHeader::refresh() {
    const auto quote = context_.quote();
    const auto& history = context_.loader.state().history;
    name_->setText(context_.displayName());
    meta_->setText(ListingFacts::metaLine(context_.ref, history, context_.currency(),
                                          ListingFacts::instrumentType(quote, history)));
    const Item item = context_.store.item(context_.ref);
    apply(star_, HeaderButtons::star(item.favorite));
    apply(pin_, HeaderButtons::pin(item.pinned));
    apply(broker_, HeaderButtons::broker(context_.store.broker().name));
    apply(close_, HeaderButtons::close());
}

void DetailHeader::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) refresh();
}
