#pragma once
// The "Price alerts" card: the listing's alerts, each with its bell, text
// and delete button, then the row that adds one and the footer note.
#include <QList>

#include "detail/sections.h"
#include "records/price_alert.h"
#include "ui/section_card.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SymbolButton;
class ToneIcon;
class ToneLabel;

// One alert's row.
class AlertRow : public QWidget {
    Q_OBJECT

public:
    AlertRow(const PriceAlert& alert, const QString& text, QWidget* parent = nullptr);
    const PriceAlert& alert() const { return alert_; }
    ToneIcon* bell() const { return bell_; }
    ToneLabel* text() const { return text_; }
    // "triggered", or null for an armed alert.
    ToneLabel* triggered() const { return triggered_; }
    SymbolButton* deleteButton() const { return delete_; }

private:
    PriceAlert alert_;
    ToneIcon* bell_;
    ToneLabel* text_;
    ToneLabel* triggered_ = nullptr;
    SymbolButton* delete_;
};

class AlertsSection : public SectionCard {
    Q_OBJECT

public:
    AlertsSection(const DetailContext& context, QWidget* parent = nullptr);

    QList<AlertRow*> rows() const { return rows_; }
    QComboBox* kindPicker() const { return kind_; }
    QLineEdit* valueField() const { return value_; }
    QPushButton* addButton() const { return add_; }
    ToneLabel* footer() const { return footer_; }
    PriceAlert::Kind kind() const;

    // Adds an alert from the field; nothing when it holds no number.
    void addAlert();

protected:
    void changeEvent(QEvent* event) override;

private:
    // The fixed texts in the current language.
    void relabel();
    void rebuildRows();
    void syncAddRow();

    DetailContext context_;
    QVBoxLayout* rowsLayout_;
    QList<AlertRow*> rows_;
    QComboBox* kind_;
    QLineEdit* value_;
    QPushButton* add_;
    ToneLabel* footer_;
};
