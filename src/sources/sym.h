#pragma once
// Canonical symbols: their grammar, the provider codes they translate to,
// and the facts derived from the symbol alone (venue hours, market state,
// currency guess). Pure functions over immutable tables; any thread.
//
// Forms, first match wins: "000001.SS" (Shanghai index), "^…" index,
// "…=X" currency pair, "…=F" future, "…-USD"/"-EUR"/"-GBP"/"-CHF"/"-USDT"
// crypto pair, "BASE.SUFFIX" listing on an exchange, anything else a US
// listing.
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

#include "records/market_state.h"

namespace Sym {

// ---- grammar ---------------------------------------------------------------

// The Shanghai Composite: an index although it has a dot and no "^".
inline constexpr QLatin1StringView shanghai{"000001.SS"};

// From the last "." to the end, dot included; empty for symbols without a
// dot, for indices and for the Shanghai index.
QString suffix(const QString& symbol);
// The symbol without its suffix.
QString base(const QString& symbol);
// Exactly 12 ASCII letters or digits, the first two letters.
bool isISIN(const QString& text);

bool isCrypto(const QString& symbol);
// One of the seven instrument types, from the symbol form alone.
QString guessType(const QString& symbol);
// Maps a provider's free-text type; absent when it names no type we keep.
std::optional<QString> yahooType(const QString& providerType);

// ---- provider codes --------------------------------------------------------

struct Exchange {
    QString suffix;
    QString code;  // EODHD exchange code
};
// The 35 known suffixes with their EODHD exchange codes, in lookup order.
const std::vector<Exchange>& exchanges();
// EODHD exchange names that mean a US listing without suffix.
const QSet<QString>& usExchanges();
// The four metal futures and their EODHD spot pairs ("GC=F" → "XAUUSD").
const QHash<QString, QString>& commodities();
// Suffix → Google Finance exchange prefix.
const QHash<QString, QString>& google();
// Index symbol → Google Finance index ticker.
const QHash<QString, QString>& googleIndices();

// EODHD code; throws MarketError(unsupported) for futures other than metals.
QString toEOD(const QString& symbol);
// Canonical symbol of an EODHD search hit; the exchange is compared upper-cased.
QString fromEOD(const QString& code, const QString& exchange);
// Google Finance ticker; absent when Google Finance cannot be asked for it.
std::optional<QString> toGoogle(const QString& symbol);

// ---- venues, state, currency -----------------------------------------------

// Regular hours [open, close) in minutes after local midnight, in zone tz.
struct Venue {
    QString tz;  // IANA identifier
    int open = 0;
    int close = 0;
    friend bool operator==(const Venue&, const Venue&) = default;
};
Venue venue(const QString& symbol);

// Open or closed at Clock::now(); a quote more than three hours old closes a
// market even inside its hours.
MarketState state(const QString& symbol, const std::optional<QDateTime>& quoteTime = std::nullopt);

// A US share class as Finnhub writes it, "BRK.B": one capital letter after
// the dot, which names no exchange.
bool isClassShare(const QString& symbol);

// Trading currency guessed from the symbol; never empty. London and
// Johannesburg listings are quoted in minor units ("GBp", "ZAc").
QString guessCurrency(const QString& symbol);
// The currency the symbol itself names: a pair's, a coin's, a metal's, an
// index's or its exchange's. None where its suffix names no exchange we
// know, whose currency would be a mere guess.
std::optional<QString> namedCurrency(const QString& symbol);

}  // namespace Sym
