#include "sources/keychain.h"

#include <QHash>
#include <QSet>
#include <QPromise>
#include <libsecret/secret.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/pool.h"
#include "sources/data_provider.h"
#include "sources/google_auth.h"

namespace {
using Clock = std::chrono::steady_clock;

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

// The application's own accounts, read by every reading.
QList<QString> ownAccounts() {
    return {Provider::rawValue(DataProvider::eodhd), Provider::rawValue(DataProvider::finnhub),
            QString::fromLatin1(GoogleAuth::account)};
}

std::atomic<int> calls{0};

// Drops the error; its text may say which item failed but never holds the
// secret, and nothing here logs it.
bool ok(GError* error) {
    if (!error) return true;
    g_error_free(error);
    return false;
}

// Runs one conversation with the keyring on a thread of its own and waits for
// it until `until`. One still running then is cancelled and left behind, and
// nothing waits for it: libsecret may go on waiting (an unlock prompt whose
// daemon is gone never completes). `late` runs on that thread when a
// conversation left behind ends after all.
template <class T>
std::optional<T> within(Clock::time_point until, std::function<T(GCancellable*)> call,
                        std::function<void()> late = {}) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable ended;
        std::optional<T> result;
        bool left = false;
        GCancellable* cancellable = g_cancellable_new();
        ~Shared() { g_object_unref(cancellable); }
    };
    auto shared = std::make_shared<Shared>();
    std::thread([shared, call = std::move(call), late = std::move(late)] {
        T result = call(shared->cancellable);
        bool left = false;
        {
            std::lock_guard guard(shared->mutex);
            shared->result = std::move(result);
            left = shared->left;
        }
        shared->ended.notify_all();
        if (left && late) late();
    }).detach();
    std::unique_lock lock(shared->mutex);
    if (shared->ended.wait_until(lock, until, [&shared] { return shared->result.has_value(); })) return shared->result;
    shared->left = true;
    lock.unlock();
    g_cancellable_cancel(shared->cancellable);
    return std::nullopt;
}

// The keyring daemon's name on the bus now, empty when none holds it.
QByteArray keyringOwner(GCancellable* cancellable) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, nullptr);
    if (!bus) return {};
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "GetNameOwner", g_variant_new("(s)", "org.freedesktop.secrets"),
                                    G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable, nullptr);
    g_object_unref(bus);
    if (!reply) return {};
    const gchar* name = nullptr;
    g_variant_get(reply, "(&s)", &name);
    QByteArray owner(name);
    g_variant_unref(reply);
    return owner;
}

// The keyring connection libsecret keeps follows neither a daemon that ended
// nor the one that took its place: when another daemon holds the name, the
// next conversation starts a new connection. Conversations still running keep
// the old one.
void followDaemon(GCancellable* cancellable) {
    static std::mutex mutex;
    static QByteArray known;
    const QByteArray owner = keyringOwner(cancellable);
    std::lock_guard guard(mutex);
    if (owner.isEmpty() || owner == known) return;
    if (!known.isEmpty()) secret_service_disconnect();
    known = owner;
}

// What one look-up found: whether the keyring answered, and the secret.
struct Lookup {
    bool answered = false;
    std::optional<QString> value;
};

Lookup lookup(const QString& account, Clock::time_point until) {
    ++calls;
    const QByteArray name = account.toUtf8();
    const auto found = within<Lookup>(until, [name](GCancellable* cancellable) {
        followDaemon(cancellable);
        GError* error = nullptr;
        gchar* secret =
            secret_password_lookup_sync(schema(), cancellable, &error, "account", name.constData(), nullptr);
        if (!ok(error)) return Lookup{};
        // An item marked as text may still hold bytes that are not UTF-8.
        if (!secret || !g_utf8_validate(secret, -1, nullptr)) {
            if (secret) secret_password_free(secret);
            return Lookup{true, std::nullopt};
        }
        Lookup read{true, QString::fromUtf8(secret)};
        secret_password_free(secret);
        return read;
    });
    return found.value_or(Lookup{});
}

Clock::time_point answerBy() { return Clock::now() + std::chrono::milliseconds(Keychain::answerMs); }

// The secrets in memory. An account is in `values` once the keyring was read
// for it or written through set(); a later read never overwrites a write,
// except the reading back after a failed write (`unsettled`), which takes
// what the keyring holds unless a newer write has begun.
struct Copy {
    std::mutex mutex;
    std::condition_variable ended;
    bool reading = false;
    bool failed = false;
    int readings = 0;
    bool firstStarted = false;
    bool firstEnded = false;
    Clock::time_point firstBegan;
    QFuture<void> future;
    QHash<QString, std::optional<QString>> values;
    // Per account, how many writes have begun.
    QHash<QString, quint64> writes;
    // Accounts with a write under way, or whose last write failed and has
    // not been read back since; finished with what the keyring holds, or
    // with the copy's value when the keyring could not be read back.
    QHash<QString, std::shared_ptr<QPromise<std::optional<QString>>>> unsettled;
    // Accounts whose reading back was left without an answer, since their
    // last write.
    QSet<QString> unanswered;
    // How many things show what the keyring holds.
    int watchers = 0;
    Keychain::ReadBackPacing pacing;
};

