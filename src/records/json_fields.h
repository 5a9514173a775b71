#pragma once
// Reading and writing the keys of one stored JSON object. A reader that meets
// a missing required key or a value of the wrong type marks the object
// unreadable; a writer that meets a number that is not finite fails as a
// whole, because JSON has no form for it.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// The first thing that made a stored object unreadable: the key, and whether
// it was missing rather than holding something else. An empty key: the value
// was no object at all.
struct JsonProblem {
    QString key;
    bool missing = false;
};

class JsonIn {
public:
    explicit JsonIn(const QJsonValue& value);

    // Required keys: present and of the right type.
    QString text(const char* key);
    double number(const char* key);
    bool flag(const char* key);

    // Optional keys: missing or null reads as absent; any other type fails.
    std::optional<QString> optionalText(const char* key);
    std::optional<double> optionalNumber(const char* key);
    std::optional<bool> optionalFlag(const char* key);

    // The value under a key as it stands (undefined when missing).
    QJsonValue value(const char* key) const;
    bool isAbsent(const char* key) const;

    // Marks the object unreadable because of the key (the first such key is
    // the one reported).
    void fail(const char* key);
    bool ok() const { return ok_; }
    // ok(), and when not, the first problem in *problem (when given).
    bool ok(JsonProblem* problem) const;

private:
    QJsonObject object_;
    bool ok_;
    JsonProblem problem_;
};

class JsonOut {
public:
    void text(const char* key, const QString& value);
    void number(const char* key, double value);
    void flag(const char* key, bool value);
    // Absent values are left out, never written as null.
    void optionalText(const char* key, const std::optional<QString>& value);
    void optionalNumber(const char* key, std::optional<double> value);
    // A nested value whose own writing may have failed.
    void value(const char* key, const std::optional<QJsonValue>& value);

    void fail() { ok_ = false; }
    // The object, or nothing when any part could not be written.
    std::optional<QJsonObject> result() const;

private:
    QJsonObject object_;
    bool ok_ = true;
};
