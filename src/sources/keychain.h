#pragma once
// Secrets (provider API keys, the Google refresh token) in the system keyring
// over the Secret Service: one item of schema "app.vendane.apikey" per
// account. Every call blocks on D-Bus (and may wait for an unlock prompt), so
// call it on a worker thread, never on the GUI thread.
#include <QString>
#include <optional>

namespace Keychain {
// The account's secret, or nothing when there is no item, the keyring cannot
// be read or the secret is not UTF-8 text.
std::optional<QString> get(const QString& account);

// Stores the value trimmed of white space and line breaks, replacing the
// account's item; an absent or blank value deletes the item. True when the
// keyring did it. A failed write leaves the earlier secret in place, and a
// secret never goes anywhere but the keyring.
bool set(const std::optional<QString>& value, const QString& account);
}  // namespace Keychain
