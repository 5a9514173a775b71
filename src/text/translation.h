#pragma once
// Interface translation. Every text the user sees is written in English and
// passed through t(); the translation files are line-aligned with the English
// master file resources/i18n/en.txt and compiled in under ":/i18n".
#include <QHash>
#include <QList>
#include <QString>

// The translation of an English interface text into the current language, or
// the text itself when there is none.
QString t(const QString& english);

namespace Languages {

struct Language {
    QString code;    // also the file name and the stored setting
    QString name;    // native name, shown untranslated
    QString locale;  // ICU locale id for every number formatted in it
};

// The sixteen interface languages, in picker order.
const QList<Language>& languages();
// Whether code is one of the sixteen.
bool isLanguage(const QString& code);

// The current language code; "en" until set.
QString lang();
// Sets the language and reloads the table at once. A code outside the list
// reads as "en": it names a file, so stored text never picks an arbitrary one.
// With an application running it is the application's switch too: the
// table goes in as the application's translator again, so that Qt sends
// every widget QEvent::LanguageChange (each relabels itself in its
// changeEvent) and lays the interface out right to left for a
// right-to-left language; Qt's own formatting takes the language's locale.
void setLang(const QString& code);

// Whether a language is written right to left.
bool rightToLeft(const QString& code);

// The loaded table, English text -> translation; empty for English.
QHash<QString, QString> table();
// Builds the table of one language from its file and en.txt; empty when
// either is missing or unreadable, and for "en" or a code outside the list.
QHash<QString, QString> load(const QString& code);

// Number-locale id of a language, "en_US" when it has no row.
QString localeFor(const QString& code);
// Number-locale id of the current language.
QString numberLocale();

// The folder the translation files are read from, ":/i18n" by default.
// Tests point it at a temporary folder.
QString folder();
void setFolder(const QString& dir);

}  // namespace Languages
