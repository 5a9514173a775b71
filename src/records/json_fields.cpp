#include "records/json_fields.h"

#include <cmath>

namespace {
QLatin1String name(const char* key) { return QLatin1String(key); }
}  // namespace

JsonIn::JsonIn(const QJsonValue& value) : object_(value.toObject()), ok_(value.isObject()) {}

QJsonValue JsonIn::value(const char* key) const { return object_.value(name(key)); }

bool JsonIn::isAbsent(const char* key) const {
    const QJsonValue v = value(key);
    return v.isUndefined() || v.isNull();
}

void JsonIn::fail(const char* key) {
    if (!ok_) return;
    ok_ = false;
    problem_ = {QString::fromLatin1(key), value(key).isUndefined()};
}

bool JsonIn::ok(JsonProblem* problem) const {
    if (!ok_ && problem) *problem = problem_;
    return ok_;
}

QString JsonIn::text(const char* key) {
    const QJsonValue v = value(key);
    if (!v.isString()) fail(key);
    return v.toString();
}

double JsonIn::number(const char* key) {
    const QJsonValue v = value(key);
    // Parsed JSON text never holds a non-finite number; a value built in
    // memory might, and it would never write back.
    if (!v.isDouble() || !std::isfinite(v.toDouble())) fail(key);
    return v.toDouble();
}

bool JsonIn::flag(const char* key) {
    const QJsonValue v = value(key);
    if (!v.isBool()) fail(key);
    return v.toBool();
}

std::optional<QString> JsonIn::optionalText(const char* key) {
    if (isAbsent(key)) return std::nullopt;
    return text(key);
}

std::optional<double> JsonIn::optionalNumber(const char* key) {
    if (isAbsent(key)) return std::nullopt;
    return number(key);
}

std::optional<bool> JsonIn::optionalFlag(const char* key) {
    if (isAbsent(key)) return std::nullopt;
    return flag(key);
}

void JsonOut::text(const char* key, const QString& value) { object_.insert(name(key), value); }

void JsonOut::number(const char* key, double value) {
    if (!std::isfinite(value)) fail();
    object_.insert(name(key), value);
}

void JsonOut::flag(const char* key, bool value) { object_.insert(name(key), value); }

void JsonOut::optionalText(const char* key, const std::optional<QString>& value) {
    if (value) text(key, *value);
}

void JsonOut::optionalNumber(const char* key, std::optional<double> value) {
    if (value) number(key, *value);
}

void JsonOut::value(const char* key, const std::optional<QJsonValue>& value) {
    if (!value) return fail();
    object_.insert(name(key), *value);
}

std::optional<QJsonObject> JsonOut::result() const {
    if (!ok_) return std::nullopt;
    return object_;
}
