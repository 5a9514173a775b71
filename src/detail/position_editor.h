#pragma once
// The position editor inside the "My position" card: portfolio picker, the
// shares/amount switch, the fields of the mode, and Delete, Cancel and Save.
// It shows a PositionForm and forwards what the user does to it; Return in a
// field saves, Escape cancels.
#include <QWidget>

#include "detail/core/position_form.h"

class Store;

class QComboBox;
class QLineEdit;
class QPushButton;
class Segmented;
class Spinner;
class ToneLabel;
class ToneTextButton;

class PositionEditor : public QWidget {
    Q_OBJECT

public:
    PositionEditor(PositionForm& form, Store& store, QWidget* parent = nullptr);

    QWidget* portfolioRow() const { return portfolioRow_; }
    QComboBox* portfolioPicker() const { return portfolio_; }
    Segmented* modeSwitch() const { return mode_; }
    QLineEdit* sharesField() const { return shares_; }
    QLineEdit* buyField() const { return buy_; }
    QLineEdit* amountField() const { return amount_; }
    QLineEdit* investedField() const { return invested_; }
    QComboBox* currencyPicker() const { return currency_; }
    ToneLabel* buyLabel() const { return buyLabel_; }
    ToneLabel* investedLabel() const { return investedLabel_; }
    ToneLabel* priceNote() const { return note_; }
    ToneLabel* errorLabel() const { return error_; }
    ToneTextButton* deleteButton() const { return delete_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* saveButton() const { return save_; }

    // Puts the cursor in the first field of the mode.
    void focusFirst();

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Shows the form's state; fields keep the cursor when their text is current.
    void sync();
    // The fixed texts in the current language.
    void relabel();
    QLineEdit* field(const QString& label, ToneLabel** labelOut, QWidget* parent, QLayout* into);

    PositionForm& form_;
    Store& store_;
    QWidget* portfolioRow_;
    ToneLabel* portfolioLabel_;
    QComboBox* portfolio_;
    Segmented* mode_;
    QWidget* sharesPage_;
    QWidget* amountPage_;
    QLineEdit* shares_;
    QLineEdit* buy_;
    QLineEdit* amount_;
    QLineEdit* invested_;
    QComboBox* currency_;
    ToneLabel* sharesLabel_;
    ToneLabel* buyLabel_;
    ToneLabel* amountLabel_;
    ToneLabel* investedLabel_;
    ToneLabel* note_;
    ToneLabel* error_;
    ToneTextButton* delete_;
    QPushButton* cancel_;
    QPushButton* save_;
    Spinner* spinner_;
};
