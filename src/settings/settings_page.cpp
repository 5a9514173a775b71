// The page's frame, header, the "General" and "Prices" cards and the quit row.
#include "settings/settings_page.h"

#include <QComboBox>
#include <QEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/prefs.h"
#include "platform/setting.h"
#include "ui/controls.h"
#include "settings/core/choices.h"
#include "settings/core/menu_bar_choice.h"
#include "settings/data_source_view.h"
#include "platform/hot_key.h"
#include "text/translation.h"
#include "shell/core/updater.h"
#include "store/store.h"
#include "ui/literal_text.h"
#include "ui/section_card.h"

namespace {
// "Quit Vendane" quits without asking.
const Setting<bool> quitHintOff{"quitHintOff", false};

// The page's scroll area. A button that is disabled while it works (the
// update check) hands the focus on; the page stays where the user scrolled
// it instead of jumping to show the next control.
class PageScroll : public QScrollArea {
public:
    explicit PageScroll(QWidget* parent) : QScrollArea(parent) {}

protected:
    // Qt calls this for the Tab key and also when the focused widget gets disabled. By then that
    // widget is already marked disabled but still holds the focus, which is how the two cases are
    // told apart. QWidget's version moves the focus without scrolling.
    bool focusNextPrevChild(bool next) override {
        if (const QWidget* from = focusWidget(); from && !from->isEnabled())
            return QWidget::focusNextPrevChild(next);
        // Ordinary tabbing, or no focused widget at all: the scroll area's version also scrolls
        // the newly focused control into view.
        return QScrollArea::focusNextPrevChild(next);
    }
};
}  // namespace

// The real dialogs, for use as Options::files. Both return an empty string on cancel, and
// exportBackup and importBackup rely on that. The titles are translated inside the functions, so
// they follow the language in force when a dialog opens.
SettingsPage::FileDialogs SettingsPage::FileDialogs::qt() {
    const QString filter = QStringLiteral("JSON (*.json)");
    // The members are filled by position: saving comes first, opening second. The filter is
    // captured by value because the functions outlive this call.
    return {[filter](QWidget* parent, const QString& proposed) {
                return QFileDialog::getSaveFileName(parent, t(QStringLiteral("Export")),
                                                    QDir::home().filePath(proposed), filter);
            },
            [filter](QWidget* parent) {
                return QFileDialog::getOpenFileName(parent, t(QStringLiteral("Import")), QDir::homePath(), filter);
            }};
}

// The initialisers after options_ read the member, since the parameter has been moved from;
// options_ must therefore be declared before updater_ and dataSource_. An updater passed in is not
// owned and has to outlive the page. The data source model belongs to the page, not to its view,
// so its state survives a rebuild.
SettingsPage::SettingsPage(Store& store, Options options, QWidget* parent)
    : QWidget(parent), store_(store), options_(std::move(options)),
      updater_(options_.updater ? *options_.updater : Updater::shared()),
      dataSource_(new DataSourceModel(store, options_.keyring, this)), scroll_(new PageScroll(this)) {
    setObjectName(QStringLiteral("settingsPage"));
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frame->addWidget(scroll_);
    build();
    // Connected once here and not in build(), because showHotKey looks the current controls up by
    // name and so works for each new set of cards.
    connect(&store_, &Store::hotkeyEnabledChanged, this, [this] { showHotKey(); });
    // A desktop may grant or refuse the key some time after the switch.
    connect(&HotKey::shared(), &HotKey::registeredChanged, this, [this] { showHotKey(); });
}

void SettingsPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Every text is read through the translation when built: a new language
    // builds the cards again, keeping the page's own state.
    if (event->type() == QEvent::LanguageChange) {
        // Read before build(), which swaps the scrolled widget and with it the scroll range.
        const int at = scroll_->verticalScrollBar()->value();
        build();
        // The new cards are not laid out yet, so the scroll bar may still have too small a range
        // and would cut the value: 400 with a maximum of 0 becomes 0. Waiting for the event loop
        // gives the layout its turn, and the timer is dropped if the page goes first.
        QTimer::singleShot(0, this, [this, at] { scroll_->verticalScrollBar()->setValue(at); });
    }
}

