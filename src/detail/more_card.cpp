#include "detail/more_card.h"

#include <QEvent>

#include "detail/core/detail_loader.h"
#include "detail/core/performance_figures.h"
#include "store/store.h"
#include "text/translation.h"
#include "ui/controls.h"
#include "ui/tones.h"

MoreCard::MoreCard(const DetailContext& context, const char* title, QWidget* parent)
    : SectionCard(t(QString::fromUtf8(title)), new LinkButton(PerformanceFigures::moreText(false), 12), parent),
      context_(context),
      title_(title),
      more_(static_cast<LinkButton*>(trailing())),
      message_(new ToneLabel(QString(), 12, QFont::Normal, Tone::Kind::secondary, this)),
      spinner_(new Spinner(this)) {
    message_->setWordWrap(true);
}

void MoreCard::place(QWidget* content) {
    add(content);
    add(message_);
    this->content()->addWidget(spinner_, 0, Qt::AlignLeft);
    connect(more_, &QAbstractButton::clicked, this, [this] {
        expanded_ = !expanded_;
        refresh();
    });
    connect(&context_.loader, &DetailLoader::extrasChanged, this, [this] { refresh(); });
    connect(&context_.store, &Store::quotesChanged, this, [this] { refresh(); });
    refresh();
}

void MoreCard::relabel() {
    setTitle(t(QString::fromUtf8(title_)));
    more_->setText(PerformanceFigures::moreText(expanded_));
    more_->updateGeometry();
}

void MoreCard::changeEvent(QEvent* event) {
    SectionCard::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) refresh();
}
