// The cards after "Prices": bar, portfolios, backup, import, broker, about.
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/controls.h"
#include "settings/core/backup_files.h"
#include "settings/core/choices.h"
#include "text/trim.h"
#include "settings/settings_page.h"
#include "text/translation.h"
#include "shell/core/updater.h"
#include "ui/flow_chips.h"
#include "store/store.h"
#include "ui/import_hint.h"
#include "ui/section_card.h"

namespace {
// FlowChips asks whether a chip is on when it paints.
void repaintChips(FlowChips* chips) {
    // Asks for a repaint and builds nothing new, because this may run while a chip's own click is
    // still being handled: the click changes the store, and the store's signal leads here.
    chips->update();
    for (QWidget* chip : chips->findChildren<QWidget*>()) chip->update();
}
}  // namespace

// The page hands the chips no on/off state. They ask store_.inBar() for it, a click writes to the
// store, and indicesChanged brings the repaint, so changes made elsewhere show up the same way.
SectionCard* SettingsPage::barCard() {
    auto* card = new SectionCard(t(QStringLiteral("Bar")));
    card->add(Page::note(t(QStringLiteral("Choose what appears in the bar at the bottom. Drag tiles there to reorder.")), 11));
    for (BarKind kind : BarKinds::allCases) {
        auto* heading = Page::label(BarKinds::title(kind), 12, QFont::DemiBold);
        heading->setContentsMargins(0, 4, 0, 0);
        card->add(heading);
        auto* chips = new FlowChips(
            Choices::barChips(kind),
            [this](const FlowChips::Item& item) {
                // The store's state at the moment of the click decides, not what the chip last
                // painted. The second half of the item is needed only for adding; removal goes by
                // the symbol alone.
                if (store_.inBar(item.first))
                    store_.removeIndex(item.first);
                else
                    store_.addToBar(item.first, item.second);
            },
            [this](const QString& symbol) { return store_.inBar(symbol); });
        chips->setObjectName(QStringLiteral("chips-") + BarKinds::toString(kind));
        // The chips are the connection's context, so it ends when build() replaces the cards. With
        // the page as context the lambda would stay connected and call into a deleted widget.
        connect(&store_, &Store::indicesChanged, chips, [chips] { repaintChips(chips); });
        card->add(chips);
    }
    auto* reset = new LinkButton(t(QStringLiteral("Restore default")), 11);
    reset->setObjectName(QStringLiteral("restoreBar"));
    auto* pad = new QWidget;
    auto* padLayout = new QHBoxLayout(pad);
    padLayout->setContentsMargins(0, 4, 0, 0);
    padLayout->addWidget(reset);
    padLayout->addStretch(1);
    // Only the store is changed here; the chips are left to the indicesChanged connections made in
    // the loop above.
    connect(reset, &QPushButton::clicked, this, [this] { store_.resetIndices(); });
    card->add(pad);
    return card;
}

