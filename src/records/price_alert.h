#pragma once
// An alert on the price of one listing; its id is also the id of the
// notification it posts.
#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

struct JsonProblem;

struct PriceAlert {
    enum class Kind { above, below, move };
    static constexpr Kind allKinds[] = {Kind::above, Kind::below, Kind::move};
    static QString toString(Kind kind);
    static std::optional<Kind> kindFromString(const QString& text);

    QUuid id = QUuid::createUuid();
    QString symbol{};
    QString name{};
    Kind kind = Kind::above;
    // A price in the quote currency for above and below, a per-cent move of
    // the day for move.
    double value = 0;
    bool active = true;

    friend bool operator==(const PriceAlert&, const PriceAlert&) = default;

    // Nothing when the value is not finite.
    std::optional<QJsonObject> toJson() const;
    // *problem (when given) says why nothing came back.
    static std::optional<PriceAlert> fromJson(const QJsonValue& value, JsonProblem* problem = nullptr);
};

size_t qHash(const PriceAlert& a, size_t seed = 0) noexcept;

// The stored UUID text: 36 characters, hexadecimal groups 8-4-4-4-12, upper case.
QString uuidText(const QUuid& id);
// Reads exactly that form (either case); nothing for any other text.
std::optional<QUuid> uuidFromText(const QString& text);