Copy& copy() {
    static Copy* c = new Copy;  // outlives a reading thread still waiting at exit
    return *c;
}

// A reading's value, kept unless the account is known already.
void remember(const QString& account, const std::optional<QString>& value) {
    Copy& c = copy();
    std::lock_guard guard(c.mutex);
    if (!c.values.contains(account)) c.values.insert(account, value);
}

// A write begins: until it succeeds or the keyring is read back, the account
// is unsettled.
quint64 beginWrite(const QString& account) {
    Copy& c = copy();
    std::lock_guard guard(c.mutex);
    c.unanswered.remove(account);
    if (!c.unsettled.contains(account)) {
        auto promise = std::make_shared<QPromise<std::optional<QString>>>();
        promise->start();
        c.unsettled.insert(account, promise);
    }
    return ++c.writes[account];
}

quint64 writesBegun(const QString& account) {
    Copy& c = copy();
    std::lock_guard guard(c.mutex);
    return c.writes.value(account);
}

// The keyring holds `value` for the account, as of the `generation`th write:
// the copy takes it unless a newer write has begun, which settles it itself.
void settleAt(const QString& account, const std::optional<QString>& value, quint64 generation) {
    Copy& c = copy();
    std::lock_guard guard(c.mutex);
    if (c.writes.value(account) != generation) return;
    c.values.insert(account, value);
    c.unanswered.remove(account);
    if (const auto promise = c.unsettled.take(account)) {
        promise->addResult(value);
        promise->finish();
    }
}

// The keyring was not read back: the account settles on what the copy holds,
// unless a newer write has begun, which settles it itself.
void leaveAt(const QString& account, quint64 generation) {
    Copy& c = copy();
    std::lock_guard guard(c.mutex);
    if (c.writes.value(account) != generation) return;
    c.unanswered.insert(account);
    if (const auto promise = c.unsettled.take(account)) {
        promise->addResult(c.values.value(account));
        promise->finish();
    }
}

Keychain::ReadBackPacing readBackPacing() {
    Copy& c = copy();
    std::lock_guard guard(c.mutex);
    return c.pacing;
}

bool watched() {
    Copy& c = copy();
    std::lock_guard guard(c.mutex);
    return c.watchers > 0;
}

// Reads the account back after a failed write until the keyring answers, less
// often each time: a write given up may still land when a stalled keyring
// wakes, and the copy then holds what it holds. A keyring that answers none of
// the tries the pacing allows is taken as gone, and asking it on would cost
// for as long as the app runs: the next write, recheck or start asks again.
// While something shows what it holds, a stall however long ends on it.
void readBack(const QString& account) {
    std::thread([account, pacing = readBackPacing()] {
        const Clock::time_point last = Clock::now() + std::chrono::milliseconds(pacing.totalMs);
        auto pause = std::chrono::milliseconds(pacing.firstMs);
        for (;;) {
            const quint64 generation = writesBegun(account);
            const Lookup found = lookup(account, answerBy());
            if (found.answered) return settleAt(account, found.value, generation);
            if (writesBegun(account) != generation) return;
            if (Clock::now() + pause > last) {
                if (!watched()) return leaveAt(account, generation);
                pause = std::chrono::milliseconds(pacing.longestMs);
            }
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(pacing.longestMs));
        }
    }).detach();
}
}  // namespace

QFuture<std::optional<QString>> Keychain::held(const QString& account) {
    Copy& c = copy();
    std::lock_guard guard(c.mutex);
    if (const auto it = c.unsettled.constFind(account); it != c.unsettled.cend()) return (*it)->future();
    return QtFuture::makeReadyFuture(c.values.value(account));
}

void Keychain::watch(bool on) {
    Copy& c = copy();
    std::lock_guard guard(c.mutex);
    c.watchers = std::max(0, c.watchers + (on ? 1 : -1));
}

QFuture<std::optional<QString>> Keychain::recheck(const QString& account) {
    Copy& c = copy();
    QFuture<std::optional<QString>> future;
    {
        std::lock_guard guard(c.mutex);
        if (c.unanswered.remove(account)) {
            auto promise = std::make_shared<QPromise<std::optional<QString>>>();
            promise->start();
            c.unsettled.insert(account, promise);
            future = promise->future();
        }
    }
    if (!future.isValid()) return held(account);
    readBack(account);
    return future;
}

