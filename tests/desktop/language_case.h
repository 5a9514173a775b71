#pragma once
// Desktop cases run once in each of several interface languages.
#include <sstream>
#include <string>
#include <vector>

#include "desktop/desktop_test.h"
#include "text/translation.h"

// The codes of every interface language, a case each.
inline std::vector<std::string> languageCodes() {
    std::vector<std::string> codes;
    for (const Languages::Language& l : Languages::languages()) codes.push_back(l.code.toStdString());
    return codes;
}

class LanguageCase : public DesktopTest, public ::testing::WithParamInterface<std::string> {
protected:
    static QString language() { return QString::fromStdString(GetParam()); }

    // An English text as the application shows it in this case's language.
    static QString shown(const QString& english) {
        Languages::setLang(language());
        const QString text = t(english);
        Languages::setLang(QStringLiteral("en"));
        return text;
    }
    static QString shown(const char* english) { return shown(QString::fromUtf8(english)); }
};

// A control as a failure names it: its role, name and horizontal extent.
inline std::string describe(const Control& c) {
    std::ostringstream out;
    out << c.role.toStdString() << " \"" << c.name.toStdString() << "\" at " << c.extents.left() << ".."
        << c.extents.right();
    return out.str();
}
