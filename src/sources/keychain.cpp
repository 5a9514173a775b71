#include "sources/keychain.h"

#include <QHash>
#include <QPromise>
#include <libsecret/secret.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "sources/data_provider.h"
#include "sources/google_auth.h"

namespace {
const SecretSchema* schema() {
    static const SecretSchema s = {
        "app.vendane.apikey",
        SECRET_SCHEMA_NONE,
        {
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SecretSchemaAttributeType(0)},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &s;
}

// One keyring conversation at a time: a replace and a read of the same
// account never interleave.
std::mutex& turn() {
    static std::mutex m;
    return m;
}

std::atomic<int> calls{0};

// Drops the error; its text may say which item failed but never holds the
// secret, and nothing here logs it.
bool ok(GError* error) {
    if (!error) return true;
    g_error_free(error);
    return false;
}

// The secrets in memory. An account is in `values` once the keyring was read
// for it or written through set(); a later read never overwrites a write.
struct Copy {
    std::mutex mutex;
    std::condition_variable ready;
    bool started = false;
    bool loaded = false;
    QFuture<void> future;
    QHash<QString, std::optional<QString>> values;
};

Copy& copy() {
    static Copy* c = new Copy;  // outlives a reading thread still waiting at exit
    return *c;
}

void remember(const QString& account, const std::optional<QString>& value, bool overwrite) {
    Copy& c = copy();
    std::lock_guard guard(c.mutex);
    if (overwrite || !c.values.contains(account)) c.values.insert(account, value);
}
}  // namespace

std::optional<QString> Keychain::fromKeyring(const QString& account) {
    const QByteArray name = account.toUtf8();
    GError* error = nullptr;
    std::lock_guard guard(turn());
    ++calls;
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "account", name.constData(), nullptr);
    // An item marked as text may still hold bytes that are not UTF-8.
    if (!ok(error) || !secret || !g_utf8_validate(secret, -1, nullptr)) {
        if (secret) secret_password_free(secret);
        return std::nullopt;
    }
    QString text = QString::fromUtf8(secret);
    secret_password_free(secret);
    return text;
}

QFuture<void> Keychain::load() {
    Copy& c = copy();
    std::lock_guard guard(c.mutex);
    if (c.started) return c.future;
    c.started = true;
    QPromise<void> promise;
    c.future = promise.future();
    promise.start();
    // Its own thread, not the network pool: a keyring that never answers
    // holds no pool thread, and the pool's tasks may wait for this one.
    std::thread([promise = std::move(promise)]() mutable {
        const QString accounts[] = {Provider::rawValue(DataProvider::eodhd), Provider::rawValue(DataProvider::finnhub),
                                    QString::fromLatin1(GoogleAuth::account)};
        for (const QString& account : accounts) remember(account, fromKeyring(account), false);
        Copy& c = copy();
        {
            std::lock_guard guard(c.mutex);
            c.loaded = true;
        }
        c.ready.notify_all();
        promise.finish();
    }).detach();
    return c.future;
}

bool Keychain::loaded() {
    Copy& c = copy();
    std::lock_guard guard(c.mutex);
    return c.loaded;
}

std::optional<QString> Keychain::get(const QString& account) {
    load();
    Copy& c = copy();
    {
        std::unique_lock lock(c.mutex);
        c.ready.wait(lock, [&c] { return c.loaded; });
        if (auto it = c.values.constFind(account); it != c.values.cend()) return *it;
    }
    // An account outside the application's own three: read once, then kept.
    remember(account, fromKeyring(account), false);
    std::lock_guard guard(c.mutex);
    return c.values.value(account);
}

bool Keychain::set(const std::optional<QString>& value, const QString& account) {
    const QByteArray name = account.toUtf8();
    const QString trimmed = value ? value->trimmed() : QString();
    GError* error = nullptr;
    std::unique_lock lock(turn());
    ++calls;
    if (trimmed.isEmpty()) {
        // FALSE without an error only means there was nothing to delete.
        secret_password_clear_sync(schema(), nullptr, &error, "account", name.constData(), nullptr);
        const bool cleared = ok(error);
        if (cleared) remember(account, std::nullopt, true);
        return cleared;
    }
    // Storing replaces the item with the same attributes in one step, so a
    // failure leaves the earlier secret as it was.
    QByteArray secret = trimmed.toUtf8();
    const QByteArray label = "Vendane: " + name;
    const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(),
                                                       secret.constData(), nullptr, &error, "account",
                                                       name.constData(), nullptr);
    secret.fill('\0');
    const bool done = ok(error) && stored;
    if (done) remember(account, trimmed, true);
    return done;
}

int Keychain::keyringCalls() { return calls.load(); }
