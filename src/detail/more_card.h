#pragma once
// A section card with a More/Less link in its heading, a note for when there
// is nothing to show and a spinner while the page's loads run: the frame of
// the performance and key-statistics cards. It redraws when the loads, the
// quotes or the language change, and when the link flips.
#include "detail/sections.h"
#include "ui/section_card.h"

class LinkButton;
class Spinner;
class ToneLabel;

class MoreCard : public SectionCard {
    Q_OBJECT

public:
    LinkButton* moreLink() const { return more_; }
    bool expanded() const { return expanded_; }
    ToneLabel* message() const { return message_; }
    Spinner* spinner() const { return spinner_; }

    // Reads everything afresh.
    virtual void refresh() = 0;

protected:
    void changeEvent(QEvent* event) override;
    // The title is the English text, translated at each redraw.
    MoreCard(const DetailContext& context, const char* title, QWidget* parent);
    // Puts the content above the note and the spinner; subclasses call it
    // at the end of their constructor.
    void place(QWidget* content);
    // The translated title and link text.
    void relabel();

    DetailContext context_;

private:
    const char* title_;
    LinkButton* more_;
    bool expanded_ = false;
    ToneLabel* message_;
    Spinner* spinner_;
};
