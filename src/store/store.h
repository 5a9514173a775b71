#pragma once
// The one application state: the user's lists and settings, each saved the
// moment it is assigned, and the in-memory tables the refresh fills (quotes,
// exchange rates, dividends, search results, chart caches). Lives on the GUI
// thread; its asynchronous members are coroutines that give the thread up
// only while they wait for the network.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "platform/setting.h"
#include "records/catalog.h"
#include "records/detail_ref.h"
#include "records/dividend.h"
#include "records/history.h"
#include "records/item.h"
#include "records/manual_quote.h"
#include "records/portfolio.h"
#include "records/price_alert.h"
#include "records/quote.h"
#include "records/search_result.h"
#include "sources/data_provider.h"
#include "sources/errors.h"
#include "store/backup.h"
#include "store/market_access.h"
#include "store/store_edits.h"

class Prefs;
class PortfolioImport;
class StoreImportHost;
struct Broker;
class QTimer;

class Store : public StoreEdits {
    Q_OBJECT
public:
    // The process-wide store, made on first use after the one-time copy of an
    // earlier build's preferences.
    static Store& shared();

    // Loads every list and setting, applies language, appearance, hot key and
    // login item, then starts the first refresh and the timer. Only shared()
    // and tests make one.
    explicit Store(MarketAccess market = MarketAccess::real(), QObject* parent = nullptr);
    ~Store() override;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    Prefs& defaults() const override;
    // Waits until every change so far is in the preferences file.
    void finishSaving();
    // The same without holding the GUI thread; unsaved() then tells whether
    // the file holds them.
    QCoro::Task<> saved();
    // The changes of this turn of the event loop, long lists encoded on the
    // other thread among them, reach the file in one write: a change of
    // several lists is never half on disk.
    void saveTurnInOneWrite();
    // The market layer this store asks (shared with the import).
    std::shared_ptr<const MarketAccess> marketAccess() const override { return access_; }

    // ---- persisted lists (each assignment saves) ---------------------------
    const QList<Item>& items() const override { return items_; }
    void setItems(QList<Item> items);
    // The tile bar.
    const QList<Item>& indices() const override { return indices_; }
    void setIndices(QList<Item> indices);
    const QList<Portfolio>& portfolios() const override { return portfolios_; }
    void setPortfolios(QList<Portfolio> portfolios);
    const QList<PriceAlert>& alerts() const override { return alerts_; }
    void setAlerts(QList<PriceAlert> alerts);
    const QMap<QString, ManualQuote>& manualQuotes() const override { return manualQuotes_; }
    void setManualQuotes(QMap<QString, ManualQuote> quotes);

    // The last change could not be written: memory holds what the
    // preferences file lacks.
    bool unsaved() const { return unsaved_; }

    // Stores a list's JSON form under a key; false (and saveFailed) when it
    // could not be kept. A long list is encoded and stored a moment later,
    // off the GUI thread; a failure then comes as saveFailed.
    bool saveJSON(const QList<Item>& list, const QString& key);
    bool saveJSON(const QList<Portfolio>& list, const QString& key);
    bool saveJSON(const QList<PriceAlert>& list, const QString& key);
    bool saveJSON(const QMap<QString, ManualQuote>& map, const QString& key);

    // ---- persisted settings (each assignment saves and applies) -------------
    // A portfolio id, or "all".
    QString activePortfolio() const override { return activePortfolio_; }
    void setActivePortfolio(const QString& id);
    // "light", "dark"; anything else follows the system.
    QString appearance() const { return appearance_; }
    void setAppearance(const QString& appearance);
    // Seconds between refreshes: 15, 30, 60 or 300 (anything else counts as 30).
    double refreshInterval() const { return refreshInterval_; }
    void setRefreshInterval(double seconds);
    const QStringList& menuBarSymbols() const override { return menuBarSymbols_; }
    void setMenuBarSymbols(QStringList symbols);
    bool hotkeyEnabled() const { return hotkeyEnabled_; }
    void setHotkeyEnabled(bool on);
    QString language() const { return language_; }
    void setLanguage(const QString& code);
    // The preferred-market code.
    QString market() const { return market_; }
    void setMarket(const QString& code);
    // Symbols left out of the portfolio figures.
    const QSet<QString>& hidden() const override { return hidden_; }
    void setHidden(QSet<QString> hidden);
    QString displayCurrency() const override { return displayCurrency_; }
    void setDisplayCurrency(const QString& code);
    QString brokerID() const { return brokerID_; }
    void setBrokerID(const QString& id);
    DataProvider dataProvider() const override { return dataProvider_; }
    // Saves the choice, empties the quote table and refreshes.
    void setDataProvider(DataProvider provider) override;
    // False until the keyring has answered.
    bool googleConnected() const override { return googleConnected_; }
    // A change empties the quote table and refreshes; the same value does
    // nothing.
    void setGoogleConnected(bool connected) override;

