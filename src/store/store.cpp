// The store's construction, persistence and settings.
#include "store/store.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <utility>

#include "import/portfolio_import.h"
#include "platform/appearance.h"
#include "platform/autostart.h"
#include "platform/hot_key.h"
#include "platform/pool.h"
#include "platform/prefs.h"
#include "platform/user_file.h"
#include "records/broker.h"
#include "records/record_lists.h"
#include "sources/google_auth.h"
#include "sources/keychain.h"
#include "sources/settings.h"
#include "store/clean.h"
#include "store/store_import_host.h"
#include "text/translation.h"

namespace {
QList<Portfolio> defaultPortfolios() {
    return {Portfolio{QStringLiteral("main"), QStringLiteral("Main")}};
}

double allowedInterval(std::optional<double> seconds) {
    if (seconds && (*seconds == 15 || *seconds == 30 || *seconds == 60 || *seconds == 300)) return *seconds;
    return 30;
}

// Copies whatever is stored under one key to another key, in its own form.
void copyValue(const Prefs& from, const QString& key, Prefs& to, const QString& target) {
    const QJsonValue value = from.raw(key);
    if (!value.isUndefined()) to.setRaw(target, value);
}

// Sets unreadable values aside under "<key>.unreadable" for recovery by
// hand, adding them to what an earlier start set aside there. False when
// every one of them lies there already (the user was told then).
bool setAside(Prefs& prefs, const QString& key, const QJsonArray& values) {
    const QString aside = key + QStringLiteral(".unreadable");
    const QJsonValue earlier = prefs.raw(aside);
    QJsonArray kept = earlier.isArray() ? earlier.toArray() : QJsonArray();
    if (!earlier.isUndefined() && !earlier.isArray()) kept.append(earlier);
    bool added = false;
    for (const QJsonValue& v : values) {
        if (kept.contains(v)) continue;
        kept.append(v);
        added = true;
    }
    if (added) prefs.setRaw(aside, kept);
    return added;
}

// A stored value that is no list at all goes aside as it stands (beside what
// an earlier start set aside there). False when it lies there already.
bool keepWhole(Prefs& prefs, const QString& key) {
    const QString aside = key + QStringLiteral(".unreadable");
    const QJsonValue raw = prefs.raw(key);
    const QJsonValue earlier = prefs.raw(aside);
    if (earlier == raw) return false;
    if (earlier.isUndefined()) {
        copyValue(prefs, key, prefs, aside);
        return true;
    }
    return setAside(prefs, key, QJsonArray{raw});
}

// A stored list with its readable entries. Entries that cannot be read are
// set aside and the list is stored again without them, so that one bad
// entry never costs the others; a value that is no list at all is kept aside
// whole (as it stands) and the default takes its place. `told` learns the
// key when something was set aside this time.
template <class R>
std::optional<QList<R>> loadList(Prefs& prefs, const Setting<QJsonValue>& setting, QStringList& told) {
    if (!setting.isSet(prefs)) return std::nullopt;
    const std::optional<QJsonValue> value = setting.stored(prefs);
    if (!value || !value->isArray()) {
        if (keepWhole(prefs, setting.key())) told.append(setting.key());
        return std::nullopt;
    }
    QList<R> read;
    QJsonArray readable, unreadable;
    for (const QJsonValue& entry : value->toArray()) {
        if (std::optional<R> record = R::fromJson(entry)) {
            read.append(std::move(*record));
            readable.append(entry);
        } else {
            unreadable.append(entry);
        }
    }
    if (!unreadable.isEmpty()) {
        if (setAside(prefs, setting.key(), unreadable)) told.append(setting.key());
        setting.set(readable, prefs);
    }
    return read;
}

// The same for a map keyed by symbol; its unreadable entries are set aside
// as objects of one key each.
template <class R>
std::optional<QMap<QString, R>> loadMap(Prefs& prefs, const Setting<QJsonValue>& setting, QStringList& told) {
    if (!setting.isSet(prefs)) return std::nullopt;
    const std::optional<QJsonValue> value = setting.stored(prefs);
    if (!value || !value->isObject()) {
        if (keepWhole(prefs, setting.key())) told.append(setting.key());
        return std::nullopt;
    }
    QMap<QString, R> read;
    QJsonObject readable;
    QJsonArray unreadable;
    const QJsonObject object = value->toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (std::optional<R> record = R::fromJson(it.value())) {
            read.insert(it.key(), std::move(*record));
            readable.insert(it.key(), it.value());
        } else {
            unreadable.append(QJsonObject{{it.key(), it.value()}});
        }
    }
    if (!unreadable.isEmpty()) {
        if (setAside(prefs, setting.key(), unreadable)) told.append(setting.key());
        setting.set(readable, prefs);
    }
    return read;
}
}  // namespace