// Runs from the constructor and again for each language change, so it must be repeatable. Whatever
// has to outlast the cards is kept in members, such as newPortfolio_, backupMessage_ and
// loginError_, and connections that touch a card's widgets use one of those widgets as context.
void SettingsPage::build() {
    body_ = new QWidget;
    body_->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(body_);
    // As tall as the cards are at the page's width: the minimum of wrapped
    // texts (each at its narrowest) would add an empty band below the end.
    stack->setSizeConstraint(QLayout::SetNoConstraint);
    body_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(16);
    stack->addWidget(header());
    auto* source = new SectionCard(t(QStringLiteral("Data source")));
    source->setObjectName(QStringLiteral("dataSourceCard"));
    // The page's own model is passed in, so the new view picks up where the old one was; false
    // asks for the full form.
    source->add(new DataSourceView(store_, dataSource_, false));
    stack->addWidget(source);
    stack->addWidget(generalCard());
    stack->addWidget(pricesCard());
    stack->addWidget(barCard());
    stack->addWidget(portfoliosCard());
    stack->addWidget(backupCard());
    stack->addWidget(importCard());
    stack->addWidget(brokerCard());
    stack->addWidget(aboutCard());
    stack->addWidget(quitRow());
    // Takes up the spare height when the page is taller than the cards, which would otherwise be
    // spread among them.
    stack->addStretch(1);
    // The old cards leave the tree at once; one of their controls may be
    // what asked for the rebuild, so they are deleted later.
    QWidget* old = scroll_->takeWidget();
    // setWidget deletes whatever widget the area still holds, at once. That is why the old body
    // was taken out first; the area now owns the new one.
    scroll_->setWidget(body_);
    // Null on the first build, when the area was still empty.
    if (old) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    scroll_->viewport()->setAutoFillBackground(false);
}

QWidget* SettingsPage::header() {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(Page::label(t(QStringLiteral("Settings")), 20, QFont::Bold));
    row->addStretch(1);
    auto* close = new RoundIconButton(QStringLiteral("xmark"), 22, 9, t(QStringLiteral("Close")));
    close->setObjectName(QStringLiteral("close"));
    connect(close, &QAbstractButton::clicked, this, [this] {
        // The page does not close itself; without an onClose callback the button has no effect.
        if (options_.onClose) options_.onClose();
    });
    row->addWidget(close);
    return w;
}

// Ties a combo box to one store value in both directions. The value callback reads it, the choose
// callback writes it, and changed is the store signal that makes the box read again. The entry's
// data is compared and passed on, never its translated text.
QComboBox* SettingsPage::picker(const char* name, const QList<Choices::Option>& options, void (Store::*changed)(),
                                std::function<QString()> value, std::function<void(const QString&)> choose) {
    auto* box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    box->setFont(Tone::font(12));
    box->setFixedWidth(150);
    for (const Choices::Option& o : options) box->addItem(o.text, o.value);
    // Follows the store, also when the value changes elsewhere.
    const auto show = [box, value] { box->setCurrentIndex(std::max(0, box->findData(value()))); };
    // A value missing from the options gives -1 from findData, which the lambda raises to 0. The
    // first entry is then shown, but the store keeps its value until the user picks something.
    show();
    connect(&store_, changed, box, show);
    // activated is emitted for the user's choice only, so the setCurrentIndex above does not write
    // to the store.
    connect(box, &QComboBox::activated, this, [box, choose](int i) { choose(box->itemData(i).toString()); });
    return box;
}

QWidget* SettingsPage::row(const QString& title, QWidget* control) {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = Page::label(title, 13);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    row->addWidget(control, 0, Qt::AlignVCenter);
    // The visible title is a separate label, so the control gets the same text as its name for
    // screen readers.
    control->setAccessibleName(title);
    return w;
}

