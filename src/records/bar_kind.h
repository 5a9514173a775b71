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
}  // namespace BarKinds