// ---- creation ------------------------------------------------------------------

Store& Store::shared() {
    static Store* store = [] {
        migrateFromTallyra();
        return new Store();
    }();
    return *store;
}

namespace {
// One thread encodes the long lists, one after the other, so that the saves
// of one key keep their order.
QThreadPool* encoder() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(5000);
        return p;
    }();
    return pool;
}

template <class List>
std::function<std::optional<QJsonValue>()> encoding(List list) {
    return [list]() -> std::optional<QJsonValue> {
        const auto json = listToJson(list);
        if (!json) return std::nullopt;
        return QJsonValue(*json);
    };
}
}  // namespace

Store::Store(MarketAccess market, QObject* parent)
    : StoreEdits(parent), access_(std::make_shared<const MarketAccess>(std::move(market))) {
    announceChanges();
    // A refresh publishes what its requests met, a lost Google connection
    // among it: the connection is published with it.
    connect(this, &Store::dataIssueChanged, this, &Store::followKeyring);
    Prefs& prefs = defaults();
    launchAtLogin_ = Autostart::enabled();
    fx_.insert(QStringLiteral("EUR"), 1.0);
    // The keyring may be slow or never answer: the store starts without a
    // Google connection and takes the answer when it comes. A reading that
    // failed is tried again by the next refresh, or as soon as a keyring
    // service comes onto the bus.
    readKeyring();
    auto* keyring = new QDBusServiceWatcher(QStringLiteral("org.freedesktop.secrets"), QDBusConnection::sessionBus(),
                                            QDBusServiceWatcher::WatchForRegistration, this);
    connect(keyring, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        if (Keychain::loaded()) return;
        // A reading still waiting on the keyring that left ends in a failure:
        // the one after it asks the new one.
        keyringAgain_ = true;
        readKeyring();
    });
    dataProvider_ = Provider::current();
    damagedPreferences_ = prefs.damagedCopy();
    unreadablePreferences_ = refusesSaves_ = prefs.unreadable();
    // The file is written on a thread of its own; its results come back here.
    connect(prefs.events(), &PrefsEvents::writeFailed, this, [this](const QStringList& keys) {
        unsaved_ = true;
        for (const QString& key : keys) Q_EMIT saveFailed(key);
    });
    connect(prefs.events(), &PrefsEvents::written, this, [this] {
        unsaved_ = false;
        // The file holds the import the report said was not saved.
        if (std::exchange(importUnsaved_, false)) Q_EMIT importMessageChanged();
        Q_EMIT savesLanded();
    });

    // Someone who already has a watch list has seen the welcome.
    if (Settings::items.isSet(prefs)) {
        if (!Settings::starterDone.isSet(prefs)) Settings::starterDone.set(true, prefs);
        if (!Settings::introDone.isSet(prefs)) Settings::introDone.set(true, prefs);
    }
    loadLists();
    loadSettings();
    takeUnfinishedImport();

    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] { startRefresh(); });
    QTimer::singleShot(0, this, [this] { startRefresh(); });
    startTimer();
}