    // Whether the session opens the application at login.
    bool launchAtLogin() const { return launchAtLogin_; }
    // Records the wish and registers or removes the login item; the system's
    // error text on failure.
    std::optional<QString> setLaunchAtLogin(bool on);

    // The interface language, the look, the hot key and the login item
    // follow the stored settings; the shell calls it once as it starts.
    void startPlatform();
    // Applies the appearance to the application's look.
    void applyAppearance();
    // The chosen broker, else the first.
    const Broker& broker() const;

    // ---- memory-only state ---------------------------------------------------
    // Where the preferences file lies that was found damaged at start (this
    // run started from defaults), until the user has been told.
    std::optional<QString> damagedPreferences() const { return damagedPreferences_; }
    // The preferences file is there but could not be read: this run started
    // from defaults, leaves the file alone and saves nothing; until the user
    // has been told. Dismissed with the damaged file's notice.
    bool unreadablePreferences() const { return unreadablePreferences_; }
    void dismissDamagedPreferences();
    // The lists ("items", "bar", "portfolios", "alerts", "manualQuotes") whose
    // unreadable entries this start set aside under "<key>.unreadable" (the
    // readable ones are in use), until the user has been told.
    const QStringList& unreadableLists() const { return unreadableLists_; }
    void dismissUnreadableLists();
    // The report, after a line saying it is not saved while the file lacks
    // what the import brought.
    std::optional<QString> importMessage() const;
    // `unsaved`: the file could not take the import; the report says so
    // until a write lands.
    void setImportMessage(std::optional<QString> message, bool unsaved = false);
    // The name of the file an import is reading, while one runs.
    std::optional<QString> importing() const { return importing_; }
    void setImporting(std::optional<QString> fileName);
    // The files of an import that the last run ended before it was done (a
    // quit, a kill), until the user has been told or imports again.
    const QStringList& unfinishedImport() const { return unfinishedImport_; }
    void dismissUnfinishedImport();

    const QHash<QString, Quote>& quotes() const override { return quotes_; }
    // Stores a quote fetched elsewhere (detail panel, import); false for one
    // whose numbers are not finite.
    bool setQuote(const QString& symbol, const Quote& quote) override;
    // Symbols the sources do not support and that hold no quote.
    const QSet<QString>& noQuote() const override { return noQuote_; }
    const QHash<QString, Dividend>& dividends() const override { return dividends_; }
    // Units per euro.
    const QHash<QString, double>& fx() const override { return fx_; }
    const QList<SearchResult>& results() const { return results_; }
    bool searching() const { return searching_; }
    // A source failed the search whose (empty) results are published, and
    // none found anything; changes with resultsChanged.
    bool searchFailed() const { return searchFailed_; }
    // The instrument types a source that failed beside the published hits
    // might have added: a kind of these is not searched in full. Changes
    // with resultsChanged.
    const QSet<QString>& unsearchedTypes() const { return unsearchedTypes_; }
    bool loading() const override { return loading_; }
    // The held listings' dividends are being asked for (after a refresh's
    // quotes, never holding them).
    bool loadingDividends() const { return loadingDividends_; }
    std::optional<QDateTime> lastUpdate() const { return lastUpdate_; }
    std::optional<MarketError> dataIssue() const override { return dataIssue_; }

    // ---- refresh ---------------------------------------------------------------
    // One refresh of every tracked symbol; returns at once while one runs.
    QCoro::Task<> refresh() override;

    // ---- exchange rates --------------------------------------------------------
    // Makes sure fx holds the major currency of the code; force fetches again.
    QCoro::Task<> ensureRate(QString code, bool force);
    QCoro::Task<std::optional<double>> convert(double amount, QString from, QString to) override;

