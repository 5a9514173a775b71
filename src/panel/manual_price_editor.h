#pragma once
// The popup in which the user enters a price for a listing without a live
// quote, fixed or following a reference. Anchored to its row; Return in the
// price field saves, Escape cancels. What it shows and does is the
// ManualPriceForm's; this only lays it out.
#include <QFrame>
#include <QList>
#include <QStringList>

#include "panel/core/manual_price_form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QAbstractButton;
class QVBoxLayout;
class Store;
class ViewState;

class ManualPriceEditor : public QFrame {
    Q_OBJECT

public:
    static constexpr int width = 290;

    ManualPriceEditor(Store& store, ViewState& view, const Item& item, QWidget* parent = nullptr);

    ManualPriceForm& form() { return *form_; }
    // Shows the popup beside `anchor` (global coordinates): right of its
    // trailing edge where the screen has room, else below or above it.
    void showAt(const QRect& anchor);

    QLineEdit* priceField() const { return price_; }
    QComboBox* picker() const { return picker_; }
    QLineEdit* searchField() const { return search_; }
    QList<QAbstractButton*> resultButtons() const { return results_; }
    QLabel* searchNotice() const { return searchNotice_; }
    QLabel* failureLine() const { return failure_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* removeButton() const { return remove_; }

Q_SIGNALS:
    // The popup closed, by its own buttons or otherwise.
    void dismissed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();
    void fillPicker();
    int pickerIndex(int choice) const;

    ManualPriceForm* form_;
    QLineEdit* price_;
    QLabel* currency_;
    QComboBox* picker_;
    QLineEdit* search_;
    QWidget* resultBox_;
    QVBoxLayout* resultLayout_;
    QList<QAbstractButton*> results_;
    QLabel* searchNotice_;
    QLabel* failure_;
    QPushButton* remove_;
    QPushButton* cancel_;
    QPushButton* save_;
    QStringList shownChoices_;
    bool closing_ = false;
};