Store::~Store() { finishSaving(); }

void Store::announceChanges() {
    const std::pair<void (Store::*)(), Change> pairs[] = {
        {&Store::itemsChanged, Change::items},
        {&Store::indicesChanged, Change::indices},
        {&Store::portfoliosChanged, Change::portfolios},
        {&Store::activePortfolioChanged, Change::portfolios},
        {&Store::hiddenChanged, Change::hidden},
        {&Store::alertsChanged, Change::alerts},
        {&Store::manualQuotesChanged, Change::manualQuotes},
        {&Store::quotesChanged, Change::quotes},
        {&Store::noQuoteChanged, Change::noQuote},
        {&Store::dividendsChanged, Change::dividends},
        {&Store::fxChanged, Change::rates},
        {&Store::displayCurrencyChanged, Change::displayCurrency},
        {&Store::menuBarSymbolsChanged, Change::menuBar},
        {&Store::dataProviderChanged, Change::dataSource},
        {&Store::googleConnectedChanged, Change::dataSource},
        {&Store::dataIssueChanged, Change::dataSource},
        {&Store::loadingChanged, Change::loading},
    };
    for (const auto& [signal, change] : pairs)
        connect(this, signal, this, [this, what = change] { Q_EMIT changed(what); });
}

void Store::finishSaving() {
    encoder()->waitForDone();
    defaults().flush();
}

QCoro::Task<> Store::saved() {
    QPointer<Store> self(this);
    Prefs* prefs = &defaults();
    auto waiting = Pool::run([prefs] {
        encoder()->waitForDone();
        // A change of several lists under way goes out whole.
        return prefs->flushWhole();
    });
    const bool ok = co_await waiting;
    if (self && !ok) unsaved_ = true;
}

void Store::saveTurnInOneWrite() {
    if (turnGroup_) return;
    turnGroup_ = std::make_shared<Prefs::Group>(defaults());
    QTimer::singleShot(0, this, [this] { turnGroup_.reset(); });
}

Prefs& Store::defaults() const {
    return Prefs::shared();
}

void Store::loadLists() {
    Prefs& prefs = defaults();
    QStringList told;
    items_ = Clean::items(loadList<Item>(prefs, Settings::items, told).value_or(QList<Item>()));
    indices_ = Clean::items(loadList<Item>(prefs, Settings::bar, told).value_or(defaultBar()));
    portfolios_ = loadList<Portfolio>(prefs, Settings::portfolios, told).value_or(defaultPortfolios());
    alerts_ = Clean::alerts(loadList<PriceAlert>(prefs, Settings::alerts, told).value_or(QList<PriceAlert>()));
    manualQuotes_ = Clean::manual(
        loadMap<ManualQuote>(prefs, Settings::manualQuotes, told).value_or(QMap<QString, ManualQuote>()));
    unreadableLists_ = told;
}

void Store::loadSettings() {
    const Prefs& prefs = defaults();
    activePortfolio_ = Settings::activePortfolio.get(prefs);
    appearance_ = Settings::appearance.get(prefs);
    refreshInterval_ = allowedInterval(Settings::interval.stored(prefs));
    menuBarSymbols_ = Settings::menuBarSymbols.get(prefs);
    hotkeyEnabled_ = Settings::hotKey.get(prefs);
    language_ = Settings::language.get(prefs);
    displayCurrency_ = Settings::displayCurrency.get(prefs);
    market_ = Settings::market.get(prefs);
    const QStringList hidden = Settings::hidden.get(prefs);
    hidden_ = QSet<QString>(hidden.begin(), hidden.end());
    brokerID_ = Settings::broker.get(prefs);
}

// ---- saving ----------------------------------------------------------------------

bool Store::stored(bool ok, const QString& key) {
    // Each write is of the whole file: one that succeeds saves every change
    // an earlier failure left in memory. The write itself comes a moment
    // later, and a failure of it then sets the flag again.
    unsaved_ = !ok;
    // A file that could not be read at start is never written: the start's
    // notice says so once, not each change again.
    if (!ok && !refusesSaves_) Q_EMIT saveFailed(key);
    return ok;
}

