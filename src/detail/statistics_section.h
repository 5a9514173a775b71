#pragma once
// The "Key statistics" card: the main statistics of the summary, the extra
// ones behind its More/Less link; a spinner while loading, a note when the
// summary has none.
#include "detail/sections.h"
#include "ui/section_card.h"

class LinkButton;
class Spinner;
class ToneLabel;

class StatisticsSection : public Section2 {
    Q_OBJECT

public:
    StatisticsSection(const DetailContext& context, QWidget* parent = nullptr);

    LinkButton* moreLink() const { return more_; }
    bool expanded() const { return expanded_; }
    StatGrid* grid() const { return grid_; }
    ToneLabel* message() const { return message_; }
    Spinner* spinner() const { return spinner_; }

    void refresh();

private:
    DetailContext context_;
    LinkButton* more_;
    bool expanded_ = false;
    StatGrid* grid_;
    ToneLabel* message_;
    Spinner* spinner_;
};
