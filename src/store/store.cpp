// The store's construction, persistence and settings.
#include "store/store.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcorofuture.h>

#include "import/portfolio_import.h"
#include "platform/autostart.h"
#include "platform/prefs.h"
#include "shell/core/appearance.h"
#include "shell/core/broker.h"
#include "shell/core/hot_key.h"
#include "shell/core/translation.h"
#include "sources/google_auth.h"
#include "sources/keychain.h"
#include "store/store_import_host.h"
#include "store/clean.h"
#include "store/record_lists.h"

namespace {
const QString kAll = QStringLiteral("all");

QList<Portfolio> defaultPortfolios() {
    return {Portfolio{QStringLiteral("main"), QStringLiteral("Main")}};
}

double allowedInterval(std::optional<double> seconds) {
    if (seconds && (*seconds == 15 || *seconds == 30 || *seconds == 60 || *seconds == 300)) return *seconds;
    return 30;
}

QJsonArray stringArray(const QStringList& list) {
    return QJsonArray::fromStringList(list);
}

std::optional<QStringList> readStrings(const Prefs& prefs, const QString& key) {
    const std::optional<QJsonValue> value = prefs.json(key);
    if (!value || !value->isArray()) return std::nullopt;
    QStringList out;
    for (const QJsonValue& v : value->toArray()) {
        if (!v.isString()) return std::nullopt;
        out.append(v.toString());
    }
    return out;
}

// Copies whatever is stored under one key to another key, keeping its type.
void copyValue(Prefs& from, const QString& key, Prefs& to, const QString& target) {
    if (auto v = from.boolean(key))
        to.setBool(target, *v);
    else if (auto n = from.number(key))
        to.setNumber(target, *n);
    else if (auto s = from.text(key))
        to.setText(target, *s);
    else if (auto j = from.json(key))
        to.setJson(target, *j);
}

// A stored list read whole, or nothing. One that is stored but cannot be read
// is first kept aside under "<key>.unreadable", so that the default taking its
// place never costs the user the stored data.
template <class T, class Read>
std::optional<T> loadStored(Prefs& prefs, const QString& key, Read read) {
    if (!prefs.contains(key)) return std::nullopt;
    if (const std::optional<QJsonValue> value = prefs.json(key))
        if (std::optional<T> decoded = read(*value)) return decoded;
    copyValue(prefs, key, prefs, key + QStringLiteral(".unreadable"));
    return std::nullopt;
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

Store::Store(MarketAccess market, QObject* parent)
    : QObject(parent), access_(std::make_shared<const MarketAccess>(std::move(market))) {
    Prefs& prefs = defaults();
    launchAtLogin_ = Autostart::enabled();
    fx_.insert(QStringLiteral("EUR"), 1.0);
    // The keyring may be slow or never answer: the store starts without a
    // Google connection and takes the answer when it comes.
    takeKeyring();
    dataProvider_ = Provider::current();

    // Someone who already has a watch list has seen the welcome.
    if (prefs.contains(QStringLiteral("items"))) {
        if (!prefs.contains(QStringLiteral("starterDone"))) prefs.setBool(QStringLiteral("starterDone"), true);
        if (!prefs.contains(QStringLiteral("introDone"))) prefs.setBool(QStringLiteral("introDone"), true);
    }
    loadLists();
    loadSettings();

    L::setLang(language_);
    applyAppearance();
    HotKey::shared().setEnabled(hotkeyEnabled_);
    registerAtLogin();

    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] { startRefresh(); });
    QTimer::singleShot(0, this, [this] { startRefresh(); });
    startTimer();
}

Store::~Store() = default;

Prefs& Store::defaults() const {
    return Prefs::shared();
}

void Store::loadLists() {
    Prefs& prefs = defaults();
    items_ = Clean::items(
        loadStored<QList<Item>>(prefs, QStringLiteral("items"), listFromJson<Item>).value_or(QList<Item>()));
    indices_ = Clean::items(loadStored<QList<Item>>(prefs, QStringLiteral("bar"), listFromJson<Item>)
                                .value_or(defaultBar()));
    portfolios_ = loadStored<QList<Portfolio>>(prefs, QStringLiteral("portfolios"), listFromJson<Portfolio>)
                      .value_or(defaultPortfolios());
    alerts_ = Clean::alerts(loadStored<QList<PriceAlert>>(prefs, QStringLiteral("alerts"), listFromJson<PriceAlert>)
                                .value_or(QList<PriceAlert>()));
    manualQuotes_ = Clean::manual(loadStored<QMap<QString, ManualQuote>>(prefs, QStringLiteral("manualQuotes"),
                                                                        mapFromJson<ManualQuote>)
                                      .value_or(QMap<QString, ManualQuote>()));
}

