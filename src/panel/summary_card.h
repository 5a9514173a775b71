#pragma once
// The content of the card above the holdings (the panel draws the card):
// which portfolio is shown (with rename and delete), its value, expected
// dividends and one chosen performance figure, all in the display currency.
// What it shows comes from Summary (core).
#include <QFrame>
#include <QString>

class QAbstractButton;
class QActionGroup;
class QLabel;
class QLineEdit;
class QMenu;
class HoverButton;
class Store;
class ViewState;

class MenuButton;

class SummaryCard : public QFrame {
    Q_OBJECT

public:
    // Keeps its rename and delete flags and the row metric in `view`.
    SummaryCard(ViewState& view, Store& store, QWidget* parent = nullptr);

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
    QLabel* incompleteLabel() const { return incomplete_; }
    QLabel* figureLabel() const { return figure_; }
    QLabel* warningLabel() const { return warning_; }

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The fixed texts in the current language, then the rest.
    void relabel();
    void sync();
    void fillPortfolioMenu();
    void fillMetricMenu();

    ViewState& view_;
    Store& store_;
    MenuButton* portfolio_;
    QMenu* portfolioMenu_;
    // One group per menu for all its fillings: its entries check exclusively.
    QActionGroup* portfolioGroup_;
    QLineEdit* rename_;
    HoverButton* renameButton_;
    HoverButton* deleteButton_;
    HoverButton* cancelButton_;
    HoverButton* confirmButton_;
    QLabel* warning_;
    QLabel* caption_;
    QLabel* value_;
    QLabel* dividends_;
    QLabel* incomplete_;
    MenuButton* metricButton_;
    QMenu* metricMenu_;
    QActionGroup* metricGroup_;
    QLabel* figure_;
};
