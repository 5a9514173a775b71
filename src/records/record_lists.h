#pragma once
// The stored containers of records: a JSON array in list order, or a JSON
// object keyed by text. One unreadable element makes the whole container
// unreadable (the caller then keeps its default); one element that cannot be
// written makes the whole write fail (the caller keeps its stored copy).
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <optional>

#include "records/json_fields.h"

// Where a list could not be read: the index of the first unreadable element
// and why; no index when the value is not a list at all.
struct ListProblem {
    std::optional<qsizetype> index;
    JsonProblem element;
};

// The list, or nothing with where and why in *problem.
template <class R>
std::optional<QList<R>> listFromJsonWithProblem(const QJsonValue& value, ListProblem& problem) {
    if (!value.isArray()) {
        problem = ListProblem{};
        return std::nullopt;
    }
    const QJsonArray array = value.toArray();
    QList<R> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        JsonProblem why;
        std::optional<R> record;
        if constexpr (requires { R::fromJson(array.at(i), &why); })
            record = R::fromJson(array.at(i), &why);
        else
            record = R::fromJson(array.at(i));
        if (!record) {
            problem = ListProblem{i, why};
            return std::nullopt;
        }
        out.append(std::move(*record));
    }
    return out;
}

template <class R>
std::optional<QList<R>> listFromJson(const QJsonValue& value) {
    ListProblem ignored;
    return listFromJsonWithProblem<R>(value, ignored);
}

template <class R>
std::optional<QJsonArray> listToJson(const QList<R>& list) {
    QJsonArray out;
    for (const R& record : list) {
        std::optional<QJsonObject> object = record.toJson();
        if (!object) return std::nullopt;
        out.append(*object);
    }
    return out;
}

template <class R>
std::optional<QMap<QString, R>> mapFromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    QMap<QString, R> out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        std::optional<R> record = R::fromJson(it.value());
        if (!record) return std::nullopt;
        out.insert(it.key(), std::move(*record));
    }
    return out;
}

template <class R>
std::optional<QJsonObject> mapToJson(const QMap<QString, R>& map) {
    QJsonObject out;
    for (auto it = map.begin(); it != map.end(); ++it) {
        std::optional<QJsonObject> object = it.value().toJson();
        if (!object) return std::nullopt;
        out.insert(it.key(), *object);
    }
    return out;
}
