#pragma once
// A price the user entered for a listing without a live quote, optionally
// following a reference listing's moves. Kept per listing symbol.
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

struct ManualQuote {
    double price = 0;
    QString currency;
    // When the price was entered.
    QDateTime date;
    // Symbol of the reference listing.
    std::optional<QString> ref;
    // The reference's price at entry, converted into currency.
    std::optional<double> refPrice;
    // The reference's name when it was chosen by search.
    std::optional<QString> refName;

    // Nothing when a number is not finite or the date is invalid.
    std::optional<QJsonObject> toJson() const;
    static std::optional<ManualQuote> fromJson(const QJsonValue& value);
};
