#include "panel/core/toolbar_text.h"

#include <QLocale>

#include "shell/core/translation.h"

QString ToolbarText::updated(const QDateTime& when) {
    return QLocale(L::numberLocale()).toString(when.toLocalTime().time(), QLocale::ShortFormat);
}
