#include "detail/statistics_section.h"

#include "detail/core/detail_loader.h"
#include "detail/core/key_stats.h"
#include "detail/core/performance_figures.h"
#include "store/store.h"
#include "text/translation.h"
#include "ui/controls.h"
#include "ui/tones.h"

StatisticsSection::StatisticsSection(const DetailContext& context, QWidget* parent)
    : Section2(t(QStringLiteral("Key statistics")), new LinkButton(PerformanceFigures::moreText(false), 12), parent),
      context_(context) {
    more_ = static_cast<LinkButton*>(trailing());
    grid_ = new StatGrid({}, this);
    message_ = new ToneLabel(QString(), 12, QFont::Normal, Tone::Kind::secondary, this);
    message_->setWordWrap(true);
    spinner_ = new Spinner(this);
    add(grid_);
    add(message_);
    content()->addWidget(spinner_, 0, Qt::AlignLeft);

    connect(more_, &QAbstractButton::clicked, this, [this] {
        expanded_ = !expanded_;
        refresh();
    });
    connect(&context_.loader, &DetailLoader::extrasChanged, this, &StatisticsSection::refresh);
    connect(&context_.store, &Store::quotesChanged, this, &StatisticsSection::refresh);
    connect(&context_.store, &Store::languageChanged, this, &StatisticsSection::refresh);
    refresh();
}

void StatisticsSection::refresh() {
    setTitle(t(QStringLiteral("Key statistics")));
    const DetailState& state = context_.loader.state();
    const KeyStats::Lists lists = KeyStats::stats(state.summary, context_.quote(), context_.currency());
    more_->setText(PerformanceFigures::moreText(expanded_));
    more_->updateGeometry();
    more_->setVisible(!lists.extra.isEmpty());

    const bool any = !lists.main.isEmpty() || !lists.extra.isEmpty();
    grid_->setVisible(any);
    grid_->setStats(expanded_ ? lists.main + lists.extra : lists.main);
    message_->setText(t(QStringLiteral("No data available.")));
    message_->setVisible(!any && state.extrasDone);
    spinner_->setVisible(!any && !state.extrasDone);
}
