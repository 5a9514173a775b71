#pragma once
// The card above the holdings: which portfolio is shown (with rename and
// delete), its value, expected dividends and one chosen performance figure,
// all in the display currency. What it shows comes from Summary (core).
#include <QFrame>
#include <QString>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QMenu;
class HoverButton;
class Store;

namespace SummaryCardParts {
class MenuButton;
}

class SummaryCard : public QFrame {
    Q_OBJECT

public:
    explicit SummaryCard(Store& store, QWidget* parent = nullptr);

    // The shared "rowMetric" figure.
    int metric() const { return metric_; }
    void setMetric(int metric);

    bool renaming() const { return renaming_; }
    bool confirmingDelete() const { return confirmDelete_; }
    // Starts renaming the addressed portfolio (the pencil).
    void startRename();
    // Commits the rename field (Return, the checkmark).
    void finishRename();
    // Leaves the rename field without storing (Escape).
    void cancelRename();
    // Asks for confirmation (the trash), then deletes or cancels.
    void askDelete();
    void confirmDelete();
    void cancelDelete();

    // Parts, for tests and the panel.
    QAbstractButton* portfolioButton() const;
    QAbstractButton* metricButton() const;
    QMenu* portfolioMenu() const { return portfolioMenu_; }
    QMenu* metricMenu() const { return metricMenu_; }
    QLineEdit* renameField() const { return rename_; }
    HoverButton* renameButton() const { return renameButton_; }
    HoverButton* deleteButton() const { return deleteButton_; }
    HoverButton* cancelButton() const { return cancelButton_; }
    HoverButton* confirmButton() const { return confirmButton_; }
    QLabel* valueLabel() const { return value_; }
    QLabel* dividendsLabel() const { return dividends_; }
    QLabel* figureLabel() const { return figure_; }
    QLabel* warningLabel() const { return warning_; }

Q_SIGNALS:
    // The metric menu chose another figure.
    void metricChosen(int metric);
    // "New portfolio…": the settings page, where portfolios are made.
    void newPortfolioRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void fillPortfolioMenu();
    void fillMetricMenu();

    Store& store_;
    int metric_ = 0;
    bool renaming_ = false;
    bool confirmDelete_ = false;
    SummaryCardParts::MenuButton* portfolio_;
    QMenu* portfolioMenu_;
    QLineEdit* rename_;
    HoverButton* renameButton_;
    HoverButton* deleteButton_;
    HoverButton* cancelButton_;
    HoverButton* confirmButton_;
    QLabel* warning_;
    QLabel* value_;
    QLabel* dividends_;
    SummaryCardParts::MenuButton* metricButton_;
    QMenu* metricMenu_;
    QLabel* figure_;
};
