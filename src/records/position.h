#pragma once
// One holding of one listing in one portfolio.
#include <QHashFunctions>
#include <QList>
#include <QJsonObject>
#include <optional>

struct Position {
    // Only more than 0 shares count as a holding anywhere.
    double shares = 0;
    // Average price per share in the listing's quote currency.
    std::optional<double> buyPrice;

    friend bool operator==(const Position&, const Position&) = default;

    // The most that shares, a price per share, a value, a cost or a yearly
    // dividend of one position may come to. No real holding nears it, and
    // the portfolio figures, sums of such amounts converted between
    // currencies, stay far from a double's range and fit their fields.
    static constexpr double kLimit = 1e15;
    // Shares and buy price finite, and shares, buy price and cost within
    // kLimit.
    bool sound() const;
    // The shares at a price or dividend per share stay within kLimit.
    bool soundAt(double perShare) const;

    // The holdings above 0 shares taken together: shares summed, buy price
    // weighted by shares and known only when every one has it. Nothing when
    // none holds shares.
    static std::optional<Position> sum(const QList<Position>& positions);

    // Nothing when a number is not finite.
    std::optional<QJsonObject> toJson() const;
    static std::optional<Position> fromJson(const QJsonValue& value);
};

size_t qHash(const Position& p, size_t seed = 0) noexcept;