    // ---- favorites, bar, ordering ---------------------------------------------
    bool isFavorite(const QString& symbol) const;
    void update(const Item& item) override;
    void toggleFavorite(const QString& symbol, const QString& name);
    void togglePin(const Item& item);
    void remove(const Item& item);
    void toggleHidden(const Item& item);
    // Drag reorder of a shown list; toInsertion counts in that list before the move.
    void moveItem(const QString& symbol, int toInsertion, const QList<Item>& list) override;
    bool inBar(const QString& symbol) const;
    void addToBar(const QString& symbol, const QString& name) override;
    void removeIndex(const QString& symbol) override;
    void moveIndex(const QString& symbol, int toInsertion, const QList<Item>& list) override;
    void resetIndices();

    // ---- portfolios and figures -------------------------------------------------
    void setPosition(const DetailRef& ref, const QString& portfolio, const std::optional<Position>& position) override;
    void addPortfolio(const QString& name);
    void renamePortfolio(const QString& id, const QString& name) override;
    void deletePortfolio(const QString& id) override;

    // ---- alerts -------------------------------------------------------------------
    QList<PriceAlert> alerts(const QString& symbol) const;
    void addAlert(const PriceAlert& alert);
    void removeAlert(const QUuid& id);

    // ---- manual prices --------------------------------------------------------------
    // False, storing nothing, when the reference cannot be priced or cannot
    // be followed.
    QCoro::Task<bool> setManual(QString symbol, double price, std::optional<QString> ref,
                                std::optional<QString> refName) override;
    void removeManual(const QString& symbol) override;

    // ---- menu bar -----------------------------------------------------------------
    std::optional<QString> menuBarText() const;
    void toggleMenuBar(const QString& symbol);

    // ---- search -------------------------------------------------------------------
    void search(const QString& query) override;
    bool inMarket(const SearchResult& result) const;

    // ---- backup -------------------------------------------------------------------
    using Backup = ::Backup;
    // The backup document, or nothing when it cannot be encoded.
    std::optional<QByteArray> exportData() const;
    // Restores from a backup document; false, changing nothing, when it is
    // not one, with the sentence for the user in *rejection (when given).
    bool importData(const QByteArray& data, QString* rejection = nullptr) override;
    // Writes the backup document to a file, replacing it only once the new
    // content is complete; the system's error text on failure.
    std::optional<QString> writeBackup(const QString& path) const override;

    // ---- import --------------------------------------------------------------------
    // Imports broker exports and backups one after the other in a task of
    // its own; the report lands in importMessage and a notification.
    void importFiles(const QStringList& paths);
    PortfolioImport& importer();

    // ---- the earlier build's preferences -------------------------------------------
    // Where the earlier build kept its preferences.
    static QString earlierPreferencesPath();
    // Copies them once into ours, before any list exists.
    static void migrateFromTallyra(const QString& earlierPath = earlierPreferencesPath());

Q_SIGNALS:
    void itemsChanged();
    void indicesChanged();
    void portfoliosChanged();
    void activePortfolioChanged();
    void alertsChanged();
    void manualQuotesChanged();
    void appearanceChanged();
    void refreshIntervalChanged();
    void menuBarSymbolsChanged();
    void hotkeyEnabledChanged();
    void languageChanged();
    void marketChanged();
    void hiddenChanged();
    void displayCurrencyChanged();
    void brokerIDChanged();
    void dataProviderChanged();
    void googleConnectedChanged();
    void launchAtLoginChanged();
    // The report, the file being imported or the unfinished import changed.
    void importMessageChanged();
    void damagedPreferencesChanged();
    void unreadableListsChanged();
    void quotesChanged();
    void noQuoteChanged();
    void dividendsChanged();
    void fxChanged();
    void resultsChanged();
    void searchingChanged();
    void loadingChanged();
    void lastUpdateChanged();
    void dataIssueChanged();

private:
    // The default tiles as bar entries.
    static QList<Item> defaultBar();
    // Repeats each change signal as changed().
    void announceChanges();
    void loadLists();
    void loadSettings();
    // Reads (and clears) what an import the last run cut short left.
    void takeUnfinishedImport();
    bool stored(bool ok, const QString& key);
    // Lists of this length and longer are encoded off the GUI thread.
    static constexpr qsizetype kEncodeAside = 1000;
    bool saveEncoded(qsizetype size, const QString& key, std::function<std::optional<QJsonValue>()> encode);
    QCoro::Task<> encodeAside(QString key, std::function<std::optional<QJsonValue>()> encode,
                              std::shared_ptr<Prefs::Group> turn);
    template <class T>
    bool save(const Setting<T>& setting, const T& value) {
        return stored(setting.set(value, defaults()), setting.key());
    }

