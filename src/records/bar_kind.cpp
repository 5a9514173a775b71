#include "records/bar_kind.h"

#include "text/translation.h"

QString BarKinds::toString(BarKind kind) {
    switch (kind) {
    case BarKind::index: return QStringLiteral("Indices");
    case BarKind::fx: return QStringLiteral("Currencies");
    case BarKind::crypto: return QStringLiteral("Crypto");
    case BarKind::commodity: return QStringLiteral("Commodities");
    }
    return {};
}

std::optional<BarKind> BarKinds::fromString(const QString& text) {
    for (BarKind k : allCases)
        if (toString(k) == text) return k;
    return std::nullopt;
}

QString BarKinds::title(BarKind kind) { return t(toString(kind)); }

BarKind BarKinds::of(const QString& symbol) {
    if (symbol.endsWith(QLatin1String("=X"))) return BarKind::fx;
    if (symbol.endsWith(QLatin1String("=F"))) return BarKind::commodity;
    if (symbol.endsWith(QLatin1String("-USD")) || symbol.endsWith(QLatin1String("-EUR"))) return BarKind::crypto;
    return BarKind::index;
}
