#include "detail/about_section.h"

#include <QEvent>
#include <QTextLayout>

#include "detail/core/detail_loader.h"
#include "detail/core/key_stats.h"
#include "store/store.h"
#include "text/translation.h"
#include "ui/tones.h"

AboutSection::AboutSection(const DetailContext& context, QWidget* parent)
    : SectionCard(t(QStringLiteral("About")), nullptr, parent),
      context_(context),
      line_(new ToneLabel(QString(), 12, QFont::Medium, Tone::Kind::primary, this)),
      description_(new ToneLabel(QString(), 12, QFont::Normal, Tone::Kind::secondary, this)) {
    line_->setWordWrap(true);
    description_->setWordWrap(true);
    description_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    add(line_);
    add(description_);
    connect(&context_.loader, &DetailLoader::extrasChanged, this, &AboutSection::refresh);
    refresh();
}

void AboutSection::refresh() {
    setTitle(t(QStringLiteral("About")));
    const std::optional<KeyStats::About> about = KeyStats::about(context_.loader.state().summary);
    setVisible(about.has_value());
    if (!about) return;
    line_->setText(about->line.value_or(QString()));
    line_->setVisible(about->line.has_value());
    full_ = about->description;
    clamp();
}

void AboutSection::resizeEvent(QResizeEvent* event) {
    SectionCard::resizeEvent(event);
    clamp();
}

void AboutSection::clamp() {
    // The card's inner width (its margins are 14 on each side).
    const int width = contentsRect().width() - 28;
    if (width <= 0) {
        description_->setText(full_);
        return;
    }
    // Lay the text out at the label's width and cut it after the last line
    // that fits, ending that line with "…".
    QTextLayout layout(full_, description_->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    int cut = -1;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (++lines == maxLines) cut = line.textStart();
    }
    layout.endLayout();
    QString shown = full_;
    if (lines > maxLines && cut >= 0) {
        QString rest = full_.mid(cut);
        rest.replace(u'\n', u' ');
        shown = full_.left(cut) + description_->fontMetrics().elidedText(rest, Qt::ElideRight, width - 4);
    }
    if (description_->text() != shown) description_->setText(shown);
}

void AboutSection::changeEvent(QEvent* event) {
    SectionCard::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) refresh();
}