void Store::loadSettings() {
    const Prefs& prefs = defaults();
    activePortfolio_ = prefs.text(QStringLiteral("activePortfolio")).value_or(kAll);
    appearance_ = prefs.text(QStringLiteral("appearance")).value_or(QStringLiteral("dark"));
    refreshInterval_ = allowedInterval(prefs.number(QStringLiteral("interval")));
    menuBarSymbols_ = readStrings(prefs, QStringLiteral("menuBarSymbols")).value_or(QStringList());
    hotkeyEnabled_ = prefs.boolean(QStringLiteral("hotkey")).value_or(true);
    language_ = prefs.text(QStringLiteral("lang")).value_or(QStringLiteral("en"));
    displayCurrency_ = prefs.text(QStringLiteral("currency")).value_or(QStringLiteral("USD"));
    market_ = prefs.text(QStringLiteral("market")).value_or(QStringLiteral("US"));
    const QStringList hidden = readStrings(prefs, QStringLiteral("hidden")).value_or(QStringList());
    hidden_ = QSet<QString>(hidden.begin(), hidden.end());
    brokerID_ = prefs.text(QStringLiteral("broker")).value_or(Broker::all().first().id);
}

// ---- saving ----------------------------------------------------------------------

bool Store::stored(bool ok, const QString& key) {
    if (!ok) Q_EMIT saveFailed(key);
    return ok;
}

bool Store::saveJSON(const QList<Item>& list, const QString& key) {
    const std::optional<QJsonArray> json = listToJson(list);
    return stored(json && defaults().setJson(key, *json), key);
}

bool Store::saveJSON(const QList<Portfolio>& list, const QString& key) {
    const std::optional<QJsonArray> json = listToJson(list);
    return stored(json && defaults().setJson(key, *json), key);
}

bool Store::saveJSON(const QList<PriceAlert>& list, const QString& key) {
    const std::optional<QJsonArray> json = listToJson(list);
    return stored(json && defaults().setJson(key, *json), key);
}

bool Store::saveJSON(const QMap<QString, ManualQuote>& map, const QString& key) {
    const std::optional<QJsonObject> json = mapToJson(map);
    return stored(json && defaults().setJson(key, *json), key);
}

// ---- lists -------------------------------------------------------------------------

void Store::setItems(QList<Item> items) {
    items_ = Clean::items(std::move(items));
    Q_EMIT itemsChanged();
    saveJSON(items_, QStringLiteral("items"));
}

void Store::setIndices(QList<Item> indices) {
    indices_ = Clean::items(std::move(indices));
    Q_EMIT indicesChanged();
    saveJSON(indices_, QStringLiteral("bar"));
}

void Store::setPortfolios(QList<Portfolio> portfolios) {
    portfolios_ = std::move(portfolios);
    Q_EMIT portfoliosChanged();
    saveJSON(portfolios_, QStringLiteral("portfolios"));
}

void Store::setAlerts(QList<PriceAlert> alerts) {
    alerts_ = Clean::alerts(std::move(alerts));
    Q_EMIT alertsChanged();
    saveJSON(alerts_, QStringLiteral("alerts"));
}

void Store::setManualQuotes(QMap<QString, ManualQuote> quotes) {
    manualQuotes_ = Clean::manual(std::move(quotes));
    Q_EMIT manualQuotesChanged();
    saveJSON(manualQuotes_, QStringLiteral("manualQuotes"));
}

// ---- settings ----------------------------------------------------------------------

void Store::setActivePortfolio(const QString& id) {
    activePortfolio_ = id;
    Q_EMIT activePortfolioChanged();
    stored(defaults().setText(QStringLiteral("activePortfolio"), id), QStringLiteral("activePortfolio"));
}

void Store::setAppearance(const QString& appearance) {
    appearance_ = appearance;
    Q_EMIT appearanceChanged();
    stored(defaults().setText(QStringLiteral("appearance"), appearance), QStringLiteral("appearance"));
    applyAppearance();
}

void Store::setRefreshInterval(double seconds) {
    refreshInterval_ = allowedInterval(seconds);
    Q_EMIT refreshIntervalChanged();
    stored(defaults().setNumber(QStringLiteral("interval"), refreshInterval_), QStringLiteral("interval"));
    startTimer();
}

void Store::setMenuBarSymbols(QStringList symbols) {
    menuBarSymbols_ = std::move(symbols);
    Q_EMIT menuBarSymbolsChanged();
    stored(defaults().setJson(QStringLiteral("menuBarSymbols"), stringArray(menuBarSymbols_)),
           QStringLiteral("menuBarSymbols"));
}

