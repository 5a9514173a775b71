#pragma once
// The one trim for typed text and spreadsheet cells: Unicode space separators
// (general category Zs, the no-break space among them) and the tab are blank;
// line breaks are not, so a text that ends in one keeps it.
#include <QChar>
#include <QString>

bool isBlank(QChar c);
QString trimBlanks(const QString& text);
