#include "detail/alerts_section.h"

#include <QEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "detail/core/alert_texts.h"
#include "store/store.h"
#include "text/number_parse.h"
#include "text/translation.h"
#include "ui/controls.h"
#include "ui/tones.h"

AlertRow::AlertRow(const PriceAlert& alert, const QString& text, QWidget* parent) : QWidget(parent), alert_(alert) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    bell_ = new ToneIcon(alert.active ? QStringLiteral("bell-fill") : QStringLiteral("bell-slash"), 11,
                         alert.active ? Tone::Kind::orange : Tone::Kind::secondary, 0, this);
    text_ = new ToneLabel(text, 12, QFont::Normal, Tone::Kind::primary, this);
    text_->setElided(true);
    // As wide as its text, narrower when the row is short; the room left
    // goes after "triggered", so that it follows the text.
    text_->setSizePolicy(QSizePolicy::Preferred, text_->sizePolicy().verticalPolicy());
    row->addWidget(bell_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 0, Qt::AlignVCenter);
    if (!alert.active) {
        QFont struck = text_->font();
        struck.setStrikeOut(true);
        text_->setFont(struck);
        triggered_ = new ToneLabel(t(QStringLiteral("triggered")), 10, QFont::Normal, Tone::Kind::tertiary, this);
        row->addWidget(triggered_, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    delete_ = new SymbolButton(QStringLiteral("trash"), 11, Tone::Kind::secondary, t(QStringLiteral("Delete alert")),
                               this);
    row->addWidget(delete_, 0, Qt::AlignVCenter);
}

AlertsSection::AlertsSection(const DetailContext& context, QWidget* parent)
    : SectionCard(t(QStringLiteral("Price alerts")), nullptr, parent), context_(context) {
    auto* rowsBox = new QWidget(this);
    rowsLayout_ = new QVBoxLayout(rowsBox);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(4);
    add(rowsBox);

    auto* addRow = new QHBoxLayout;
    addRow->setContentsMargins(0, 0, 0, 0);
    addRow->setSpacing(6);
    kind_ = new QComboBox(this);
    kind_->setFixedWidth(150);
    kind_->setFont(Tone::font(12));
    for (PriceAlert::Kind k : PriceAlert::allKinds) kind_->addItem(AlertTexts::kindLabel(k), int(k));
    kind_->setAccessibleName(t(QStringLiteral("Price alerts")));
    value_ = Page::softField(this);
    value_->setTextMargins(8, 4, 8, 4);
    value_->setFont(Tone::font(12));
    add_ = new QPushButton(t(QStringLiteral("Add")), this);
    add_->setFont(Tone::font(11));
    addRow->addWidget(kind_);
    addRow->addWidget(value_, 1);
    addRow->addWidget(add_);
    content()->addLayout(addRow);

    footer_ = new ToneLabel(AlertTexts::footer(), 10, QFont::Normal, Tone::Kind::tertiary, this);
    footer_->setWordWrap(true);
    add(footer_);

    connect(kind_, &QComboBox::currentIndexChanged, this, &AlertsSection::syncAddRow);
    connect(value_, &QLineEdit::textChanged, this, &AlertsSection::syncAddRow);
    connect(value_, &QLineEdit::returnPressed, this, &AlertsSection::addAlert);
    connect(add_, &QPushButton::clicked, this, &AlertsSection::addAlert);
    Store& store = context_.store;
    connect(&store, &Store::alertsChanged, this, &AlertsSection::rebuildRows);
    connect(&store, &Store::quotesChanged, this, [this] {
        rebuildRows();
        syncAddRow();
    });
    rebuildRows();
    syncAddRow();
}

void AlertsSection::relabel() {
    setTitle(t(QStringLiteral("Price alerts")));
    for (int i = 0; i < kind_->count(); ++i)
        kind_->setItemText(i, AlertTexts::kindLabel(PriceAlert::Kind(kind_->itemData(i).toInt())));
    kind_->setAccessibleName(t(QStringLiteral("Price alerts")));
    add_->setText(t(QStringLiteral("Add")));
    footer_->setText(AlertTexts::footer());
    rebuildRows();
    syncAddRow();
}

PriceAlert::Kind AlertsSection::kind() const { return PriceAlert::Kind(kind_->currentData().toInt()); }

void AlertsSection::rebuildRows() {
    const QList<PriceAlert> alerts = context_.store.alerts(context_.ref.symbol);
    const QString currency = context_.currency();
    QList<QString> texts;
    for (const PriceAlert& a : alerts) texts.append(AlertTexts::description(a, currency));
    bool same = alerts.size() == rows_.size();
    for (int i = 0; same && i < rows_.size(); ++i)
        same = rows_[i]->alert() == alerts[i] && rows_[i]->text()->text() == texts[i];
    rowsLayout_->parentWidget()->setVisible(!alerts.isEmpty());
    if (same) return;
    qDeleteAll(rows_);
    rows_.clear();
    for (int i = 0; i < alerts.size(); ++i) {
        auto* row = new AlertRow(alerts[i], texts[i]);
        const QUuid id = alerts[i].id;
        // Queued: the button that asked is deleted by the rebuild it causes.
        connect(row->deleteButton(), &QAbstractButton::clicked, this,
                [this, id] { context_.store.removeAlert(id); }, Qt::QueuedConnection);
        rowsLayout_->addWidget(row);
        rows_.append(row);
    }
}

void AlertsSection::syncAddRow() {
    value_->setPlaceholderText(AlertTexts::placeholder(kind(), context_.quote()));
    // Read out as the condition the number completes.
    value_->setAccessibleName(AlertTexts::kindLabel(kind()));
    add_->setEnabled(parseNumber(value_->text()).has_value());
}

void AlertsSection::addAlert() {
    const std::optional<PriceAlert> alert =
        AlertTexts::make(value_->text(), kind(), context_.ref.symbol, context_.displayName());
    if (!alert) return;
    context_.store.addAlert(*alert);
    value_->clear();
}

void AlertsSection::changeEvent(QEvent* event) {
    SectionCard::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) relabel();
}
