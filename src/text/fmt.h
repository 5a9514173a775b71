#pragma once
// Prices and figures in the number conventions of the interface language
// (Languages::numberLocale()), never the system's. Pure apart from reading Languages::lang();
// safe from any thread.
#include <QString>

namespace Fmt {

// price, big, number and percent show a value that is not finite as the
// no-value dash "–".

// A money amount. Three fraction digits when 0 < |value| < 10, else two.
// A three-character code other than "GBp" is formatted as a currency of the
// locale; anything else is a plain number followed by a space and the code
// (nothing for an empty code). withSign puts "+" before values >= 0.
QString price(double value, const QString& currency, bool withSign);

// A large figure in short form: 2.50T, 1.23M, 1.00K ("2,50 Bio." in German);
// below 1000 a whole number without suffix.
QString big(double value);

// A plain number of the locale with exactly fractionDigits digits, grouped
// by the locale's rules or not at all.
QString number(double value, int fractionDigits, bool grouping = true);

// A number to pre-fill an editable field: ASCII digits, no grouping, at
// least minFractionDigits fraction digits and as many more as it takes for
// parseNumber to read back the same number; the language's decimal mark when
// it is "." or ",", else ".". Empty for a number that is not finite.
QString field(double value, int minFractionDigits);
// A number as a person types it into a field: ASCII digits, no grouping,
// exactly fractionDigits fraction digits; a small value that these would cut
// to fewer than three digits keeps up to six significant ones (0.0012345).
// The decimal mark as in field(). Empty for a number that is not finite.
QString typed(double value, int fractionDigits);

// A change in per cent: "+" for values >= 0, two fraction digits, then "%"
// (" %" in German).
QString percent(double value);

}  // namespace Fmt
