#pragma once
// The listing a detail view shows, as the main panel hands it over; name is
// what to show while nothing better is known.
#include <QHashFunctions>
#include <QString>

struct DetailRef {
    QString symbol;
    QString name;

    friend bool operator==(const DetailRef&, const DetailRef&) = default;
};

inline size_t qHash(const DetailRef& r, size_t seed = 0) noexcept { return qHashMulti(seed, r.symbol, r.name); }
