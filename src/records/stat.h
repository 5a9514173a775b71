#pragma once
// One row of the key-statistics grid: a translated label and a formatted value.
#include <QString>

struct Stat {
    QString label;
    QString value;

    QString id() const { return label; }
    bool operator==(const Stat&) const = default;
};