// Existing portfolios are listed by showRows, which follows the store. The input row below keeps
// its text in newPortfolio_, so a half-typed name survives when a language change builds the card
// again.
SectionCard* SettingsPage::portfoliosCard() {
    auto* card = new SectionCard(t(QStringLiteral("Portfolios")));
    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("portfolioRows"));
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(6);
    card->add(rows);

    // Rows are rebuilt only when the portfolios themselves change, never
    // for a rename: the field being typed in stays.
    const auto showRows = [this, rows, rowsLayout] {
        // The ids in their order are the key for "same rows". With a and b on screen, renaming b
        // gives the same list and only the texts are updated; deleting b gives just a, which
        // differs, so the rows are made again.
        QStringList ids;
        for (const Portfolio& p : store_.portfolios()) ids << p.id;
        // With a single portfolio its delete button is hidden, so the last one cannot be deleted
        // from this page.
        const bool several = store_.portfolios().size() >= 2;
        // Before the first run the property is unset and reads as an empty list. With no
        // portfolios that already matches, and the function returns with no rows, which is the
        // right picture.
        if (rows->property("ids").toStringList() == ids) {
            for (const Portfolio& p : store_.portfolios()) {
                // Typing in a field renames the portfolio, and the store's signal can come
                // straight back here. Setting the text would move the cursor to the end, so a
                // field that already shows the name is left alone.
                if (auto* field = rows->findChild<QLineEdit*>(QStringLiteral("name-") + p.id); field && field->text() != p.name)
                    field->setText(p.name);
                if (auto* trash = rows->findChild<QWidget*>(QStringLiteral("delete-") + p.id)) trash->setVisible(several);
            }
            return;
        }
        rows->setProperty("ids", ids);
        while (QLayoutItem* item = rowsLayout->takeAt(0)) {
            // A row's own delete button may be what changed the list.
            if (QWidget* w = item->widget()) {
                // Taking the row out of the tree at once matters as well as deleting it later: a
                // new row may carry the same object name, and findChild must not meet the old one.
                // Without a parent, deleteLater is what frees it.
                w->hide();
                w->setParent(nullptr);
                w->deleteLater();
            }
            // takeAt hands the layout item to the caller, and deleting that item does not delete
            // the widget it held; the two are freed separately.
            delete item;
        }
        for (const Portfolio& p : store_.portfolios()) {
            // Made inside the card: a control shown before it has a parent
            // is a window of its own for a moment, and takes the focus.
            auto* line = new QWidget(rows);
            auto* h = new QHBoxLayout(line);
            h->setContentsMargins(0, 0, 0, 0);
            auto* field = Page::softField();
            field->setObjectName(QStringLiteral("name-") + p.id);
            field->setFont(Tone::font(13));
            field->setText(p.name);
            field->setCursorPosition(0);  // a long name shows its beginning
            field->setAccessibleName(t(QStringLiteral("Portfolio name")));
            // Saved with every keystroke, as typed.
            connect(field, &QLineEdit::textEdited, this, [this, id = p.id](const QString& text) {
                // textEdited comes from the user's typing and not from setText, so the name
                // updates above are not written back. The id is captured by value because p does
                // not outlive the loop.
                store_.renamePortfolio(id, text);
            });
            h->addWidget(field, 1);
            auto* trash = new SymbolButton(QStringLiteral("trash"), 14, Tone::Kind::secondary,
                                           t(QStringLiteral("Delete portfolio")), line);
            trash->setObjectName(QStringLiteral("delete-") + p.id);
            trash->setVisible(several);
            connect(trash, &QAbstractButton::clicked, this, [this, id = p.id] { store_.deletePortfolio(id); });
            h->addWidget(trash);
            rowsLayout->addWidget(line);
        }
    };
    showRows();
    // Tied to the rows widget, so that a rebuilt page leaves no connection behind that points at
    // the old layout.
    connect(&store_, &Store::portfoliosChanged, rows, showRows);

    auto* addRow = new QWidget;
    auto* h = new QHBoxLayout(addRow);
    h->setContentsMargins(0, 0, 0, 0);
    auto* field = Page::softField();
    field->setObjectName(QStringLiteral("newPortfolio"));
    field->setFont(Tone::font(13));
    field->setPlaceholderText(t(QStringLiteral("New portfolio, e.g. Trade Republic")));
    // Set before textChanged is connected, so restoring the draft does not run the handler. The
    // button's state therefore has to be worked out by hand below.
    field->setText(newPortfolio_);
    auto* add = new QPushButton(t(QStringLiteral("Add")));
    add->setObjectName(QStringLiteral("addPortfolio"));
    add->setFont(Tone::font(11));
    add->setEnabled(!trimBlanks(newPortfolio_).isEmpty());
    // textChanged also reports changes made by code, unlike textEdited. The clear() in
    // addPortfolio thus comes through here too and disables the button again.
    connect(field, &QLineEdit::textChanged, this, [this, add](const QString& text) {
        // Kept untrimmed, so a rebuild gives back exactly what was typed. A draft of two spaces is
        // kept as it is but leaves the button disabled.
        newPortfolio_ = text;
        add->setEnabled(!trimBlanks(text).isEmpty());
    });
    // Return reaches addPortfolio even while the button is disabled, which is why that method
    // tests for an empty name itself.
    connect(field, &QLineEdit::returnPressed, this, &SettingsPage::addPortfolio);
    connect(add, &QPushButton::clicked, this, &SettingsPage::addPortfolio);
    h->addWidget(field, 1);
    h->addWidget(add);
    card->add(addRow);
    return card;
}

void SettingsPage::addPortfolio() {
    const QString name = trimBlanks(newPortfolio_);
    if (name.isEmpty()) return;
    // The new row is not made here; it comes from portfoliosChanged through showRows.
    store_.addPortfolio(name);
    newPortfolio_.clear();
    // Looked up by name in the current body, since the field is a different widget after each
    // rebuild.
    if (auto* field = body_->findChild<QLineEdit*>(QStringLiteral("newPortfolio"))) field->clear();
}

SectionCard* SettingsPage::backupCard() {
    auto* card = new SectionCard(t(QStringLiteral("Backup")));
    auto* buttons = new QWidget;
    auto* h = new QHBoxLayout(buttons);
    h->setContentsMargins(0, 0, 0, 0);
    auto* exporting = new QPushButton(t(QStringLiteral("Export…")));
    exporting->setObjectName(QStringLiteral("exportBackup"));
    auto* importing = new QPushButton(t(QStringLiteral("Import…")));
    importing->setObjectName(QStringLiteral("importBackup"));
    for (QPushButton* b : {exporting, importing}) {
        b->setFont(Tone::font(11));
        h->addWidget(b);
    }
    h->addStretch(1);
    card->add(buttons);
    auto* message = Page::note(QString(), 11);
    message->setObjectName(QStringLiteral("backupMessage"));
    card->add(message);
    connect(exporting, &QPushButton::clicked, this, &SettingsPage::exportBackup);
    connect(importing, &QPushButton::clicked, this, &SettingsPage::importBackup);
    // The label is passed in because the card is not yet part of body_ at this point, and a lookup
    // by name would not find it.
    showBackupMessage(message);
    return card;
}

