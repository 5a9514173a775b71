#include "ui/section_card.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "ui/tones.h"

SectionCard::SectionCard(const QString& title, QWidget* trailing, QWidget* parent)
    : QFrame(parent),
      title_(new ToneLabel(title, 15, QFont::DemiBold, Tone::Kind::primary)),
      trailing_(trailing),
      content_(new QVBoxLayout) {
    // A long title (a portfolio's name) is cut short instead of widening the page.
    title_->setElided(true);
    title_->setToolTip(title);
    // Read out as a group by its title.
    setAccessibleName(title);
    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->addWidget(title_, 1, Qt::AlignVCenter);
    if (trailing_) heading->addWidget(trailing_, 0, Qt::AlignVCenter);

    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(10);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(10);
    stack->addLayout(heading);
    stack->addLayout(content_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SectionCard::setTitle(const QString& title) {
    title_->setText(title);
    title_->setToolTip(title);
    setAccessibleName(title);
}
QString SectionCard::title() const { return title_->text(); }

void SectionCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.05);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    p.fillPath(path, fill);
}

StatGrid::StatGrid(QList<Stat> stats, QWidget* parent) : QWidget(parent), stats_(std::move(stats)) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    rebuild();
}

void StatGrid::setStats(QList<Stat> stats) {
    if (stats == stats_) return;
    stats_ = std::move(stats);
    rebuild();
}

void StatGrid::rebuild() {
    auto* grid = static_cast<QGridLayout*>(layout());
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QColor dim = palette().color(QPalette::PlaceholderText);
    for (int n = 0; n < stats_.size(); ++n) {
        auto* row = new QWidget;
        row->setMinimumWidth(10);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(stats_[n].label);
        label->setFont(Tone::font(12));
        label->setWordWrap(true);
        QPalette lp = label->palette();
        lp.setColor(QPalette::WindowText, dim);
        label->setPalette(lp);
        auto* value = new ElidedLabel(stats_[n].value);
        value->setFont(Tone::font(12, QFont::Medium));
        value->setToolTip(stats_[n].value);
        // The value takes the rest of the row and paints right-aligned; a
        // stretch beside it would take half the room and cut short values.
        h->addWidget(label, 0, Qt::AlignVCenter);
        h->addWidget(value, 1, Qt::AlignVCenter);
        auto [r, c] = cell(n);
        grid->addWidget(row, r, c);
    }
    setVisible(!stats_.isEmpty());
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QFrame(parent), text_(text) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

QString ElidedLabel::shown() const { return fontMetrics().elidedText(text_, Qt::ElideRight, width()); }

QSize ElidedLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text_) + 1, fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const { return {fontMetrics().horizontalAdvance(QChar(0x2026)) + 1, fontMetrics().height()}; }

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());  // also when drawn into an image
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, shown());
}
