#pragma once
// SectionCard: the titled card around each section of the detail page and the
// settings page. StatGrid: a two-column grid of label and value rows.
#include <QFrame>
#include <QList>
#include <QVBoxLayout>

#include "records/stat.h"

class ToneLabel;

class SectionCard : public QFrame {
    Q_OBJECT

public:
    // The title is shown as given (already translated); `trailing` (may be
    // null) sits at the right end of the heading row.
    explicit SectionCard(const QString& title, QWidget* trailing = nullptr, QWidget* parent = nullptr);

    // Content widgets go here, below the heading, 10 apart.
    QVBoxLayout* content() const { return content_; }
    void add(QWidget* widget) { content_->addWidget(widget); }
    void setTitle(const QString& title);
    QString title() const;
    QWidget* trailing() const { return trailing_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ToneLabel* title_;
    QWidget* trailing_;
    QVBoxLayout* content_;
};

class StatGrid : public QWidget {
    Q_OBJECT

public:
    explicit StatGrid(QList<Stat> stats = {}, QWidget* parent = nullptr);
    void setStats(QList<Stat> stats);
    const QList<Stat>& stats() const { return stats_; }

    // Row and column of the n-th stat: filled row by row, left then right.
    static QPair<int, int> cell(int n) { return {n / 2, n % 2}; }

private:
    void rebuild();
    QList<Stat> stats_;
};

// A one-line label that cuts its text with "…" instead of growing.
class ElidedLabel : public QFrame {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    // The text as painted at the current width.
    QString shown() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};
