#include "detail/statistics_section.h"

#include "detail/core/detail_loader.h"
#include "detail/core/key_stats.h"
#include "text/translation.h"
#include "ui/controls.h"
#include "ui/tones.h"

StatisticsSection::StatisticsSection(const DetailContext& context, QWidget* parent)
    : MoreCard(context, "Key statistics", parent), grid_(new StatGrid({}, this)) {
    place(grid_);
}

void StatisticsSection::refresh() {
    relabel();
    const DetailState& state = context_.loader.state();
    const KeyStats::Lists lists = KeyStats::stats(state.summary, context_.quote(), context_.currency());
    moreLink()->setVisible(!lists.extra.isEmpty());

    const bool any = !lists.main.isEmpty() || !lists.extra.isEmpty();
    grid_->setVisible(any);
    grid_->setStats(expanded() ? lists.main + lists.extra : lists.main);
    message()->setText(t(QStringLiteral("No data available.")));
    message()->setVisible(!any && state.extrasDone);
    spinner()->setVisible(!any && !state.extrasDone);
}
