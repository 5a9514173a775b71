#include "platform/prefs.h"

#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>
#include <cmath>

#include "platform/file_keeping.h"

namespace {
// JSON values are wrapped so that a stored JSON text never reads as a text
// setting, and the other way round.
const QString kJsonTag = QStringLiteral("$json");
// Damaged files kept for the user; older ones go.
constexpr int kDamagedKept = 5;

bool isWrappedJson(const QJsonValue& v) {
    if (!v.isObject()) return false;
    const QJsonObject o = v.toObject();
    return o.size() == 1 && o.contains(kJsonTag);
}
}  // namespace

Prefs& Prefs::shared() {
    static Prefs prefs(defaultPath());
    return prefs;
}

QString Prefs::defaultPath() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QStringLiteral("/vendane/preferences.json");
}

Prefs::Prefs(QString path) : path_(std::move(path)) {
    load();
}

void Prefs::setPath(const QString& path) {
    std::lock_guard guard(mutex_);
    path_ = path;
    values_ = QJsonObject();
    load();
}

QString Prefs::path() const {
    std::lock_guard guard(mutex_);
    return path_;
}

void Prefs::load() {
    QFile file(path_);
    readOnly_ = false;
    damagedCopy_.reset();
    unsaved_ = false;
    FileKeeping::removeStale(path_);
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly)) {
        // A file we cannot read may still hold the user's data: never
        // overwrite it with what little this run knows.
        readOnly_ = true;
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError && doc.isObject()) {
        values_ = doc.object();
        return;
    }
    // Keep the damaged file for the user and start empty; one that cannot be
    // moved aside is never overwritten.
    damagedCopy_ = FileKeeping::setAside(path_, kDamagedKept);
    if (!damagedCopy_) readOnly_ = true;
}

bool Prefs::save() const {
    if (readOnly_) return false;
    return !FileKeeping::replace(path_, QJsonDocument(values_).toJson(QJsonDocument::Indented));
}

bool Prefs::put(const QString& key, const QJsonValue& stored) {
    std::lock_guard guard(mutex_);
    // The file already says so: no write (a start that changes nothing leaves
    // the file alone). After a failed write every change tries again.
    if (!unsaved_ && values_.value(key) == stored) return true;
    if (stored.isUndefined())
        values_.remove(key);
    else
        values_.insert(key, stored);
    const bool saved = save();
    if (saved) ++writes_;
    unsaved_ = !saved;
    return saved;
}

std::optional<bool> Prefs::boolean(const QString& key) const {
    std::lock_guard guard(mutex_);
    const QJsonValue v = values_.value(key);
    if (!v.isBool()) return std::nullopt;
    return v.toBool();
}

std::optional<double> Prefs::number(const QString& key) const {
    std::lock_guard guard(mutex_);
    const QJsonValue v = values_.value(key);
    if (!v.isDouble()) return std::nullopt;
    return v.toDouble();
}

std::optional<QString> Prefs::text(const QString& key) const {
    std::lock_guard guard(mutex_);
    const QJsonValue v = values_.value(key);
    if (!v.isString()) return std::nullopt;
    return v.toString();
}

std::optional<QJsonValue> Prefs::json(const QString& key) const {
    std::lock_guard guard(mutex_);
    const QJsonValue v = values_.value(key);
    if (!isWrappedJson(v)) return std::nullopt;
    return v.toObject().value(kJsonTag);
}

QJsonValue Prefs::raw(const QString& key) const {
    std::lock_guard guard(mutex_);
    return values_.value(key);
}

bool Prefs::setRaw(const QString& key, const QJsonValue& value) { return put(key, value); }

std::optional<QString> Prefs::damagedCopy() const {
    std::lock_guard guard(mutex_);
    return damagedCopy_;
}

quint64 Prefs::writes() const {
    std::lock_guard guard(mutex_);
    return writes_;
}

bool Prefs::contains(const QString& key) const {
    std::lock_guard guard(mutex_);
    return values_.contains(key);
}

QStringList Prefs::keys() const {
    std::lock_guard guard(mutex_);
    return values_.keys();
}

bool Prefs::setBool(const QString& key, bool value) { return put(key, value); }

bool Prefs::setNumber(const QString& key, double value) {
    // JSON has no form for inf or nan; such a number is never stored.
    if (!std::isfinite(value)) return false;
    return put(key, value);
}

bool Prefs::setText(const QString& key, const QString& value) { return put(key, value); }

bool Prefs::setJson(const QString& key, const QJsonValue& value) {
    return put(key, QJsonObject{{kJsonTag, value}});
}

bool Prefs::remove(const QString& key) { return put(key, QJsonValue(QJsonValue::Undefined)); }
