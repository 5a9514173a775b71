#pragma once
// Typed per-user preferences: bool, number, text and JSON values in one JSON
// file under the XDG config home, written atomically on every change.
// A missing key, or a value of another type, reads as absent. Safe from any
// thread.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <mutex>
#include <optional>

class Prefs {
public:
    // The shared store, backed by defaultPath() unless setPath() chose another.
    static Prefs& shared();
    // $XDG_CONFIG_HOME/vendane/preferences.json
    static QString defaultPath();

    explicit Prefs(QString path);
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    // Points the store at another file and loads it (tests, migration).
    void setPath(const QString& path);
    QString path() const;

    std::optional<bool> boolean(const QString& key) const;
    std::optional<double> number(const QString& key) const;
    std::optional<QString> text(const QString& key) const;
    // A value stored with setJson (array, object, or any JSON value).
    std::optional<QJsonValue> json(const QString& key) const;

    // The value as it stands in the file, whatever its form; undefined when
    // absent. For keeping aside or copying what the typed readers refuse.
    QJsonValue raw(const QString& key) const;
    bool setRaw(const QString& key, const QJsonValue& value);

    // Where the file was moved when it could not be parsed at the last load
    // (the store then started empty); nothing when it was fine.
    std::optional<QString> damagedCopy() const;
    // How many times this object has written its file.
    quint64 writes() const;

    bool contains(const QString& key) const;
    QStringList keys() const;

    // Each setter writes the whole file; false when it could not be written
    // (the value is kept in memory all the same).
    bool setBool(const QString& key, bool value);
    bool setNumber(const QString& key, double value);
    bool setText(const QString& key, const QString& value);
    bool setJson(const QString& key, const QJsonValue& value);
    bool remove(const QString& key);

private:
    bool put(const QString& key, const QJsonValue& stored);
    void load();
    bool save() const;

    mutable std::mutex mutex_;
    QString path_;
    QJsonObject values_;
    bool readOnly_ = false;  // the file exists but could not be read
    std::optional<QString> damagedCopy_;
    quint64 writes_ = 0;
    bool unsaved_ = false;   // memory holds changes the file lacks
};
