#pragma once
// What the settings page offers: the options of its pickers, the chips of the
// bar card and the small texts that depend on state. Plain functions, so
// tests read them without a window.
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

#include "records/bar_kind.h"

namespace Choices {
// One entry of a picker: the text shown and the value stored.
struct Option {
    QString text;
    QString value;
    friend bool operator==(const Option&, const Option&) = default;
};

// "System", "Light", "Dark" (translated) for "system", "light", "dark".
QList<Option> appearances();
// Native language names, as they stand, with their codes.
QList<Option> languages();
// The display currencies; text and value are the code.
QList<Option> currencies();
// The preferred markets, named in the number locale of the interface language.
QList<Option> markets();
// The brokers' names as they stand, with their ids.
QList<Option> brokers();

// "15 s", "30 s", "1 min", "5 min" in every language.
QList<QPair<QString, double>> refreshIntervals();

// The region's name in a locale (an ICU id such as "de_DE"), or the code
// itself when the locale has none.
QString regionName(const QString& code, const QString& locale);

// The catalog entries of one bar group, in catalog order, as (symbol, name).
QList<QPair<QString, QString>> barChips(BarKind kind);

// "Version 1.2.0"; an en dash stands in for a missing version.
QString versionLine(const QString& version);

// The hot-key line under the switch: the usual hint, or, when the key is
// wanted but could not be registered, how to bind the toggle command instead.
struct HotKeyNote {
    QString text;
    bool warning = false;
};
HotKeyNote hotKeyNote(bool wanted, bool registered);
}  // namespace Choices
