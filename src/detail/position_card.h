#pragma once
// The "My position" card: the holding's figures in the display currency, or
// a hint when nothing is held, and the editor in their place while it is
// open. Opened for editing, the page scrolls to it and outlines it briefly.
#include <QVariantAnimation>

#include "detail/sections.h"
#include "ui/section_card.h"

class PositionEditor;
class PositionForm;
class ToneLabel;
class ToneTextButton;

class PositionCard : public SectionCard {
    Q_OBJECT

public:
    PositionCard(const DetailContext& context, QWidget* parent = nullptr);

    PositionForm& form() const { return *form_; }
    PositionEditor* editor() const { return editor_; }
    ToneTextButton* link() const { return link_; }
    ToneLabel* hint() const { return hint_; }
    StatGrid* grid() const { return grid_; }
    QWidget* gainRow() const { return gainRow_; }
    ToneLabel* gainValue() const { return gainValue_; }
    // Opacity of the outline, 0 when none is drawn.
    double outline() const { return outline_; }

    // Delays of the automatic start, in milliseconds.
    static constexpr int scrollDelayMs = 250;
    static constexpr int outlineMs = 1400;

    // Reads everything afresh.
    void refresh();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setOutline(double opacity);

    DetailContext context_;
    PositionForm* form_;
    ToneTextButton* link_;
    PositionEditor* editor_;
    ToneLabel* hint_;
    StatGrid* grid_;
    QWidget* gainRow_;
    ToneLabel* gainValue_;
    ToneLabel* gainLabel_;
    double outline_ = 0;
    bool started_ = false;
    QVariantAnimation fade_;
};
