#pragma once
// A named portfolio. "main" is the one that exists from the start; later ones
// get a UUID text. "all" is never an id: it selects all portfolios together.
#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <optional>

struct JsonProblem;

struct Portfolio {
    QString id;
    QString name;

    friend bool operator==(const Portfolio&, const Portfolio&) = default;

    std::optional<QJsonObject> toJson() const;
    // *problem (when given) says why nothing came back.
    static std::optional<Portfolio> fromJson(const QJsonValue& value, JsonProblem* problem = nullptr);
};

inline size_t qHash(const Portfolio& p, size_t seed = 0) noexcept { return qHashMulti(seed, p.id, p.name); }
