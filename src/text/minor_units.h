#pragma once
// Currencies quoted in hundredths of another: pence ("GBp", the exchanges'
// "GBX"), South African cents ("ZAc", "ZAC") and Israeli agorot ("ILA").
#include <QString>
#include <optional>

namespace MinorUnits {
struct Unit {
    QString base;
    double factor = 1.0;  // one unit of the code in units of base
};

// The major currency of an exact minor code with factor 0.01; any other code
// upper-cased with factor 1.
Unit major(const QString& code);
// The spelling shown and stored: "GBX" becomes "GBp", "ZAC" becomes "ZAc";
// every other code stays as it is.
QString canonical(const QString& code);
// The amount in `to` when both codes are of one base currency ("GBp" and
// "GBP"), which needs no exchange rate; nothing across currencies.
std::optional<double> withinBase(double amount, const QString& from, const QString& to);
}  // namespace MinorUnits
