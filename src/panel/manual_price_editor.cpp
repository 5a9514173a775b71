/*
 * Lets the user type a price for a listing without a live quote and pick a reference for that
 * price to follow, in a popup beside an anchor rectangle. The widgets hold no state of their own:
 * user edits go to the form object, whose change signal leads to a sync that writes the form's
 * values back into the widgets. Searching for a reference adds a row of buttons per hit, rebuilt
 * at every sync. However the popup closes, through the form or by a click outside, it passes
 * through the close event, which reports the dismissal once.
 */
#include "panel/manual_price_editor.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/colors.h"
#include "store/store.h"
#include "text/translation.h"
#include "ui/literal_text.h"
#include "ui/tones.h"

namespace {
// The label takes its colour from the PlaceholderText role, so a caller that wants another colour
// has to change that role in the palette, as the failure text does.
QLabel* wrapping(const QString& text, int px, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(Tone::sized(label->font(), px));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// One search hit: the name on the left, the symbol on the right; the whole
// row reacts to clicks.
class ResultButton : public QAbstractButton {
public:
    ResultButton(SearchResult result, QWidget* parent) : QAbstractButton(parent), result_(std::move(result)) {
        setFont(Tone::sized(font(), 11));
        setCursor(Qt::PointingHandCursor);
        // This text is not what shows on screen: paintEvent draws the name from the result itself,
        // shortened to fit.
        setText(literalText(result_.name));
        setToolTip(result_.name);
    }
    const SearchResult& result() const { return result_; }
    // 28 is the popup's left and right layout margin of 14 each, so a row fills the content width.
    QSize sizeHint() const override { return {ManualPriceEditor::width - 28, int(QFontMetricsF(font()).height()) + 6}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setLayoutDirection(layoutDirection());  // also when drawn into an image
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            QColor fill = palette().color(QPalette::WindowText);
            fill.setAlphaF(0.08f);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(QRectF(rect()), 4, 4);
        }
        // The symbol is measured first and drawn whole, and the name is elided into what is left
        // after a gap of 8. In a row 200 wide the area is 192; a symbol of 40 leaves 144 for the
        // name.
        const QFontMetricsF fm(font());
        const qreal symbolW = fm.horizontalAdvance(result_.symbol);
        const QRectF area = QRectF(rect()).adjusted(4, 0, -4, 0);
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(area, Qt::AlignRight | Qt::AlignVCenter, result_.symbol);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(area.adjusted(0, 0, -symbolW - 8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(result_.name, Qt::ElideRight, area.width() - symbolW - 8));
    }
    // The hover fill depends on underMouse() at paint time, so entering and leaving must each
    // request a repaint.
    void enterEvent(QEnterEvent* e) override {
        QAbstractButton::enterEvent(e);
        update();
    }
    void leaveEvent(QEvent* e) override {
        QAbstractButton::leaveEvent(e);
        update();
    }

private:
    SearchResult result_;
};
}  // namespace

// The form is created before the body runs because the price field and the currency label read
// their first values from it. As a Qt::Popup the window also closes when the user clicks outside
// it.
ManualPriceEditor::ManualPriceEditor(Store& store, ViewState& view, const Item& item, QWidget* parent)
    : QFrame(parent, Qt::Popup), form_(new ManualPriceForm(store, view, item, this)) {
    setFixedWidth(width);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);

    auto* name = new QLabel(item.name, this);
    name->setFont(Tone::sized(name->font(), 13, QFont::DemiBold));
    // Elided only after the font is set, since the measurement must use the larger semibold font.
    name->setText(QFontMetricsF(name->font()).elidedText(item.name, Qt::ElideRight, width - 28));
    layout->addWidget(name);
    layout->addWidget(wrapping(t(QStringLiteral("No live quote for this listing. Enter the current price, e.g. from your broker.")), 11, this));

