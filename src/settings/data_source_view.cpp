/*
 * Builds the page's widgets and fills them from the model and the store. Parts are found by object
 * name and not kept as members: build() makes a whole new body, at the start and on each language
 * change, and sync() looks the parts up and sets their text and visibility. Clicks go to the model
 * or the store, and their change signals lead back to sync(). Show and hide events tell the model
 * when the page is on screen, with shownTo_ keeping those calls in pairs.
 */
#include "settings/data_source_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/controls.h"
#include "ui/flow_chips.h"
#include "text/translation.h"
#include "ui/links.h"
#include "store/store.h"

namespace {
// Has to agree with the order of Provider::allCases, from which the picker takes its names and
// reads its index back.
int indexOf(DataProvider p) { return p == DataProvider::finnhub ? 1 : 0; }

template <class T>
T* named(QWidget* root, const char* name) {
    // Gives null when no part has that name and type, which is how sync() notices parts that the
    // compact page lacks, such as the terms.
    return root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

QHBoxLayout* hbox(int spacing) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

// A row of buttons at the start that wraps onto a further line where a long
// language makes them wider than the page.
FlowLayout* flowRow(QWidget* holder, int spacing) {
    // Marks the holder's height as depending on its width: a narrower page means more lines and so
    // a taller row.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    holder->setSizePolicy(policy);
    return new FlowLayout(spacing, holder);
}
}  // namespace

DataSourceView::DataSourceView(Store& store, bool compact, QWidget* parent)
    : DataSourceView(store, nullptr, compact, parent) {}

// A model passed in stays the caller's to delete; one made here is a child of the view and goes
// with it.
DataSourceView::DataSourceView(Store& store, DataSourceModel* model, bool compact, QWidget* parent)
    : QWidget(parent), store_(store), model_(model ? model : new DataSourceModel(store, DataSourceModel::Keyring::system(), this)),
      compact_(compact) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    build();
    // Connected after build(), which already ends with a sync() of its own.
    connect(model_, &DataSourceModel::changed, this, &DataSourceView::sync);
    // sync() takes the provider from the store and not from the model, so it listens to the store
    // directly as well.
    connect(&store_, &Store::dataProviderChanged, this, &DataSourceView::sync);
}

// Once this destructor has run, a hide event no longer reaches hideEvent(), so a view destroyed
// while shown signs off here.
DataSourceView::~DataSourceView() { leftScreen(); }

void DataSourceView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_->loadSheetURL();
    // A further show without a hide in between must not count this view twice in the model; it
    // only reads the key again.
    if (shownTo_) {
        model_->readStoredKey();
        return;
    }
    // Remembers which model was told, so that hidden() goes to the same one.
    shownTo_ = model_;
    model_->shown();
}

void DataSourceView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    leftScreen();
}

// Reached from both the hide event and the destructor. Clearing shownTo_ makes the second call do
// nothing, so the model's count drops once.
void DataSourceView::leftScreen() {
    if (shownTo_) shownTo_->hidden();
    shownTo_ = nullptr;
}

