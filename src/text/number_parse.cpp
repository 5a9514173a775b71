#include "text/number_parse.h"

#include "text/decimal.h"
#include "text/trim.h"

std::optional<double> parseNumber(const QString& text) {
    QString s = trimBlanks(text);
    s.remove(u' ');

    const qsizetype lastComma = s.lastIndexOf(u',');
    const qsizetype lastPoint = s.lastIndexOf(u'.');
    if (lastComma >= 0 && lastPoint >= 0) {
        if (lastPoint < lastComma) {
            s.remove(u'.');
            s.replace(u',', u'.');
        } else {
            s.remove(u',');
        }
    } else if (lastComma >= 0) {
        s.replace(u',', u'.');
    }
    return parseDecimal(s);
}

bool unreadableNumber(const QString& text) { return !trimBlanks(text).isEmpty() && !parseNumber(text); }