    auto* priceRow = new QHBoxLayout;
    price_ = new QLineEdit(form_->priceText(), this);
    price_->setPlaceholderText(t(QStringLiteral("Price")));
    price_->setFixedWidth(110);
    currency_ = new QLabel(form_->currency(), this);
    currency_->setForegroundRole(QPalette::PlaceholderText);
    priceRow->addWidget(price_);
    priceRow->addWidget(currency_);
    priceRow->addStretch();
    layout->addLayout(priceRow);

    auto* followsRow = new QHBoxLayout;
    auto* follows = new QLabel(t(QStringLiteral("Follows")), this);
    picker_ = new QComboBox(this);
    follows->setBuddy(picker_);
    followsRow->addWidget(follows);
    followsRow->addWidget(picker_, 1);
    layout->addLayout(followsRow);

    search_ = new QLineEdit(this);
    search_->setPlaceholderText(t(QStringLiteral("Search stock, ETF, symbol or ISIN")));
    layout->addWidget(search_);
    resultBox_ = new QWidget(this);
    resultLayout_ = new QVBoxLayout(resultBox_);
    resultLayout_->setContentsMargins(0, 0, 0, 0);
    resultLayout_->setSpacing(0);
    layout->addWidget(resultBox_);
    searchNotice_ = wrapping(QString(), 11, this);
    layout->addWidget(searchNotice_);

    failure_ = wrapping(t(QStringLiteral("No quote for this reference. Please choose another one.")), 11, this);
    QPalette red = failure_->palette();
    red.setColor(QPalette::PlaceholderText, Color::down());
    red.setColor(QPalette::WindowText, Color::down());
    failure_->setPalette(red);
    layout->addWidget(failure_);
    layout->addWidget(wrapping(t(QStringLiteral("The price then moves with the chosen reference until you change it.")), 10, this));

    auto* buttons = new QHBoxLayout;
    remove_ = new QPushButton(t(QStringLiteral("Remove")), this);
    QPalette destructive = remove_->palette();
    destructive.setColor(QPalette::ButtonText, Color::down());
    remove_->setPalette(destructive);
    cancel_ = new QPushButton(t(QStringLiteral("Cancel")), this);
    save_ = new QPushButton(t(QStringLiteral("Save")), this);
    save_->setDefault(true);
    buttons->addWidget(remove_);
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    layout->addLayout(buttons);

    // textEdited fires for typing only, not for setText(), so the values sync() writes into the
    // fields do not travel back to the form as edits.
    connect(price_, &QLineEdit::textEdited, form_, &ManualPriceForm::setPriceText);
    connect(price_, &QLineEdit::returnPressed, form_, &ManualPriceForm::save);
    // activated likewise reports only the user's choice. An entry without a reference carries an
    // invalid QVariant, which becomes nullopt here.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        const QVariant ref = picker_->itemData(index);
        form_->setRef(ref.isValid() ? std::optional(ref.toString()) : std::nullopt);
    });
    connect(search_, &QLineEdit::textEdited, form_, &ManualPriceForm::setSearchText);
    connect(save_, &QPushButton::clicked, form_, &ManualPriceForm::save);
    connect(cancel_, &QPushButton::clicked, form_, &ManualPriceForm::cancel);
    connect(remove_, &QPushButton::clicked, form_, &ManualPriceForm::remove);
    connect(form_, &ManualPriceForm::changed, this, &ManualPriceEditor::sync);
    connect(form_, &ManualPriceForm::closed, this, &QWidget::close);
    // The signal covers later changes only; this first call fills the picker and sets which parts
    // are visible.
    sync();
    price_->setFocus();
}

// Rebuilds the entries only when their labels differ from those shown last; otherwise just the
// selection moves, which leaves the combo box undisturbed during frequent syncs.
void ManualPriceEditor::fillPicker() {
    const QList<ManualPriceForm::Choice> choices = form_->choices();
    QStringList labels;
    for (const ManualPriceForm::Choice& c : choices) labels << c.label;
    const QSignalBlocker quiet(picker_);
    if (labels == shownChoices_) {
        picker_->setCurrentIndex(pickerIndex(form_->choiceIndex()));
        return;
    }
    shownChoices_ = labels;
    picker_->clear();
    for (const ManualPriceForm::Choice& c : choices) {
        if (c.separatorBefore) picker_->insertSeparator(picker_->count());
        picker_->addItem(c.label, c.ref ? QVariant(*c.ref) : QVariant());
    }
    picker_->setCurrentIndex(pickerIndex(form_->choiceIndex()));
}

