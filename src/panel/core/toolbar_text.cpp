/*
 * Converts the moment to local time and formats its time part.
 */
#include "panel/core/toolbar_text.h"

#include <QLocale>

#include "text/translation.h"

QString ToolbarText::updated(const QDateTime& when) {
    return QLocale(Languages::numberLocale()).toString(when.toLocalTime().time(), QLocale::ShortFormat);
}