SectionCard* SettingsPage::generalCard() {
    auto* card = new SectionCard(t(QStringLiteral("General")));

    // Segmented works with positions, not values. The titles and both lambdas use this one list,
    // so position 1 stands for looks[1] when reading and when writing.
    const QList<Choices::Option> looks = Choices::appearances();
    QStringList titles;
    for (const auto& o : looks) titles << o.text;
    auto* appearance = new Segmented(titles);
    appearance->setObjectName(QStringLiteral("appearance"));
    appearance->setFixedWidth(190);
    const auto showLook = [this, appearance, looks] {
        // A stored value that matches no entry leaves the first segment selected.
        int at = 0;
        for (int i = 0; i < looks.size(); ++i)
            if (looks[i].value == store_.appearance()) at = i;
        appearance->setCurrent(at);
    };
    showLook();
    connect(&store_, &Store::appearanceChanged, appearance, showLook);
    connect(appearance, &Segmented::picked, this, [this, looks](int i) { store_.setAppearance(looks[i].value); });
    card->add(row(t(QStringLiteral("Appearance")), appearance));

    // Choosing a language can lead to a LanguageChange and so to build() while this box is still
    // handling the click. It is one reason why old cards are deleted later and not at once.
    auto* language = picker("language", Choices::languages(), &Store::languageChanged, [this] { return store_.language(); },
                            [this](const QString& code) { store_.setLanguage(code); });
    card->add(row(t(QStringLiteral("Language")), language));

    auto* currency = picker("currency", Choices::currencies(), &Store::displayCurrencyChanged,
                            [this] { return store_.displayCurrency(); },
                            [this](const QString& code) { store_.setDisplayCurrency(code); });
    card->add(row(t(QStringLiteral("Display currency")), currency));

    auto* market = picker("market", Choices::markets(), &Store::marketChanged, [this] { return store_.market(); },
                          [this](const QString& code) { store_.setMarket(code); });
    card->add(row(t(QStringLiteral("Preferred exchange")), market));
    card->add(Page::note(t(QStringLiteral("Used to pick the listing when importing by ISIN and to sort search results.")), 11));

    auto* login = new Switch;
    login->setObjectName(QStringLiteral("launchAtLogin"));
    auto* loginError = Page::note(QString(), 10, Tone::Kind::down);
    loginError->setObjectName(QStringLiteral("loginError"));
    const auto showLogin = [this, login, loginError] {
        login->setChecked(store_.launchAtLogin());
        loginError->setText(loginError_.value_or(QString()));
        // Hidden without an error, so that the empty note takes no room in the card.
        loginError->setVisible(loginError_.has_value());
    };
    showLogin();
    connect(&store_, &Store::launchAtLoginChanged, login, showLogin);
    // The store reports the login item's state after the attempt; the switch follows that.
    connect(login, &Switch::clicked, this, [this, showLogin](bool on) {
        // An attempt without an error returns no text, which also clears the message of an earlier
        // failure.
        loginError_ = store_.setLaunchAtLogin(on);
        // Called by hand because a failed attempt may leave the store's value as it was, with no
        // signal. The click has already moved the switch, and this puts it back to the real state.
        showLogin();
    });
    card->add(row(t(QStringLiteral("Open automatically when you log in")), login));
    card->add(loginError);

    auto* hotKey = new Switch;
    hotKey->setObjectName(QStringLiteral("hotKey"));
    auto* hotKeyNote = Page::note(QString(), 11);
    hotKeyNote->setObjectName(QStringLiteral("hotKeyNote"));
    connect(hotKey, &Switch::clicked, this, [this](bool on) { store_.setHotkeyEnabled(on); });
    card->add(row(t(QStringLiteral("Keyboard shortcut Ctrl+Alt+S")), hotKey));
    card->add(hotKeyNote);
    // Both widgets are handed over, since the card is not in body_ yet and could not be searched.
    showHotKey(hotKey, hotKeyNote);
    return card;
}

// Called with its widgets while the card is built, and without them from the signals connected in
// the constructor; then they are looked up in the current body. If either is missing, neither is
// touched.
void SettingsPage::showHotKey(Switch* hotKey, ToneLabel* note) {
    if (!hotKey && body_) hotKey = body_->findChild<Switch*>(QStringLiteral("hotKey"));
    if (!note && body_) note = body_->findChild<ToneLabel*>(QStringLiteral("hotKeyNote"));
    if (!hotKey || !note) return;
    hotKey->setChecked(store_.hotkeyEnabled());
    // The switch shows what the user asked for, while the note also depends on whether the key is
    // really registered. The two can differ, for example when the key is enabled but the desktop
    // has refused it.
    const Choices::HotKeyNote shown = Choices::hotKeyNote(store_.hotkeyEnabled(), HotKey::shared().registered());
    note->setText(shown.text);
    note->setTone(shown.warning ? Tone::Kind::orange : Tone::Kind::secondary);
}

