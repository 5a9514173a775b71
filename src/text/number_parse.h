#pragma once
// Reads a number typed by the user or found in a broker's CSV cell. English
// (1,234.56) and German (1.234,56) forms alike; the decision is made from the
// text alone, never from the interface language or the system locale.
#include <QString>
#include <optional>

// The number, or nothing when the text is not one. Only decimal notation
// with an optional exponent is read: no infinity, not-a-number or
// hexadecimal forms, and nothing outside the range of a double.
std::optional<double> parseNumber(const QString& text);

// True when the text holds something but parseNumber reads no number from it:
// a cell that cannot be read, unlike an empty one.
bool unreadableNumber(const QString& text);