void Store::setHotkeyEnabled(bool on) {
    hotkeyEnabled_ = on;
    Q_EMIT hotkeyEnabledChanged();
    stored(defaults().setBool(QStringLiteral("hotkey"), on), QStringLiteral("hotkey"));
    HotKey::shared().setEnabled(on);
}

void Store::setLanguage(const QString& code) {
    language_ = code;
    L::setLang(code);
    Q_EMIT languageChanged();
    stored(defaults().setText(QStringLiteral("lang"), code), QStringLiteral("lang"));
}

void Store::setMarket(const QString& code) {
    market_ = code;
    Q_EMIT marketChanged();
    stored(defaults().setText(QStringLiteral("market"), code), QStringLiteral("market"));
}

void Store::setHidden(QSet<QString> hidden) {
    hidden_ = std::move(hidden);
    Q_EMIT hiddenChanged();
    stored(defaults().setJson(QStringLiteral("hidden"), stringArray(QStringList(hidden_.begin(), hidden_.end()))),
           QStringLiteral("hidden"));
}

void Store::setDisplayCurrency(const QString& code) {
    displayCurrency_ = code;
    Q_EMIT displayCurrencyChanged();
    stored(defaults().setText(QStringLiteral("currency"), code), QStringLiteral("currency"));
    // The task reads the currency when it runs, so that quick changes end
    // with the last one's rate.
    QTimer::singleShot(0, this, [this] { ensureRate(displayCurrency_, false); });
}

void Store::setBrokerID(const QString& id) {
    brokerID_ = id;
    Q_EMIT brokerIDChanged();
    stored(defaults().setText(QStringLiteral("broker"), id), QStringLiteral("broker"));
}

void Store::setDataProvider(DataProvider provider) {
    dataProvider_ = provider;
    Q_EMIT dataProviderChanged();
    stored(defaults().setText(QStringLiteral("dataProvider"), Provider::rawValue(provider)),
           QStringLiteral("dataProvider"));
    quotes_.clear();
    Q_EMIT quotesChanged();
    startRefresh();
}

void Store::setGoogleConnected(bool connected) {
    if (connected == googleConnected_) return;
    googleConnected_ = connected;
    Q_EMIT googleConnectedChanged();
    quotes_.clear();
    Q_EMIT quotesChanged();
    startRefresh();
}

QCoro::Task<> Store::takeKeyring() {
    QPointer<Store> self(this);
    auto reading = Keychain::load();
    co_await reading;
    if (!self) co_return;
    // Read from the copy in memory, which is there now.
    const bool connected = Keychain::get(QString::fromLatin1(GoogleAuth::account)).has_value();
    if (connected == googleConnected_) co_return;
    googleConnected_ = connected;
    Q_EMIT googleConnectedChanged();
}

void Store::registerAtLogin() {
    if (!defaults().boolean(QStringLiteral("wantsLogin")).value_or(true)) return;
    // An entry the desktop's own settings switched off is the user's choice:
    // remember it and leave the entry as the desktop wrote it.
    if (Autostart::status() == Autostart::Status::disabledByDesktop) {
        stored(defaults().setBool(QStringLiteral("wantsLogin"), false), QStringLiteral("wantsLogin"));
        return;
    }
    setLaunchAtLogin(true);
}

std::optional<QString> Store::setLaunchAtLogin(bool on) {
    stored(defaults().setBool(QStringLiteral("wantsLogin"), on), QStringLiteral("wantsLogin"));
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

void Store::setLastDetail(std::optional<DetailRef> ref) {
    lastDetail_ = std::move(ref);
    Q_EMIT lastDetailChanged();
}

void Store::setManualEdit(std::optional<QString> symbol) {
    manualEdit_ = std::move(symbol);
    Q_EMIT manualEditChanged();
}

void Store::setImportMessage(std::optional<QString> message) {
    importMessage_ = std::move(message);
    Q_EMIT importMessageChanged();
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
    if (prefs.boolean(QStringLiteral("migratedTallyra")).value_or(false)) return;
    prefs.setBool(QStringLiteral("migratedTallyra"), true);
    if (prefs.contains(QStringLiteral("items"))) return;

    // Read only a file that parses: opening a damaged one would move it aside,
    // and the earlier build's file stays exactly as it was.
    QFile file(earlierPath);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    file.close();
    if (!doc.isObject()) return;
    Prefs earlier(earlierPath);
    for (const QString& key : earlier.keys()) {
        if (key.startsWith(QLatin1String("NS")) || key.startsWith(QLatin1String("Apple"))) continue;
        copyValue(earlier, key, prefs, key);
    }
}
