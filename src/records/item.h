#pragma once
// A listing the user follows: on the watch list, or a tile of the bar.
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <optional>

#include "records/position.h"

struct JsonProblem;

struct Item {
    QString symbol;
    QString name;
    bool favorite = true;
    bool pinned = false;
    // Keyed by portfolio id; at most one position per portfolio.
    QMap<QString, Position> positions;

    // The JSON keys; shares and buyPrice are only read, from the form
    // written before portfolios existed.
    enum class Key { symbol, name, favorite, pinned, positions, shares, buyPrice };
    static const char* key(Key k);

    QString id() const { return symbol; }
    // Some portfolio holds more than 0 shares.
    bool held() const;

    friend bool operator==(const Item&, const Item&) = default;

    // Nothing when a number is not finite.
    std::optional<QJsonObject> toJson() const;
    // *problem (when given) says why nothing came back.
    static std::optional<Item> fromJson(const QJsonValue& value, JsonProblem* problem = nullptr);
};

size_t qHash(const Item& item, size_t seed = 0) noexcept;
