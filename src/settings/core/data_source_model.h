#pragma once
// The data-source page without its widgets: the Google connection and the
// key-based provider with its key. Buttons start tasks that are not bound to
// the page: closing it cancels nothing, and what they do to the store and the
// keyring still happens. The keyring is asked only off the GUI thread, when
// the page opens, after a save or removal and when the provider changes;
// painting reads the answer kept here. After a save the keyring did not
// answer, the page follows what the keyring turns out to hold: for as long as
// it shows, and again each time it comes back on screen.
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "market/market.h"
#include "sources/data_provider.h"

class StoreEdits;

class DataSourceModel : public QObject {
    Q_OBJECT

public:
    // The keyring as the page uses it; blocking calls, made on the pool.
    struct Keyring {
        std::function<std::optional<QString>(const QString& account)> get;
        std::function<bool(const std::optional<QString>& value, const QString& account)> set;
        // What the keyring holds once a failed write has been read back.
        std::function<QFuture<std::optional<QString>>(const QString& account)> held;
        // Asks again after a reading back that got no answer; then as held.
        std::function<QFuture<std::optional<QString>>(const QString& account)> recheck;
        // The page came on screen (true) or left it (false).
        std::function<void(bool on)> watch;
        static Keyring system();
    };

    // What the line under the key field shows.
    enum class StatusLine { none, testing, result, keySaved };
    // Which Google row the page shows.
    enum class GoogleRow { notConfigured, ready, signingIn, connected };

    explicit DataSourceModel(StoreEdits& store, Keyring keyring = Keyring::system(), QObject* parent = nullptr);
    ~DataSourceModel() override;

    // A view of the page came on screen or left it; calls pair up. Coming on
    // screen reads whether the provider has a key, and asks the keyring again
    // after a save it did not answer.
    void shown();
    void hidden();

    // ---- provider key ----------------------------------------------------------
    QString key() const { return key_; }
    void setKey(const QString& key);
    // The translated result of the last test or keyring write.
    std::optional<QString> status() const { return status_; }
    // Whether the status reports an accepted key.
    bool ok() const { return ok_; }
    bool testing() const { return testing_; }
    // Whether the selected provider has a key in the keyring; absent until
    // the keyring answered.
    std::optional<bool> keyStored() const;
    // Save is offered while the field holds more than spaces and tabs and no
    // test runs.
    bool canSave() const;
    StatusLine statusLine() const;
    // What the selected provider offers, translated.
    static QString providerText(DataProvider provider);

    // Tests the trimmed key with the provider selected now; an accepted key is
    // kept in the keyring and the provider selected. A blank field does nothing.
    QCoro::Task<> save();
    // Deletes the selected provider's key and refreshes.
    QCoro::Task<> removeKey();
    // Asks the keyring whether the selected provider has a key.
    QCoro::Task<> readStoredKey();

    // ---- Google -------------------------------------------------------------------
    GoogleRow googleRow() const;
    bool googleBusy() const { return googleBusy_; }
    // The failed sign-in's text, or the ended connection's; absent otherwise.
    std::optional<QString> googleError() const;
    std::optional<QUrl> sheetURL() const { return sheetURL_; }

    // Runs the browser sign-in; on success connects the store, waits for its
    // refresh and reads the spreadsheet's link.
    QCoro::Task<> connectGoogle();
    // Ends a waiting sign-in; the page returns to ready without a message.
    void cancelSignIn();
    // Signs out, then marks the store disconnected.
    QCoro::Task<> disconnectGoogle();
    // Reads the spreadsheet's link (each time the page comes on screen).
    QCoro::Task<> loadSheetURL();

Q_SIGNALS:
    // Anything the page shows changed.
    void changed();

private:
    // A save the keyring did not answer: its key may still land.
    struct Unsaved {
        DataProvider provider;
        QString key;
        quint64 line = 0;
    };
    void providerChanged();
    void setStatus(std::optional<QString> status, bool ok);
    // The key is in the keyring: the page says it works, and the provider
    // is selected.
    static QCoro::Task<> keyKept(QPointer<DataSourceModel> self, QPointer<StoreEdits> store, DataProvider provider);
    // Waits for what the keyring holds after the unanswered save: the page
    // says the key works once it holds it, unless something newer has spoken.
    static QCoro::Task<> follow(QPointer<DataSourceModel> self, QPointer<StoreEdits> store, Unsaved unsaved,
                                QFuture<std::optional<QString>> holding);

    QPointer<StoreEdits> store_;
    Keyring keyring_;
    DataProvider provider_;

    QString key_;
    std::optional<QString> status_;
    bool ok_ = false;
    bool testing_ = false;
    QHash<DataProvider, bool> stored_;
    quint64 readGeneration_ = 0;
    // Bumped by whatever changes the status line's subject: a save, a
    // removal, a provider change.
    quint64 lineGeneration_ = 0;
    std::optional<Unsaved> unsaved_;
    // A follow() is waiting.
    int following_ = 0;
    // Views on screen.
    int views_ = 0;

    bool googleBusy_ = false;
    std::optional<QString> googleError_;
    std::optional<QUrl> sheetURL_;
};
