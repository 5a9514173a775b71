#include "detail/performance_section.h"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "detail/core/detail_loader.h"
#include "detail/core/performance_figures.h"
#include "platform/clock.h"
#include "text/translation.h"
#include "ui/controls.h"
#include "ui/tones.h"

namespace {
Tone::Kind toneOf(PerformanceFigures::Trend trend) {
    switch (trend) {
    case PerformanceFigures::Trend::up: return Tone::Kind::up;
    case PerformanceFigures::Trend::down: return Tone::Kind::down;
    case PerformanceFigures::Trend::none: break;
    }
    return Tone::Kind::secondary;
}
}  // namespace

PerformanceTile::PerformanceTile(const QString& label, const QString& figure, Tone::Kind tone, QWidget* parent)
    : QWidget(parent),
      label_(new ToneLabel(label, 10, QFont::Normal, Tone::Kind::secondary, this)),
      figure_(new ToneLabel(figure, 13, QFont::DemiBold, tone, this)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(2, 8, 2, 8);
    stack->setSpacing(3);
    for (ToneLabel* l : {label_, figure_}) {
        l->setAlignment(Qt::AlignCenter);
        l->setElided(true);
        stack->addWidget(l);
    }
    setMinimumWidth(10);
}

QString PerformanceTile::label() const { return label_->text(); }
QString PerformanceTile::figure() const { return figure_->text(); }
Tone::Kind PerformanceTile::tone() const { return figure_->tone(); }

void PerformanceTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 7, 7);
    p.fillPath(path, Tone::primary(palette(), 0.05));
}

PerformanceSection::PerformanceSection(const DetailContext& context, QWidget* parent)
    : MoreCard(context, "Performance", parent) {
    grid_ = new QWidget(this);
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    gridLayout_->setHorizontalSpacing(8);
    gridLayout_->setVerticalSpacing(8);
    for (int c = 0; c < 4; ++c) gridLayout_->setColumnStretch(c, 1);
    place(grid_);
}

void PerformanceSection::refresh() {
    relabel();

    const DetailState& state = context_.loader.state();
    const PerformanceFigures::Content shown = PerformanceFigures::content(state);
    grid_->setVisible(shown == PerformanceFigures::Content::tiles);
    message()->setVisible(shown == PerformanceFigures::Content::message);
    spinner()->setVisible(shown == PerformanceFigures::Content::loading);
    message()->setText(PerformanceFigures::message(state));

    qDeleteAll(tiles_);
    tiles_.clear();
    if (shown != PerformanceFigures::Content::tiles) return;
    const std::optional<double> last = PerformanceFigures::latest(context_.quote(), state.longHistory);
    const QList<PerformanceFigures::Period> periods = PerformanceFigures::periods(Clock::now(), expanded());
    for (int i = 0; i < periods.size(); ++i) {
        const auto figure =
            PerformanceFigures::figure(PerformanceFigures::change(state.longHistory, periods[i].start, last));
        auto* tile = new PerformanceTile(periods[i].label, figure.text, toneOf(figure.trend), grid_);
        gridLayout_->addWidget(tile, i / 4, i % 4);
        tiles_.append(tile);
    }
}
