#pragma once
// Reads text that is a plain decimal number as a whole ("12.5", "-0.5",
// "1e3"): "." as decimal point, no grouping, no white space, and never inf,
// nan or hexadecimal forms.
#include <QString>
#include <optional>

std::optional<double> parseDecimal(const QString& text);