void DataSourceView::build() {
    if (body_) {
        // Out of the tree at once: lookups by name find the new parts only.
        body_->hide();
        body_->setParent(nullptr);
        // The old widgets live on until control is back in the event loop, so an event still being
        // handled in one of them can finish.
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    auto* stack = new QVBoxLayout(body_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    stack->addWidget(googleSection());
    const QString heading = t(QStringLiteral("Optional: more data with your own key"));
    if (!compact_) {
        stack->addWidget(new HairLine(Qt::Horizontal));
        auto* title = Page::label(heading, 12, QFont::DemiBold);
        title->setWordWrap(true);
        stack->addWidget(title);
        stack->addWidget(keySection());
    } else {
        auto* disclosure = new Disclosure(heading, 11);
        disclosure->setObjectName(QStringLiteral("disclosure"));
        // showKey_ belongs to the view and not to the body, so a section the user opened is open
        // again after a rebuild.
        disclosure->setChecked(showKey_);
        auto* content = new QWidget;
        auto* pad = new QVBoxLayout(content);
        pad->setContentsMargins(0, 4, 0, 0);
        pad->addWidget(keySection());
        // toggled is connected only below, so the first state has to be applied by hand.
        content->setVisible(showKey_);
        connect(disclosure, &Disclosure::toggled, this, [this, content](bool open) {
            showKey_ = open;
            content->setVisible(open);
        });
        stack->addWidget(disclosure, 0, Qt::AlignLeft);
        stack->addWidget(content);
    }
    // Takes up spare height, which keeps the sections together at the top.
    stack->addStretch(1);
    layout()->addWidget(body_);
    // New widgets know nothing of the current state; until this call the alternative rows would
    // all count as visible.
    sync();
}

QWidget* DataSourceView::googleSection() {
    auto* section = new QWidget;
    auto* stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    stack->addWidget(Page::note(t(QStringLiteral("Free prices worldwide via Google Finance: Vendane keeps a private "
                                                 "sheet in your own Google account. It can only access files it "
                                                 "created itself.")),
                                11));

    // This row and the connect row below are both built each time, and sync() shows one of them.
    auto* connected = new QWidget;
    connected->setObjectName(QStringLiteral("connectedRow"));
    auto* row = hbox(6);
    connected->setLayout(row);
    auto* state = new IconLabel(11);
    state->set(QStringLiteral("check-circle-fill"), t(QStringLiteral("Connected with Google")), Tone::Kind::up);
    auto* openSheet = new LinkButton(t(QStringLiteral("Open sheet")), 11);
    openSheet->setObjectName(QStringLiteral("openSheet"));
    auto* disconnect = new LinkButton(t(QStringLiteral("Disconnect")), 11);
    disconnect->setObjectName(QStringLiteral("disconnect"));
    // The stretch goes to the state label, which pushes the two links to the end of the row.
    row->addWidget(state, 1);
    row->addWidget(openSheet);
    row->addWidget(disconnect);
    stack->addWidget(connected);

    auto* ready = new QWidget;
    ready->setObjectName(QStringLiteral("connectRow"));
    auto* readyStack = new QVBoxLayout(ready);
    readyStack->setContentsMargins(0, 0, 0, 0);
    readyStack->setSpacing(6);
    auto* buttonRow = new QWidget;
    FlowLayout* buttons = flowRow(buttonRow, 8);
    auto* connectButton = new ProminentButton(QStringLiteral("person-check"), t(QStringLiteral("Connect with Google")));
    connectButton->setObjectName(QStringLiteral("connectGoogle"));
    auto* spinner = new Spinner;
    spinner->setObjectName(QStringLiteral("googleSpinner"));
    auto* cancel = new LinkButton(t(QStringLiteral("Cancel")), 11);
    cancel->setObjectName(QStringLiteral("cancelSignIn"));
    buttons->addWidget(connectButton);
    buttons->addWidget(spinner);
    buttons->addWidget(cancel);
    readyStack->addWidget(buttonRow);
    auto* notSetUp = Page::note(t(QStringLiteral("Google sign-in is not set up yet: set VENDANE_GOOGLE_CLIENT_ID and "
                                                 "VENDANE_GOOGLE_CLIENT_SECRET as the README describes, then start "
                                                 "Vendane again.")),
                                10, Tone::Kind::orange);
    notSetUp->setObjectName(QStringLiteral("notSetUp"));
    readyStack->addWidget(notSetUp);
    stack->addWidget(ready);

    // Placed outside both rows, so a message does not vanish together with either of them.
    auto* error = new IconLabel(11);
    error->setObjectName(QStringLiteral("googleError"));
    stack->addWidget(error);

    if (!compact_)
        stack->addWidget(Page::note(t(QStringLiteral("Google Finance prices may be delayed by up to 20 minutes and "
                                                     "are for information only. Longer charts need an optional key.")),
                                    10));

    // The returned tasks are not awaited. They run on after the click, and the model's changed()
    // brings their outcome to sync().
    connect(connectButton, &QPushButton::clicked, model_, [this] { model_->connectGoogle(); });
    connect(cancel, &QPushButton::clicked, model_, [this] { model_->cancelSignIn(); });
    connect(disconnect, &QPushButton::clicked, model_, [this] { model_->disconnectGoogle(); });
    connect(openSheet, &QPushButton::clicked, this, [this] {
        // Read at the click, so it opens the link known then; without a link nothing happens.
        if (const auto url = model_->sheetURL()) Links::open(*url);
    });
    return section;
}

QWidget* DataSourceView::keySection() {
    auto* section = new QWidget;
    auto* stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(
        Page::note(t(QStringLiteral("Your key stays in the system keyring and is only sent to the provider.")), 11));

    QStringList names;
    // The names go in in the order of allCases, so the index that the picker reports can be used
    // on the same list.
    for (DataProvider p : Provider::allCases) names << Provider::displayName(p);
    auto* picker = new Segmented(names);
    picker->setObjectName(QStringLiteral("provider"));
    stack->addWidget(picker);
    connect(picker, &Segmented::picked, this, [this](int index) {
        const DataProvider chosen = Provider::allCases[index];
        // Setting the current provider again is how removeKey() gets a refresh, so picking the
        // segment already chosen must not do it. The check also ends any echo of sync() setting
        // the picker.
        if (chosen != store_.dataProvider()) store_.setDataProvider(chosen);
    });

    // Left empty here, as the text depends on the provider; sync() fills it in.
    auto* about = Page::note(QString(), 11, Tone::Kind::primary);
    about->setObjectName(QStringLiteral("providerText"));
    stack->addWidget(about);

    auto* linkRow = new QWidget;
    FlowLayout* links = flowRow(linkRow, 6);
    // The click handler keeps the page function and asks the store for the provider when pressed,
    // so the buttons need no change when the provider does.
    const auto linkButton = [&](const char* name, const QString& title, QUrl (*page)(DataProvider)) {
        auto* b = new QPushButton(title);
        b->setObjectName(QString::fromLatin1(name));
        b->setFont(Tone::font(11));
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, [this, page] { Links::open(page(store_.dataProvider())); });
        links->addWidget(b);
    };
    linkButton("signup", t(QStringLiteral("Create free account")), &Provider::signupURL);
    linkButton("findKey", t(QStringLiteral("Find my key")), &Provider::keyURL);
    if (!compact_) linkButton("plans", t(QStringLiteral("Plans")), &Provider::pricingURL);
    stack->addWidget(linkRow);

    auto* keyRow = hbox(6);
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("keyField"));
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(t(QStringLiteral("Paste API key")));
    field->setFont(Tone::font(12));
    // The typed key is held by the model, so a rebuild in the middle of typing brings it back.
    field->setText(model_->key());
    auto* save = new QPushButton(t(QStringLiteral("Save")));
    save->setObjectName(QStringLiteral("saveKey"));
    save->setFont(Tone::font(11));
    keyRow->addWidget(field, 1);
    keyRow->addWidget(save);
    stack->addLayout(keyRow);
    // textEdited comes from the user's typing and not from setText(), so sync() writing the
    // model's key into the field does not come back as an edit.
    connect(field, &QLineEdit::textEdited, model_, &DataSourceModel::setKey);
    // Return works without the button, whose enabled state does not apply here; save() checks for
    // a blank key itself.
    connect(field, &QLineEdit::returnPressed, model_, [this] { model_->save(); });
    connect(save, &QPushButton::clicked, model_, [this] { model_->save(); });

    // The status line: one of a busy sign, the last result or the stored key.
    auto* status = new QWidget;
    auto* lines = new QVBoxLayout(status);
    lines->setContentsMargins(0, 0, 0, 0);
    auto* spinnerRow = new QWidget;
    auto* spinnerLayout = hbox(6);
    spinnerRow->setLayout(spinnerLayout);
    auto* spinner = new Spinner;
    spinner->setObjectName(QStringLiteral("keySpinner"));
    spinnerLayout->addWidget(spinner);
    spinnerLayout->addStretch(1);
    auto* result = new IconLabel(11);
    result->setObjectName(QStringLiteral("keyStatus"));
    auto* savedRow = new QWidget;
    savedRow->setObjectName(QStringLiteral("keySaved"));
    auto* savedLayout = hbox(6);
    savedRow->setLayout(savedLayout);
    auto* saved = new IconLabel(11);
    // This text is fixed for the life of the body, while the result label above gets its text from
    // sync().
    saved->set(QStringLiteral("key"), t(QStringLiteral("Key saved")));
    auto* remove = new LinkButton(t(QStringLiteral("Remove key")), 11);
    remove->setObjectName(QStringLiteral("removeKey"));
    savedLayout->addWidget(saved, 1);
    savedLayout->addWidget(remove);
    spinnerRow->setObjectName(QStringLiteral("keyTesting"));
    lines->addWidget(spinnerRow);
    lines->addWidget(result);
    lines->addWidget(savedRow);
    status->setObjectName(QStringLiteral("statusLine"));
    stack->addWidget(status);
    connect(remove, &QPushButton::clicked, model_, [this] { model_->removeKey(); });

    if (!compact_) {
        auto* terms = Page::note(QString(), 10);
        terms->setObjectName(QStringLiteral("terms"));
        // The text is HTML, so sync() has to escape what it puts in.
        terms->setTextFormat(Qt::RichText);
        terms->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        // The handler ignores the link's own address and asks for the provider's page at the
        // click.
        connect(terms, &QLabel::linkActivated, this, [this] { Links::open(Provider::termsURL(store_.dataProvider())); });
        stack->addWidget(terms);
        stack->addWidget(Page::note(t(QStringLiteral("Exchange rates: European Central Bank reference rates. Crypto "
                                                     "without EODHD: Data provided by CoinGecko.")),
                                    10));
        stack->addWidget(Page::note(t(QStringLiteral("Search: OpenFIGI.")), 10));
    }
    return section;
}

