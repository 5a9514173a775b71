#pragma once
// Trimming of typed text where a field wants less than QString::trimmed():
// line breaks stay.
#include <QString>

namespace Trim {
// Without spaces and tabs at either end; line breaks stay.
QString spacesAndTabs(const QString& text);
// Without spaces, tabs and the other Unicode space separators at either end;
// line breaks stay.
QString spaces(const QString& text);
}  // namespace Trim
