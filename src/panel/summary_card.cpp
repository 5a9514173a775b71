#include "panel/summary_card.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include "panel/core/summary_model.h"
#include "panel/core/view_state.h"
#include "panel/menu_button.h"
#include "panel/stock_row.h"
#include "ui/colors.h"
#include "text/translation.h"
#include "ui/tones.h"
#include "ui/hover.h"
#include "store/store.h"
#include "ui/icons.h"
#include "ui/literal_text.h"

namespace {
QLabel* label(int px, QFont::Weight weight, bool dim, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setFont(Tone::sized(l->font(), px, weight));
    if (dim) l->setForegroundRole(QPalette::PlaceholderText);
    return l;
}

HoverButton* iconButton(const QString& icon, const QPalette& palette, QWidget* parent) {
    auto* b = new HoverButton(parent);
    b->setIcon(Icons::icon(icon, StockRow::secondary(palette)));
    b->setIconSize(QSize(12, 12));
    return b;
}
}  // namespace

SummaryCard::SummaryCard(ViewState& view, Store& store, QWidget* parent) : QFrame(parent), view_(view), store_(store) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    // Header: the portfolio menu under the rename field, then the buttons.
    auto* header = new QHBoxLayout;
    header->setSpacing(2);
    auto* menuCell = new QGridLayout;
    menuCell->setContentsMargins(0, 0, 0, 0);
    portfolioMenu_ = new QMenu(this);
    portfolioGroup_ = new QActionGroup(portfolioMenu_);
    portfolio_ = new MenuButton(portfolioMenu_, false, this);
    portfolio_->setFont(Tone::sized(font(), 12, QFont::DemiBold));
    rename_ = new QLineEdit(this);
    rename_->setFont(Tone::sized(font(), 12));
    rename_->setFixedWidth(180);
    rename_->installEventFilter(this);
    menuCell->addWidget(portfolio_, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    menuCell->addWidget(rename_, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    header->addLayout(menuCell);
    header->addStretch();
    renameButton_ = iconButton(QStringLiteral("pencil"), palette(), this);
    deleteButton_ = iconButton(QStringLiteral("trash"), palette(), this);
    cancelButton_ = new HoverButton(this);
    cancelButton_->setFont(Tone::sized(font(), 11));
    confirmButton_ = new HoverButton(this);
    confirmButton_->setFont(Tone::sized(font(), 11, QFont::DemiBold));
    QPalette red = confirmButton_->palette();
    red.setColor(QPalette::WindowText, Color::down());
    confirmButton_->setPalette(red);
    for (QWidget* w : {static_cast<QWidget*>(cancelButton_), static_cast<QWidget*>(confirmButton_),
                       static_cast<QWidget*>(renameButton_), static_cast<QWidget*>(deleteButton_)})
        header->addWidget(w);
    column->addLayout(header);

    warning_ = label(11, QFont::Normal, true, this);
    warning_->setWordWrap(true);
    column->addWidget(warning_);

    // Figures: value and dividends on the left, the chosen figure on the right.
    auto* figures = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    caption_ = label(11, QFont::Normal, true, this);
    value_ = label(20, QFont::DemiBold, false, this);
    dividends_ = label(11, QFont::Normal, true, this);
    left->addWidget(caption_);
    left->addWidget(value_);
    left->addWidget(dividends_);
    figures->addLayout(left);
    figures->addStretch();
    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    metricMenu_ = new QMenu(this);
    metricGroup_ = new QActionGroup(metricMenu_);
    metricButton_ = new MenuButton(metricMenu_, true, this);
    metricButton_->setFont(Tone::sized(font(), 11));
    metricButton_->setForegroundRole(QPalette::PlaceholderText);
    figure_ = label(13, QFont::Normal, false, this);
    right->addWidget(metricButton_, 0, Qt::AlignRight);
    right->addWidget(figure_, 0, Qt::AlignRight);
    right->addStretch();
    figures->addLayout(right);
    column->addLayout(figures);
    // Under all the figures: each of them lacks what it says.
    incomplete_ = label(11, QFont::Normal, true, this);
    incomplete_->setWordWrap(true);
    column->addWidget(incomplete_);

    connect(renameButton_, &QAbstractButton::clicked, this, [this] {
        if (view_.renaming())
            finishRename();
        else
            startRename();
    });
    connect(deleteButton_, &QAbstractButton::clicked, this, &SummaryCard::askDelete);
    connect(cancelButton_, &QAbstractButton::clicked, this, &SummaryCard::cancelDelete);
    connect(confirmButton_, &QAbstractButton::clicked, this, &SummaryCard::confirmDelete);
    connect(rename_, &QLineEdit::returnPressed, this, &SummaryCard::finishRename);
    connect(rename_, &QLineEdit::textEdited, &view_, &ViewState::setNewName);
    for (auto signal : {&ViewState::renamingChanged, &ViewState::confirmDeleteChanged, &ViewState::rowMetricChanged})
        connect(&view_, signal, this, &SummaryCard::sync);

    for (auto signal :
         {&Store::quotesChanged, &Store::fxChanged, &Store::portfoliosChanged, &Store::activePortfolioChanged,
          &Store::hiddenChanged, &Store::dividendsChanged, &Store::displayCurrencyChanged, &Store::itemsChanged})
        connect(&store_, signal, this, &SummaryCard::sync);
    relabel();
}

void SummaryCard::relabel() {
    const auto tip = [](HoverButton* b, const QString& text) {
        b->setToolTip(text);
        b->setAccessibleName(text);
    };
    tip(renameButton_, t(QStringLiteral("Rename portfolio")));
    tip(deleteButton_, t(QStringLiteral("Delete portfolio")));
    cancelButton_->setText(t(QStringLiteral("Cancel")));
    confirmButton_->setText(t(QStringLiteral("Delete portfolio")));
    warning_->setText(t(QStringLiteral("All positions in this portfolio will be removed.")));
    caption_->setText(t(QStringLiteral("Portfolio value")));
    sync();
}

QAbstractButton* SummaryCard::portfolioButton() const { return portfolio_; }
QAbstractButton* SummaryCard::metricButton() const { return metricButton_; }

void SummaryCard::startRename() {
    const std::optional<Portfolio> target = Summary::deleteTarget(store_);
    if (!target) return;
    view_.setNewName(target->name);
    view_.setRenaming(true);
    rename_->setFocus();
    rename_->selectAll();
}

void SummaryCard::finishRename() {
    Summary::finishRename(store_, view_.newName());
    view_.setRenaming(false);
}

void SummaryCard::cancelRename() { view_.setRenaming(false); }

void SummaryCard::askDelete() {
    view_.setRenaming(false);
    view_.setConfirmDelete(true);
}

void SummaryCard::confirmDelete() {
    Summary::deleteTargetPortfolio(store_);
    view_.setConfirmDelete(false);
}

void SummaryCard::cancelDelete() { view_.setConfirmDelete(false); }

bool SummaryCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == rename_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        cancelRename();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void SummaryCard::fillPortfolioMenu() {
    // Clearing deletes the entries, which leave the group; the group stays.
    portfolioMenu_->clear();
    const QList<Summary::Choice> choices = Summary::choices(store_);
    for (qsizetype i = 0; i < choices.size(); ++i) {
        QAction* a = portfolioMenu_->addAction(literalText(choices[i].name));
        a->setCheckable(true);
        a->setChecked(choices[i].id == store_.activePortfolio());
        portfolioGroup_->addAction(a);
        const QString id = choices[i].id;
        connect(a, &QAction::triggered, this, [this, id] { store_.setActivePortfolio(id); });
        if (i == 0) portfolioMenu_->addSeparator();
    }
    portfolioMenu_->addSeparator();
    connect(portfolioMenu_->addAction(t(QStringLiteral("New portfolio…"))), &QAction::triggered, this,
            [this] { view_.setSide(SidePanel::settings(), true); });
}

void SummaryCard::fillMetricMenu() {
    metricMenu_->clear();
    for (int m = 0; m < 4; ++m) {
        QAction* a = metricMenu_->addAction(Summary::metricName(m, store_.displayCurrency()));
        a->setCheckable(true);
        a->setChecked(m == view_.rowMetric());
        metricGroup_->addAction(a);
        connect(a, &QAction::triggered, this, [this, m] { view_.setRowMetric(m); });
    }
}

void SummaryCard::sync() {
    const bool renaming = view_.renaming();
    const bool confirming = view_.confirmDelete();
    const int metric = view_.rowMetric();
    const bool target = Summary::deleteTarget(store_).has_value();
    portfolio_->setLabel(Summary::menuLabel(store_));
    portfolio_->setVisible(!renaming);
    portfolio_->updateGeometry();
    rename_->setVisible(renaming);
    if (rename_->text() != view_.newName()) rename_->setText(view_.newName());
    rename_->setPlaceholderText(Summary::renamePlaceholder(store_));
    fillPortfolioMenu();

    cancelButton_->setVisible(confirming);
    confirmButton_->setVisible(confirming);
    renameButton_->setVisible(!confirming);
    deleteButton_->setVisible(!confirming);
    renameButton_->setIcon(
        Icons::icon(renaming ? QStringLiteral("checkmark") : QStringLiteral("pencil"), StockRow::secondary(palette())));
    renameButton_->setEnabled(target);
    deleteButton_->setEnabled(target);
    warning_->setVisible(confirming);

    value_->setText(Summary::valueText(store_));
    const std::optional<QString> dividends = Summary::dividendsText(store_);
    dividends_->setVisible(dividends.has_value());
    dividends_->setText(dividends.value_or(QString()));
    const std::optional<QString> incomplete = Summary::incompleteText(store_);
    incomplete_->setVisible(incomplete.has_value());
    incomplete_->setText(incomplete.value_or(QString()));

    metricButton_->setLabel(Summary::metricName(metric, store_.displayCurrency()));
    metricButton_->updateGeometry();
    fillMetricMenu();
    const Summary::Figure figure = Summary::depotMetric(store_, metric);
    figure_->setText(figure.text);
    QPalette pal = figure_->palette();
    pal.setColor(QPalette::WindowText,
                 !figure.value ? StockRow::secondary(palette()) : (*figure.value >= 0 ? Color::up() : Color::down()));
    figure_->setPalette(pal);
}

void SummaryCard::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) relabel();
}