// Without a label, as after an export or import, the one on screen is looked up. Until there is a
// message the line explains what a backup holds; the message is a member, so it outlasts a
// rebuild.
void SettingsPage::showBackupMessage(QLabel* label) {
    if (!label && body_) label = body_->findChild<QLabel*>(QStringLiteral("backupMessage"));
    if (label)
        label->setText(backupMessage_.value_or(t(QStringLiteral("Saves favorites, portfolios, bar and alerts as a file."))));
}

void SettingsPage::exportBackup() {
    // Nothing to offer when the document cannot be made.
    if (!store_.exportData()) return;
    window()->activateWindow();
    const QString path = options_.files.save(this, QString::fromLatin1(BackupFiles::proposedName));
    // An empty path means the dialog was cancelled; the message of an earlier export or import
    // then stays.
    if (path.isEmpty()) return;
    // The page does not examine the outcome: what exportTo returns is what the line shows.
    backupMessage_ = BackupFiles::exportTo(store_, path);
    showBackupMessage();
}

void SettingsPage::importBackup() {
    window()->activateWindow();
    const QString path = options_.files.open(this);
    if (path.isEmpty()) return;
    // Other cards are not refreshed from here; they rely on the store signals they are connected
    // to.
    backupMessage_ = BackupFiles::importFrom(store_, path);
    showBackupMessage();
}

SectionCard* SettingsPage::importCard() {
    auto* card = new SectionCard(t(QStringLiteral("Import a portfolio")));
    card->add(new ImportHint);
    return card;
}

SectionCard* SettingsPage::brokerCard() {
    auto* card = new SectionCard(t(QStringLiteral("Broker")));
    auto* broker = picker("broker", Choices::brokers(), &Store::brokerIDChanged, [this] { return store_.brokerID(); },
                          [this](const QString& id) { store_.setBrokerID(id); });
    card->add(row(t(QStringLiteral("Default broker")), broker));
    card->add(Page::note(t(QStringLiteral("Opens the broker's app if it is installed, otherwise its official login page "
                                          "in your browser. Your browser keeps you signed in – Vendane never stores "
                                          "login data.")),
                         11));
    return card;
}

SectionCard* SettingsPage::aboutCard() {
    auto* card = new SectionCard(t(QStringLiteral("About")));

    auto* identity = new QWidget;
    auto* h = new QHBoxLayout(identity);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    h->addWidget(new ToneIcon(QStringLiteral("chart-axes"), 26, Tone::Kind::accent));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(Page::label(QStringLiteral("Vendane"), 13, QFont::DemiBold));
    // QStringLiteral takes only a literal, so VENDANE_VERSION must expand to a quoted string.
    auto* version = Page::note(Choices::versionLine(QStringLiteral(VENDANE_VERSION)), 11);
    version->setObjectName(QStringLiteral("version"));
    names->addWidget(version);
    h->addLayout(names);
    h->addStretch(1);
    card->add(identity);

    auto* updates = new QWidget;
    auto* u = new QHBoxLayout(updates);
    u->setContentsMargins(0, 0, 0, 0);
    auto* automatic = new WrapCheckBox(t(QStringLiteral("Check for updates automatically")));
    automatic->setObjectName(QStringLiteral("autoCheck"));
    automatic->setFont(Tone::font(12));
    // Set before toggled is connected, so showing the saved value does not write it back.
    automatic->setChecked(updater_.autoCheck());
    connect(automatic, &QCheckBox::toggled, this, [this](bool on) { updater_.setAutoCheck(on); });
    // The box and the updater set each other, yet this cannot go round for ever: toggled is
    // emitted only when the check state really changes.
    connect(&updater_, &Updater::autoCheckChanged, automatic, &QCheckBox::setChecked);
    auto* check = new QPushButton(t(QStringLiteral("Check for Updates…")));
    check->setObjectName(QStringLiteral("checkUpdates"));
    check->setFont(Tone::font(11));
    // The signal reports later changes only, so the present state is read once by hand. If the
    // button holds the focus when it is disabled, PageScroll keeps the page from jumping.
    check->setEnabled(updater_.canCheck());
    connect(&updater_, &Updater::canCheckChanged, check, &QPushButton::setEnabled);
    connect(check, &QPushButton::clicked, this, [this] {
        window()->activateWindow();
        updater_.checkForUpdates();
    });
    u->addWidget(automatic);
    u->addStretch(1);
    u->addWidget(check);
    card->add(updates);

    card->add(Page::note(t(QStringLiteral("Prices come from your own data account. The delay depends on your plan and "
                                          "the exchange. Prices can differ slightly from your broker.")),
                         11));
    card->add(Page::note(t(QStringLiteral("No investment advice. All information without guarantee.")), 11));
    return card;
}
