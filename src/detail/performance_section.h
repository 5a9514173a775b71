#pragma once
// The "Performance" card: tiles with the change over fixed periods, four
// or eight with its More/Less link; a spinner while the ten-year history
// loads, a message when there is none.
#include <QList>

#include "detail/more_card.h"
#include "ui/tones.h"

class QGridLayout;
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

class PerformanceSection : public MoreCard {
    Q_OBJECT

public:
    PerformanceSection(const DetailContext& context, QWidget* parent = nullptr);

    QList<PerformanceTile*> tiles() const { return tiles_; }

    void refresh() override;

private:
    QWidget* grid_;
    QGridLayout* gridLayout_;
    QList<PerformanceTile*> tiles_;
};