SectionCard* SettingsPage::pricesCard() {
    auto* card = new SectionCard(t(QStringLiteral("Prices")));

    auto* interval = new QComboBox;
    interval->setObjectName(QStringLiteral("interval"));
    interval->setFont(Tone::font(12));
    interval->setFixedWidth(150);
    for (const auto& [text, seconds] : Choices::refreshIntervals()) interval->addItem(text, seconds);
    const auto showInterval = [this, interval] {
        const int at = interval->findData(store_.refreshInterval());
        // An interval that is not offered shows the entry for 30 seconds: if 45 were stored
        // without an entry of its own, findData gives -1 and the box shows 30, while the store
        // keeps 45.
        interval->setCurrentIndex(at >= 0 ? at : interval->findData(30.0));
    };
    showInterval();
    connect(&store_, &Store::refreshIntervalChanged, interval, showInterval);
    connect(interval, &QComboBox::activated, this,
            [this, interval](int i) { store_.setRefreshInterval(interval->itemData(i).toDouble()); });
    card->add(row(t(QStringLiteral("Refresh every")), interval));

    auto* menuBar = new QPushButton;
    menuBar->setObjectName(QStringLiteral("menuBar"));
    menuBar->setFont(Tone::font(12));
    menuBar->setFixedWidth(150);
    // setMenu does not take ownership, so the button is made the menu's parent to have the two
    // deleted together.
    auto* menu = new QMenu(menuBar);
    menuBar->setMenu(menu);
    const auto showLabel = [this, menuBar] {
        const QString label = MenuBarChoice::label(store_);
        menuBar->setToolTip(label);
        // Shortened to 120 of the button's 150 pixels, which leaves 30 for the frame and the menu
        // arrow; the tooltip keeps the full text. literalText comes last, so the plain label is
        // what gets measured.
        menuBar->setText(literalText(menuBar->fontMetrics().elidedText(label, Qt::ElideRight, 120)));
    };
    showLabel();
    // Refreshed for a change in any of the three lists, as the label is worked out from the store
    // as a whole. The signals can share one loop only because they have the same signature.
    for (auto signal : {&Store::menuBarSymbolsChanged, &Store::itemsChanged, &Store::indicesChanged})
        connect(&store_, signal, menuBar, showLabel);
    // Filled each time it opens, so the candidates and check marks are current without following
    // the store's signals.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // Also deletes the actions of the last opening, since the menu owns them.
        menu->clear();
        // Saved even when nothing was chosen before.
        menu->addAction(t(QStringLiteral("Icon only")), this, [this] { store_.setMenuBarSymbols({}); });
        menu->addSeparator();
        for (const MenuBarChoice::Candidate& c : MenuBarChoice::candidates(store_)) {
            QAction* a = menu->addAction(literalText(c.name));
            a->setCheckable(true);
            a->setChecked(store_.menuBarSymbols().contains(c.symbol));
            a->setData(c.symbol);
            // triggered comes from the user's choice and not from setChecked, so setting the marks
            // above toggles nothing. The symbol is copied because the candidates are gone once the
            // menu has been filled.
            connect(a, &QAction::triggered, this, [this, symbol = c.symbol] { store_.toggleMenuBar(symbol); });
        }
    });
    card->add(row(t(QStringLiteral("Show in tray")), menuBar));
    card->add(Page::note(t(QStringLiteral("Prices, positions and portfolio totals are shown in the display currency. "
                                          "Charts use the trading currency.")),
                         11));
    return card;
}

QWidget* SettingsPage::quitRow() {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    auto* quit = new QPushButton(t(QStringLiteral("Quit Vendane")));
    quit->setObjectName(QStringLiteral("quit"));
    quit->setFont(Tone::font(11));
    connect(quit, &QPushButton::clicked, this, &SettingsPage::quitPressed);
    row->addWidget(quit);
    return w;
}

void SettingsPage::quitPressed() {
    // True once "Quit, don't show again" has been chosen; the question is then skipped for good.
    if (quitHintOff.get(store_.defaults())) {
        quit();
        return;
    }
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("quitQuestion"));
    box->setWindowTitle(QStringLiteral("Vendane"));
    box->setIcon(QMessageBox::Question);
    box->setText(t(QStringLiteral("Quit Vendane?")));
    box->setInformativeText(t(QStringLiteral("Start it again from your desktop's applications menu → Vendane.")));
    QAbstractButton* now = box->addButton(t(QStringLiteral("Quit")), QMessageBox::DestructiveRole);
    QAbstractButton* always = box->addButton(t(QStringLiteral("Quit, don't show again")), QMessageBox::AcceptRole);
    QAbstractButton* cancel = box->addButton(t(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    // Return and Escape both end in Cancel, so a stray key does not quit. The cast is valid
    // because addButton with a text makes a QPushButton.
    box->setDefaultButton(static_cast<QPushButton*>(cancel));
    box->setEscapeButton(cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the answer arrives here and not as a return value. Cancel matches
    // neither test and only closes the box, which then deletes itself.
    connect(box, &QMessageBox::buttonClicked, this, [this, now, always](QAbstractButton* chosen) {
        // Saved before quit(), which may end the program.
        if (chosen == always) quitHintOff.set(true, store_.defaults());
        if (chosen == now || chosen == always) quit();
    });
    box->open();
}

// A callback in the options takes the place of ending the application, so a caller can decide what
// quitting means.
void SettingsPage::quit() {
    if (options_.quit)
        options_.quit();
    else
        QCoreApplication::quit();
}
