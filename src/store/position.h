#pragma once
// One holding of one listing in one portfolio.
#include <QHashFunctions>
#include <QJsonObject>
#include <optional>

struct Position {
    // Only more than 0 shares count as a holding anywhere.
    double shares = 0;
    // Average price per share in the listing's quote currency.
    std::optional<double> buyPrice;

    friend bool operator==(const Position&, const Position&) = default;

    // Nothing when a number is not finite.
    std::optional<QJsonObject> toJson() const;
    static std::optional<Position> fromJson(const QJsonValue& value);
};

size_t qHash(const Position& p, size_t seed = 0) noexcept;