// Sets each part from the current state without looking at what changed, so repeated calls and
// calls in any order give the same page.
void DataSourceView::sync() {
    QWidget* b = body_;
    if (!b) return;
    using Row = DataSourceModel::GoogleRow;
    const Row row = model_->googleRow();
    // googleSection() belongs to both layouts, so its parts are used without a null check. The
    // names must match the ones set there, as a misspelt one would give a null pointer.
    named<QWidget>(b, "connectedRow")->setVisible(row == Row::connected);
    // Sits inside the connected row, so even with a link known it is seen only while that row is.
    named<QWidget>(b, "openSheet")->setVisible(model_->sheetURL().has_value());
    named<QWidget>(b, "connectRow")->setVisible(row != Row::connected);
    // The button stays visible but disabled during a sign-in and where sign-in is not configured.
    named<QWidget>(b, "connectGoogle")->setEnabled(row == Row::ready);
    named<QWidget>(b, "googleSpinner")->setVisible(row == Row::signingIn);
    named<QWidget>(b, "cancelSignIn")->setVisible(row == Row::signingIn);
    named<QWidget>(b, "notSetUp")->setVisible(row == Row::notConfigured);
    auto* error = named<IconLabel>(b, "googleError");
    const auto problem = model_->googleError();
    if (problem) error->set(QStringLiteral("warning"), *problem, Tone::Kind::orange);
    error->setVisible(problem.has_value());

    const DataProvider provider = store_.dataProvider();
    if (auto* picker = named<Segmented>(b, "provider")) picker->setCurrent(indexOf(provider));
    if (auto* about = named<QLabel>(b, "providerText")) about->setText(DataSourceModel::providerText(provider));
    // Written only when different, because setText() moves the cursor to the end and would disturb
    // someone editing the middle of the key. A key cleared by the model empties the field this
    // way.
    if (auto* field = named<QLineEdit>(b, "keyField"); field && field->text() != model_->key())
        field->setText(model_->key());
    if (auto* save = named<QWidget>(b, "saveKey")) save->setEnabled(model_->canSave());

    if (auto* result = named<IconLabel>(b, "keyStatus")) {
        using Line = DataSourceModel::StatusLine;
        const Line line = model_->statusLine();
        // The label is filled only when it is about to be shown; in the other states it keeps its
        // old text, hidden.
        if (line == Line::result) {
            const QString text = model_->status().value_or(QString());
            if (model_->ok())
                result->set(QStringLiteral("check-circle-fill"), text, Tone::Kind::up);
            else
                result->set(QStringLiteral("warning"), text, Tone::Kind::orange);
        }
        // One value decides all three rows, so at most one of them is visible.
        named<QWidget>(b, "keyTesting")->setVisible(line == Line::testing);
        result->setVisible(line == Line::result);
        named<QWidget>(b, "keySaved")->setVisible(line == Line::keySaved);
        // With nothing to say the whole holder is hidden, so no empty gap is left in the page.
        named<QWidget>(b, "statusLine")->setVisible(line != Line::none);
    }
    // The address is percent-encoded first and HTML-escaped after, so a=1&b=2 is written as
    // a=1&amp;b=2 inside the attribute. Both arguments go to one arg() call: with two calls in a
    // row, a %20 in the address could be taken for a place marker by the second.
    if (auto* terms = named<QLabel>(b, "terms"))
        terms->setText(t(QStringLiteral("Use of the data is subject to the provider's terms; personal plans are for "
                                        "your own private use."))
                           .toHtmlEscaped() +
                       QStringLiteral(" <a href=\"%1\">%2</a>")
                           .arg(Provider::termsURL(provider).toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                t(QStringLiteral("Terms")).toHtmlEscaped()));
}

void DataSourceView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Texts are translated while the widgets are made, so a new language needs new widgets.
    if (event->type() == QEvent::LanguageChange) build();
}
