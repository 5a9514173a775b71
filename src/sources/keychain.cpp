#include "sources/keychain.h"

#include <libsecret/secret.h>

#include <mutex>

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

// Drops the error; its text may say which item failed but never holds the
// secret, and nothing here logs it.
bool ok(GError* error) {
    if (!error) return true;
    g_error_free(error);
    return false;
}
}  // namespace

std::optional<QString> Keychain::get(const QString& account) {
    const QByteArray name = account.toUtf8();
    GError* error = nullptr;
    std::lock_guard guard(turn());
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

bool Keychain::set(const std::optional<QString>& value, const QString& account) {
    const QByteArray name = account.toUtf8();
    const QString trimmed = value ? value->trimmed() : QString();
    GError* error = nullptr;
    std::lock_guard guard(turn());
    if (trimmed.isEmpty()) {
        // FALSE without an error only means there was nothing to delete.
        secret_password_clear_sync(schema(), nullptr, &error, "account", name.constData(), nullptr);
        return ok(error);
    }
    // Storing replaces the item with the same attributes in one step, so a
    // failure leaves the earlier secret as it was.
    QByteArray secret = trimmed.toUtf8();
    const QByteArray label = "Vendane: " + name;
    const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(),
                                                       secret.constData(), nullptr, &error, "account",
                                                       name.constData(), nullptr);
    secret.fill('\0');
    return ok(error) && stored;
}