bool Store::saveEncoded(qsizetype size, const QString& key, std::function<std::optional<QJsonValue>()> encode) {
    // A short list is encoded at once; a long one (and every later save of
    // its key while one is under way) on the encoding thread.
    if (size < kEncodeAside && !encodingAside_.value(key)) {
        const std::optional<QJsonValue> json = encode();
        return stored(json && defaults().setJson(key, *json), key);
    }
    ++encodingAside_[key];
    // The turn's other changes wait for the list: the file never holds
    // them without it.
    saveTurnInOneWrite();
    encodeAside(key, std::move(encode), turnGroup_);
    return true;
}

QCoro::Task<> Store::encodeAside(QString key, std::function<std::optional<QJsonValue>()> encode,
                                 std::shared_ptr<Prefs::Group> turn) {
    QPointer<Store> self(this);
    Prefs* prefs = &defaults();
    QFuture<bool> saving = QtConcurrent::run(encoder(), [encode, key, prefs, turn = std::move(turn)]() mutable {
        const std::optional<QJsonValue> json = encode();
        const bool ok = json && prefs->setJson(key, *json);
        turn.reset();  // stored: the turn's write may go
        return ok;
    });
    const bool ok = co_await saving;
    if (!self) co_return;
    --encodingAside_[key];
    stored(ok, key);
}

bool Store::saveJSON(const QList<Item>& list, const QString& key) {
    return saveEncoded(list.size(), key, encoding(list));
}

bool Store::saveJSON(const QList<Portfolio>& list, const QString& key) {
    return saveEncoded(list.size(), key, encoding(list));
}

bool Store::saveJSON(const QList<PriceAlert>& list, const QString& key) {
    return saveEncoded(list.size(), key, encoding(list));
}

bool Store::saveJSON(const QMap<QString, ManualQuote>& map, const QString& key) {
    return saveEncoded(map.size(), key, [map]() -> std::optional<QJsonValue> {
        const auto json = mapToJson(map);
        if (!json) return std::nullopt;
        return QJsonValue(*json);
    });
}

// ---- lists -------------------------------------------------------------------------

void Store::setItems(QList<Item> items) {
    items_ = Clean::items(std::move(items));
    Q_EMIT itemsChanged();
    saveJSON(items_, Settings::items.key());
}

void Store::setIndices(QList<Item> indices) {
    indices_ = Clean::items(std::move(indices));
    Q_EMIT indicesChanged();
    saveJSON(indices_, Settings::bar.key());
}

void Store::setPortfolios(QList<Portfolio> portfolios) {
    portfolios_ = std::move(portfolios);
    Q_EMIT portfoliosChanged();
    saveJSON(portfolios_, Settings::portfolios.key());
}

void Store::setAlerts(QList<PriceAlert> alerts) {
    alerts_ = Clean::alerts(std::move(alerts));
    Q_EMIT alertsChanged();
    saveJSON(alerts_, Settings::alerts.key());
}

void Store::setManualQuotes(QMap<QString, ManualQuote> quotes) {
    manualQuotes_ = Clean::manual(std::move(quotes));
    Q_EMIT manualQuotesChanged();
    saveJSON(manualQuotes_, Settings::manualQuotes.key());
}

// ---- settings ----------------------------------------------------------------------

void Store::setActivePortfolio(const QString& id) {
    activePortfolio_ = id;
    Q_EMIT activePortfolioChanged();
    save(Settings::activePortfolio, id);
}

void Store::setAppearance(const QString& appearance) {
    appearance_ = appearance;
    Q_EMIT appearanceChanged();
    save(Settings::appearance, appearance);
    applyAppearance();
}

