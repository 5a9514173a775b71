#pragma once
// Dividend facts of one listing, held in memory only.
#include <QDateTime>
#include <optional>

struct Dividend {
    // Yearly dividend per share in the quote currency.
    std::optional<double> rate;
    // Yield as the source gives it.
    std::optional<double> yield;
    // Last ex-dividend date.
    std::optional<QDateTime> exDate;
};
