#pragma once
// The seven instrument types carried by quotes, search hits, the symbol cache
// and history metadata. Readers compare against these exact strings.
#include <QLatin1StringView>

namespace InstrumentType {
inline constexpr QLatin1StringView equity{"EQUITY"};
inline constexpr QLatin1StringView etf{"ETF"};
inline constexpr QLatin1StringView index{"INDEX"};
inline constexpr QLatin1StringView mutualFund{"MUTUALFUND"};
inline constexpr QLatin1StringView currency{"CURRENCY"};
inline constexpr QLatin1StringView cryptocurrency{"CRYPTOCURRENCY"};
inline constexpr QLatin1StringView future{"FUTURE"};
}  // namespace InstrumentType
