#include "text/minor_units.h"

namespace {
struct Minor {
    const char* code;
    const char* canonical;
    const char* base;
};
constexpr Minor kMinor[] = {
    {"GBp", "GBp", "GBP"}, {"GBX", "GBp", "GBP"}, {"ZAc", "ZAc", "ZAR"}, {"ZAC", "ZAc", "ZAR"}, {"ILA", "ILA", "ILS"},
};

const Minor* find(const QString& code) {
    for (const Minor& m : kMinor)
        if (code == QLatin1String(m.code)) return &m;
    return nullptr;
}
}  // namespace

MinorUnits::Unit MinorUnits::major(const QString& code) {
    if (const Minor* m = find(code)) return {QString::fromLatin1(m->base), 0.01};
    return {code.toUpper(), 1.0};
}

QString MinorUnits::canonical(const QString& code) {
    if (const Minor* m = find(code)) return QString::fromLatin1(m->canonical);
    return code;
}

std::optional<double> MinorUnits::withinBase(double amount, const QString& from, const QString& to) {
    const Unit source = major(from);
    const Unit target = major(to);
    if (source.base != target.base) return std::nullopt;
    return source.factor * amount / target.factor;
}