std::optional<QString> Keychain::fromKeyring(const QString& account) { return lookup(account, answerBy()).value; }

QFuture<void> Keychain::load() {
    Copy& c = copy();
    std::lock_guard guard(c.mutex);
    if (c.reading || (c.readings > 0 && !c.failed)) return c.future;
    c.reading = true;
    if (!c.firstStarted) {
        c.firstStarted = true;
        c.firstBegan = Clock::now();
    }
    QPromise<void> promise;
    c.future = promise.future();
    promise.start();
    // Its own thread, not the network pool: a keyring that never answers
    // holds no pool thread, and the pool's tasks may wait for this one.
    std::thread([promise = std::move(promise)]() mutable {
        bool answered = true;
        const Clock::time_point until = answerBy();
        for (const QString& account : ownAccounts()) {
            const Lookup found = lookup(account, until);
            // The keyring that did not answer one look-up would not answer
            // the next either.
            if (!(answered = found.answered)) break;
            remember(account, found.value);
        }
        Copy& c = copy();
        {
            std::lock_guard guard(c.mutex);
            c.reading = false;
            c.failed = !answered;
            if (answered) ++c.readings;
            c.firstEnded = true;
        }
        c.ended.notify_all();
        promise.finish();
    }).detach();
    return c.future;
}

bool Keychain::loaded() {
    Copy& c = copy();
    std::lock_guard guard(c.mutex);
    return c.readings > 0 && !c.failed;
}

bool Keychain::unreadable() {
    Copy& c = copy();
    std::lock_guard guard(c.mutex);
    return c.failed;
}

int Keychain::readings() {
    Copy& c = copy();
    std::lock_guard guard(c.mutex);
    return c.readings;
}

void Keychain::settle() {
    Copy& c = copy();
    {
        std::lock_guard guard(c.mutex);
        if (c.firstEnded) return;
    }
    load();
    std::unique_lock lock(c.mutex);
    c.ended.wait_until(lock, c.firstBegan + std::chrono::milliseconds(firstReadingMs), [&c] { return c.firstEnded; });
}

QFuture<void> Keychain::settled() {
    Copy& c = copy();
    {
        std::lock_guard guard(c.mutex);
        const bool over = c.firstStarted && Clock::now() >= c.firstBegan + std::chrono::milliseconds(firstReadingMs);
        if (c.firstEnded || over) return QtFuture::makeReadyFuture();
    }
    return Pool::run([] { settle(); });
}

std::optional<QString> Keychain::get(const QString& account) {
    settle();
    Copy& c = copy();
    {
        std::lock_guard lock(c.mutex);
        if (auto it = c.values.constFind(account); it != c.values.cend()) return *it;
        // The readings look after the application's own accounts; until one
        // succeeds they are not known.
        if (ownAccounts().contains(account) || c.failed) return std::nullopt;
    }
    // An account outside the application's own three: read once, then kept.
    const Lookup found = lookup(account, answerBy());
    if (!found.answered) return std::nullopt;
    remember(account, found.value);
    std::lock_guard guard(c.mutex);
    return c.values.value(account);
}

bool Keychain::set(const std::optional<QString>& value, const QString& account) {
    const QByteArray name = account.toUtf8();
    const QString trimmed = value ? value->trimmed() : QString();
    const quint64 generation = beginWrite(account);
    ++calls;
    const auto write = [name, trimmed](GCancellable* cancellable) {
        followDaemon(cancellable);
        GError* error = nullptr;
        if (trimmed.isEmpty()) {
            // FALSE without an error only means there was nothing to delete.
            secret_password_clear_sync(schema(), cancellable, &error, "account", name.constData(), nullptr);
            return ok(error);
        }
        // Storing replaces the item with the same attributes in one step, so
        // a failure leaves the earlier secret as it was.
        QByteArray secret = trimmed.toUtf8();
        const QByteArray label = "Vendane: " + name;
        const gboolean stored =
            secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(), secret.constData(),
                                       cancellable, &error, "account", name.constData(), nullptr);
        secret.fill('\0');
        return ok(error) && stored;
    };
    // One given up is read back once it ends, since it may have landed.
    const std::optional<bool> done = within<bool>(answerBy(), write, [account] { readBack(account); });
    if (done && *done) {
        settleAt(account, trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed), generation);
        return true;
    }
    if (done) readBack(account);
    return false;
}

int Keychain::keyringCalls() { return calls.load(); }

void Keychain::setReadBackPacing(ReadBackPacing pacing) {
    Copy& c = copy();
    std::lock_guard guard(c.mutex);
    c.pacing = pacing;
}