void Store::setRefreshInterval(double seconds) {
    refreshInterval_ = allowedInterval(seconds);
    Q_EMIT refreshIntervalChanged();
    save(Settings::interval, refreshInterval_);
    startTimer();
}

void Store::setMenuBarSymbols(QStringList symbols) {
    menuBarSymbols_ = std::move(symbols);
    Q_EMIT menuBarSymbolsChanged();
    save(Settings::menuBarSymbols, menuBarSymbols_);
}

void Store::setHotkeyEnabled(bool on) {
    hotkeyEnabled_ = on;
    // Registered first: whoever hears of the change reads the key's state.
    HotKey::shared().setEnabled(on);
    Q_EMIT hotkeyEnabledChanged();
    save(Settings::hotKey, on);
}

void Store::setLanguage(const QString& code) {
    language_ = code;
    Languages::setLang(code);
    Q_EMIT languageChanged();
    save(Settings::language, code);
}

void Store::setMarket(const QString& code) {
    market_ = code;
    Q_EMIT marketChanged();
    save(Settings::market, code);
}

void Store::setHidden(QSet<QString> hidden) {
    hidden_ = std::move(hidden);
    Q_EMIT hiddenChanged();
    save(Settings::hidden, QStringList(hidden_.begin(), hidden_.end()));
}

void Store::setDisplayCurrency(const QString& code) {
    displayCurrency_ = code;
    Q_EMIT displayCurrencyChanged();
    save(Settings::displayCurrency, code);
    // The task reads the currency when it runs, so that quick changes end
    // with the last one's rate.
    QTimer::singleShot(0, this, [this] { ensureRate(displayCurrency_, false); });
}

void Store::setBrokerID(const QString& id) {
    brokerID_ = id;
    Q_EMIT brokerIDChanged();
    save(Settings::broker, id);
}

void Store::setDataProvider(DataProvider provider) {
    dataProvider_ = provider;
    Q_EMIT dataProviderChanged();
    save(Settings::dataProvider, Provider::rawValue(provider));
    quotes_.clear();
    Q_EMIT quotesChanged();
    forgetDividendsNotOffered();
    startRefresh();
}

void Store::setGoogleConnected(bool connected) {
    if (connected == googleConnected_) return;
    googleConnected_ = connected;
    Q_EMIT googleConnectedChanged();
    quotes_.clear();
    Q_EMIT quotesChanged();
    forgetDividendsNotOffered();
    startRefresh();
}

QCoro::Task<> Store::readKeyring() {
    if (readingKeyring_) co_return;
    readingKeyring_ = true;
    QPointer<Store> self(this);
    do {
        keyringAgain_ = false;
        auto reading = Keychain::load();
        co_await reading;
        if (!self) co_return;
    } while (!Keychain::loaded() && keyringAgain_);
    readingKeyring_ = false;
    if (!Keychain::loaded()) {
        showKeyless();
        co_return;
    }
    followKeyring();
    refreshWithKeys();
}

void Store::showKeyless() {
    if (!Keychain::unreadable()) return;
    QSet<QString> missing = noQuote_;
    for (const QString& symbol : std::as_const(waitingForKeys_))
        if (!quotes_.contains(symbol)) missing.insert(symbol);
    waitingForKeys_.clear();
    if (missing == noQuote_) return;
    noQuote_ = std::move(missing);
    Q_EMIT noQuoteChanged();
}

void Store::followKeyring() {
    if (!Keychain::loaded()) return;
    // Read from the copy in memory, which is there now.
    const bool connected = Keychain::get(QString::fromLatin1(GoogleAuth::account)).has_value();
    if (connected == googleConnected_) return;
    googleConnected_ = connected;
    Q_EMIT googleConnectedChanged();
}