// Turns a position among the choices into a combo box index. With A, B, a separator and C, choice
// 2 is C and gives index 3. A choice that is not found, such as -1, gives 0.
int ManualPriceEditor::pickerIndex(int choice) const {
    // Separators take a place in the combo box but are no choice.
    int seen = -1;
    for (int i = 0; i < picker_->count(); ++i) {
        // QComboBox marks its separators with this accessible description.
        if (picker_->itemData(i, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator")) continue;
        if (++seen == choice) return i;
    }
    return 0;
}

void ManualPriceEditor::sync() {
    fillPicker();
    // Written only when different, because setText() moves the cursor to the end and would disturb
    // someone typing in the middle.
    if (price_->text() != form_->priceText()) price_->setText(form_->priceText());
    search_->setVisible(form_->searchingRef());
    if (search_->text() != form_->searchText()) search_->setText(form_->searchText());

    // A result may be the very button whose click got here: it goes later.
    for (QAbstractButton* old : results_) {
        // Deletion waits for the event loop, so hiding takes the old row out of the layout at
        // once, before adjustSize() measures below.
        old->hide();
        old->deleteLater();
    }
    results_.clear();
    if (form_->searchingRef())
        for (const SearchResult& r : form_->results()) {
            auto* b = new ResultButton(r, resultBox_);
            // The result is captured by value, so the handler does not depend on the form's list,
            // which may be replaced while it runs.
            connect(b, &QAbstractButton::clicked, this, [this, r] { form_->choose(r); });
            resultLayout_->addWidget(b);
            results_.append(b);
        }
    resultBox_->setVisible(!results_.isEmpty());
    searchNotice_->setText(form_->searchNotice());
    searchNotice_->setVisible(!searchNotice_->text().isEmpty());
    failure_->setVisible(form_->failed());
    remove_->setVisible(form_->removable());
    save_->setEnabled(form_->canSave());
    // Comes last, since the size depends on which parts were shown or hidden above.
    adjustSize();
}

// Takes the anchor in global coordinates and tries the right side first, then below, then above.
// Say the screen is 1000 by 800 from the origin, the popup 280 by 300, and the anchor 300 by 56 at
// (600, 700). The right side would end at 1187, so x becomes 619; below would end at 1059, so y
// becomes 396.
void ManualPriceEditor::showAt(const QRect& anchor) {
    adjustSize();
    const QSize size = sizeHint().expandedTo(QSize(width, 0));
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    // With no screen under the anchor's centre, a large area starting at the anchor stands in, so
    // the popup is still placed next to it.
    const QRect area = screen ? screen->availableGeometry() : QRect(anchor.topLeft(), QSize(4000, 4000));
    QPoint at(anchor.right() + 8, anchor.center().y() - size.height() / 2);
    if (at.x() + size.width() > area.right()) {
        at.setX(anchor.right() - size.width());
        at.setY(anchor.bottom() + 4);
        if (at.y() + size.height() > area.bottom()) at.setY(anchor.top() - 4 - size.height());
    }
    // The inner max keeps the upper bound from falling under the lower one, which std::clamp does
    // not allow. A popup larger than the screen therefore sticks to the left or top edge, where
    // its beginning stays visible.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
    move(at);
    show();
    price_->setFocus();
}

// A widget can receive more than one close event; the flag keeps dismissed() to a single emission.
void ManualPriceEditor::closeEvent(QCloseEvent* event) {
    QFrame::closeEvent(event);
    if (!closing_) {
        closing_ = true;
        Q_EMIT dismissed();
    }
}

void ManualPriceEditor::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    p.setBrush(palette().color(QPalette::Window));
    // The half-pixel inset centres the one-pixel pen on the outermost pixels, which keeps the
    // border sharp and inside the widget.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
