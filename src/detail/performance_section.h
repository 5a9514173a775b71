#pragma once
// The "Performance" card: tiles with the change over fixed periods, four
// or eight with its More/Less link; a spinner while the ten-year history
// loads, a message when there is none.
#include <QList>

#include "detail/sections.h"
#include "ui/section_card.h"
#include "ui/tones.h"

class LinkButton;
class QGridLayout;
class Spinner;
class ToneLabel;

// One period: its label above its figure on a faint rounded tile.
class PerformanceTile : public QWidget {
    Q_OBJECT

public:
    PerformanceTile(const QString& label, const QString& figure, Tone::Kind tone, QWidget* parent = nullptr);
    QString label() const;
    QString figure() const;
    Tone::Kind tone() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ToneLabel* label_;
    ToneLabel* figure_;
};

class PerformanceSection : public Section2 {
    Q_OBJECT

public:
    PerformanceSection(const DetailContext& context, QWidget* parent = nullptr);

    LinkButton* moreLink() const { return more_; }
    bool expanded() const { return expanded_; }
    QList<PerformanceTile*> tiles() const { return tiles_; }
    ToneLabel* message() const { return message_; }
    Spinner* spinner() const { return spinner_; }

    void refresh();

private:
    DetailContext context_;
    LinkButton* more_;
    bool expanded_ = false;
    QWidget* grid_;
    QGridLayout* gridLayout_;
    QList<PerformanceTile*> tiles_;
    ToneLabel* message_;
    Spinner* spinner_;
};