void Store::refreshWithKeys() {
    // Refreshes that ran without the last reading's keys asked the key-less
    // sources alone: ask again with the keys, once the running one is done.
    if (!loading_) {
        if (Keychain::readings() != keysUsed_) startRefresh();
        return;
    }
    auto done = std::make_shared<QMetaObject::Connection>();
    *done = connect(this, &Store::loadingChanged, this, [this, done] {
        if (loading_) return;
        disconnect(*done);
        if (Keychain::readings() != keysUsed_) startRefresh();
    });
}

void Store::startPlatform() {
    Languages::setLang(language_);
    applyAppearance();
    HotKey::shared().setEnabled(hotkeyEnabled_);
    registerAtLogin();
}

void Store::registerAtLogin() {
    // Defaults that replaced a damaged or unreadable file know nothing of the
    // user's wish: the login entry stays as it is and stands for the wish
    // from now on.
    const bool fresh = defaults().damagedCopy() || defaults().unreadable();
    if (fresh && !Settings::wantsLogin.isSet(defaults())) {
        save(Settings::wantsLogin, Autostart::enabled());
        return;
    }
    if (!Settings::wantsLogin.get(defaults())) return;
    // An entry the desktop's own settings switched off is the user's choice:
    // remember it and leave the entry as the desktop wrote it.
    if (Autostart::status() == Autostart::Status::disabledByDesktop) {
        save(Settings::wantsLogin, false);
        return;
    }
    setLaunchAtLogin(true);
}

std::optional<QString> Store::setLaunchAtLogin(bool on) {
    save(Settings::wantsLogin, on);
    std::optional<QString> error = Autostart::setEnabled(on);
    launchAtLogin_ = Autostart::enabled();
    Q_EMIT launchAtLoginChanged();
    return error;
}

void Store::applyAppearance() {
    Appearance::apply(appearance_);
}

const Broker& Store::broker() const {
    return Broker::forId(brokerID_);
}

// ---- memory-only state -----------------------------------------------------------

void Store::dismissUnreadableLists() {
    if (unreadableLists_.isEmpty()) return;
    unreadableLists_.clear();
    Q_EMIT unreadableListsChanged();
}

void Store::dismissDamagedPreferences() {
    if (!damagedPreferences_ && !unreadablePreferences_) return;
    damagedPreferences_.reset();
    unreadablePreferences_ = false;
    Q_EMIT damagedPreferencesChanged();
}

bool Store::setQuote(const QString& symbol, const Quote& quote) {
    std::optional<Quote> clean = Clean::quote(quote);
    if (!clean) return false;
    quotes_.insert(symbol, std::move(*clean));
    Q_EMIT quotesChanged();
    return true;
}

// ---- the earlier build -----------------------------------------------------------

QString Store::earlierPreferencesPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tallyra/preferences.json");
}

void Store::migrateFromTallyra(const QString& earlierPath) {
    Prefs& prefs = Prefs::shared();
    // The earlier build itself keeps its own preferences.
    if (QFileInfo(prefs.path()).absoluteFilePath() == QFileInfo(earlierPath).absoluteFilePath()) return;
    if (Settings::migratedTallyra.get(prefs)) return;
    Settings::migratedTallyra.set(true, prefs);
    // Preferences that were reset after damage have been ours all along: the
    // flag went with the damaged file, and the old list would cover newer
    // data. So, too, with a file that could not be read.
    if (prefs.damagedCopy() || prefs.unreadable()) return;
    if (Settings::items.isSet(prefs)) return;

    // Read only a file that parses: opening a damaged one would move it aside,
    // and the earlier build's file stays exactly as it was. Only a regular
    // file: a named pipe there would hold the start.
    const UserFile::Read read = UserFile::read(earlierPath);
    if (read.problem != UserFile::Problem::none) return;
    if (!QJsonDocument::fromJson(read.bytes).isObject()) return;
    Prefs earlier(earlierPath);
    for (const QString& key : earlier.keys()) {
        if (key.startsWith(QLatin1String("NS")) || key.startsWith(QLatin1String("Apple"))) continue;
        copyValue(earlier, key, prefs, key);
    }
}
