#pragma once
// The four groups of bar tiles. The raw value is also the group's English
// title, shown through the translation.
#include <QString>
#include <optional>

enum class BarKind { index, fx, crypto, commodity };

namespace BarKinds {
inline constexpr BarKind allCases[] = {BarKind::index, BarKind::fx, BarKind::crypto, BarKind::commodity};
QString toString(BarKind kind);
std::optional<BarKind> fromString(const QString& text);
// The title in the interface language.
QString title(BarKind kind);
// The group of a bar symbol: "=X" currencies, "=F" commodities, "-USD" and
// "-EUR" crypto, anything else an index (tested in this order, case-sensitive).
BarKind of(const QString& symbol);
}  // namespace BarKinds