    void startRefresh();
    QCoro::Task<> refreshCycle();
    // How long a refresh waits for one of its network phases of that many
    // requests.
    static std::chrono::milliseconds phaseLimit(qsizetype requests = 1);
    // The start-up login registration, unless the user switched it off here
    // or in the desktop's settings.
    void registerAtLogin();
    // Reads the keyring (again, after a failed reading) and, once it has
    // answered, takes the Google connection from it and refreshes with the
    // keys.
    QCoro::Task<> readKeyring();
    void refreshWithKeys();
    // The listings that waited for the keyring's answer show that they have
    // no quote: the keyring could not be read.
    void showKeyless();
    // Takes the Google connection from the keyring's copy, once it has been
    // read: the item is the connection, and a refresh token Google rejected
    // is deleted in the middle of a refresh.
    void followKeyring();
    void fetchQuote(const QString& symbol);
    QCoro::Task<> fetchQuoteTask(QString symbol);
    void startTimer();
    void checkAlerts();
    QCoro::Task<std::optional<Quote>> estimate(QString symbol);
    QCoro::Task<> loadDividends();
    void loadDividendsLater();
    // The held listings whose dividends are still to be asked for in this
    // load, those that failed longest ago last.
    QStringList unansweredDividends(const QSet<QString>& asked) const;
    // Drops the "none offered" answers: another provider, key or Google
    // connection may offer them.
    void forgetDividendsNotOffered();
    QCoro::Task<> searchTask(QString query, quint64 generation);

    std::shared_ptr<const MarketAccess> access_;
    std::unique_ptr<StoreImportHost> importHost_;
    std::unique_ptr<PortfolioImport> importer_;
    QTimer* timer_ = nullptr;

    QList<Item> items_;
    QList<Item> indices_;
    QList<Portfolio> portfolios_;
    QList<PriceAlert> alerts_;
    QMap<QString, ManualQuote> manualQuotes_;

    QString activePortfolio_;
    QString appearance_;
    double refreshInterval_ = 30;
    QStringList menuBarSymbols_;
    bool hotkeyEnabled_ = true;
    QString language_;
    QString market_;
    QSet<QString> hidden_;
    QString displayCurrency_;
    QString brokerID_;
    DataProvider dataProvider_ = DataProvider::eodhd;
    bool googleConnected_ = false;
    bool launchAtLogin_ = false;
    bool unsaved_ = false;
    bool readingKeyring_ = false;
    bool keyringAgain_ = false;  // a keyring service came while a reading ran
    // The keyring readings the last refresh had (Keychain::readings()).
    int keysUsed_ = 0;
    // Listings without a source of the last refresh that wait for the
    // keyring's first answer.
    QSet<QString> waitingForKeys_;

    std::optional<QString> importMessage_;
    bool importUnsaved_ = false;  // the report's import is not in the file yet
    std::optional<QString> importing_;
    QStringList unfinishedImport_;
    std::optional<QString> damagedPreferences_;
    bool unreadablePreferences_ = false;
    bool refusesSaves_ = false;  // the preferences file was unreadable at start
    QStringList unreadableLists_;
    QHash<QString, Quote> quotes_;
    QSet<QString> noQuote_;
    QHash<QString, Dividend> dividends_;
    bool loadingDividends_ = false;
    // Symbols whose entry says the source offers no dividends for them.
    QSet<QString> dividendsNotOffered_;
    // The keyring readings and the setup those answers were had under.
    int dividendReadings_ = 0;
    quint64 dividendSetup_ = 0;
    // Symbol -> the number of the passing failure its last request met.
    QHash<QString, quint64> dividendFailures_;
    quint64 dividendFailureCount_ = 0;
    QHash<QString, double> fx_;
    QList<SearchResult> results_;
    bool searching_ = false;
    bool searchFailed_ = false;
    QSet<QString> unsearchedTypes_;
    bool loading_ = false;
    std::optional<QDateTime> lastUpdate_;
    std::optional<MarketError> dataIssue_;

    // Saves of each key under way on the encoding thread.
    QHash<QString, int> encodingAside_;
    // Holds this turn's changes back until the lists it encodes aside are
    // stored; let go at the end of the turn and by each of those saves.
    std::shared_ptr<Prefs::Group> turnGroup_;
    // Each search bumps it; a task whose number is no longer current is stale.
    quint64 searchGeneration_ = 0;
};
