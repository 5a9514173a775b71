#pragma once
// Secrets (provider API keys, the Google refresh token) in the system keyring
// over the Secret Service: one item of schema "app.vendane.apikey" per
// account. The keyring is read once, on a thread of its own, and the secrets
// are then kept in memory; every write or removal through set() updates that
// copy, so asking for a key costs no D-Bus round trip.
#include <QFuture>
#include <QString>
#include <optional>

namespace Keychain {
// Starts the one reading of the keyring unless it has started; never blocks.
// The future finishes once the copy is there (a keyring that cannot be read
// gives an empty copy). Await it on the GUI thread; never wait on it there.
QFuture<void> load();
// The copy is there.
bool loaded();

// The account's secret, or nothing when there is no item, the keyring cannot
// be read or the secret is not UTF-8 text. Waits for load() to finish, so call
// it on a worker thread, never on the GUI thread.
std::optional<QString> get(const QString& account);

// Stores the value trimmed of white space and line breaks, replacing the
// account's item; an absent or blank value deletes the item. True when the
// keyring did it (and the copy in memory follows). A failed write leaves the
// earlier secret in place, and a secret never goes anywhere but the keyring.
// Blocks on D-Bus: worker threads only.
bool set(const std::optional<QString>& value, const QString& account);

// Asks the keyring itself, past the copy; blocks on D-Bus.
std::optional<QString> fromKeyring(const QString& account);

// How many conversations with the keyring this process has had.
int keyringCalls();
}  // namespace Keychain
