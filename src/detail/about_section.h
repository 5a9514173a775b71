#pragma once
// The "About" card: sector, industry and country, and the description cut
// to eight lines. Hidden while the summary has no description.
#include "detail/sections.h"
#include "ui/section_card.h"

class ToneLabel;

class AboutSection : public SectionCard {
    Q_OBJECT

public:
    AboutSection(const DetailContext& context, QWidget* parent = nullptr);

    static constexpr int maxLines = 8;
    ToneLabel* line() const { return line_; }
    ToneLabel* description() const { return description_; }
    // The description's text, whole.
    QString fullDescription() const { return full_; }

    void refresh();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Cuts the description to maxLines at the label's width.
    void clamp();

    DetailContext context_;
    ToneLabel* line_;
    ToneLabel* description_;
    QString full_;
};
