#pragma once
// One preference: its key in the preferences file, its type and what it reads
// as while unset (or stored with another type). The types map onto the file
// as Prefs writes them: bool, double (a number), QString (text), QStringList
// (an array of texts) and QJsonValue (any JSON, for records kept as JSON).
// Every key is declared once, in sources/settings.h.
#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>
#include <type_traits>

#include "platform/prefs.h"

template <class T>
class Setting {
    static_assert(std::is_same_v<T, bool> || std::is_same_v<T, double> || std::is_same_v<T, QString> ||
                  std::is_same_v<T, QStringList> || std::is_same_v<T, QJsonValue>);

public:
    Setting(const char* key, T fallback = T()) : key_(QString::fromLatin1(key)), fallback_(std::move(fallback)) {}

    const QString& key() const { return key_; }
    const T& fallback() const { return fallback_; }

    // The stored value, absent when the key is missing or of another type.
    std::optional<T> stored(const Prefs& prefs = Prefs::shared()) const {
        if constexpr (std::is_same_v<T, bool>) {
            return prefs.boolean(key_);
        } else if constexpr (std::is_same_v<T, double>) {
            return prefs.number(key_);
        } else if constexpr (std::is_same_v<T, QString>) {
            return prefs.text(key_);
        } else if constexpr (std::is_same_v<T, QStringList>) {
            const std::optional<QJsonValue> value = prefs.json(key_);
            if (!value || !value->isArray()) return std::nullopt;
            QStringList out;
            for (const QJsonValue& v : value->toArray()) {
                if (!v.isString()) return std::nullopt;
                out.append(v.toString());
            }
            return out;
        } else {
            return prefs.json(key_);
        }
    }

    T get(const Prefs& prefs = Prefs::shared()) const { return stored(prefs).value_or(fallback_); }
    bool isSet(const Prefs& prefs = Prefs::shared()) const { return prefs.contains(key_); }

    // False when the file could not be written (the value is kept in memory).
    bool set(const T& value, Prefs& prefs = Prefs::shared()) const {
        if constexpr (std::is_same_v<T, bool>) {
            return prefs.setBool(key_, value);
        } else if constexpr (std::is_same_v<T, double>) {
            return prefs.setNumber(key_, value);
        } else if constexpr (std::is_same_v<T, QString>) {
            return prefs.setText(key_, value);
        } else if constexpr (std::is_same_v<T, QStringList>) {
            return prefs.setJson(key_, QJsonArray::fromStringList(value));
        } else {
            return prefs.setJson(key_, value);
        }
    }
    bool remove(Prefs& prefs = Prefs::shared()) const { return prefs.remove(key_); }

private:
    QString key_;
    T fallback_;
};
