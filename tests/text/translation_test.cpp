#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "text/translation.h"

namespace {

// Each test writes its own translation files and leaves the shared state
// as the application starts: English, files from the resources.
class Translation : public ::testing::Test {
protected:
    void SetUp() override { Languages::setFolder(dir.path()); }
    void TearDown() override {
        Languages::setFolder(QStringLiteral(":/i18n"));
        Languages::setLang(QStringLiteral("en"));
    }
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(dir.path() + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir;
};

}  // namespace

TEST(Languages, SixteenRowsWithTheirNumberLocales) {
    QStringList codes;
    for (const auto& row : Languages::languages()) codes << row.code;
    EXPECT_EQ(codes.join(u' '), QStringLiteral("en de fr es it pt nl pl tr ru uk zh ja ko ar hi"));
    EXPECT_EQ(Languages::languages()[2].name, QString::fromUtf8("Français"));
    EXPECT_EQ(Languages::languages()[14].name, QString::fromUtf8("العربية"));

    const std::pair<const char*, const char*> locales[] = {
        {"en", "en_US"}, {"de", "de_DE"}, {"pt", "pt_BR"}, {"zh", "zh_CN"},
        {"ar", "ar_SA"}, {"hi", "hi_IN"}, {"xx", "en_US"}, {"", "en_US"},
    };
    for (const auto& [code, locale] : locales) EXPECT_EQ(Languages::localeFor(code), QString(locale)) << code;
}

TEST(Languages, StartsInEnglishFromTheCompiledFiles) {
    EXPECT_EQ(Languages::lang(), QStringLiteral("en"));
    EXPECT_EQ(Languages::folder(), QStringLiteral(":/i18n"));
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/i18n/en.txt")));
    EXPECT_TRUE(Languages::table().isEmpty());
    EXPECT_EQ(t("Settings"), QStringLiteral("Settings"));
    EXPECT_EQ(Languages::numberLocale(), QStringLiteral("en_US"));
}

TEST_F(Translation, LinesPairUpByPosition) {
    write("en.txt", "Settings\nQuit\nAll portfolios\nDone\nSame\nSame\n");
    write("de.txt", "Einstellungen\n\nAlle Depots\nFertig\nErst\nZuletzt\n");
    Languages::setLang("de");
    EXPECT_EQ(Languages::lang(), QStringLiteral("de"));
    EXPECT_EQ(Languages::numberLocale(), QStringLiteral("de_DE"));
    EXPECT_EQ(t("Settings"), QStringLiteral("Einstellungen"));
    EXPECT_EQ(t("All portfolios"), QStringLiteral("Alle Depots"));
    EXPECT_EQ(t("Quit"), QStringLiteral("Quit"));  // empty German line
    EXPECT_EQ(t("Not in the file"), QStringLiteral("Not in the file"));
    EXPECT_EQ(t("Same"), QStringLiteral("Zuletzt"));  // the last duplicate wins
    EXPECT_EQ(Languages::table().size(), 4);

    Languages::setLang("en");
    EXPECT_TRUE(Languages::table().isEmpty());
    EXPECT_EQ(t("Settings"), QStringLiteral("Settings"));
}

TEST_F(Translation, ShorterTranslationCoversOnlyItsLines) {
    write("en.txt", "One\nTwo\nThree");
    write("fr.txt", "Un\nDeux");
    Languages::setLang("fr");
    EXPECT_EQ(t("Two"), QStringLiteral("Deux"));
    EXPECT_EQ(t("Three"), QStringLiteral("Three"));
}

TEST_F(Translation, BackslashNStandsForALineBreak) {
    write("en.txt", "First line.\\nSecond line.\n");
    write("de.txt", "Erste Zeile.\\nZweite Zeile.\n");
    Languages::setLang("de");
    EXPECT_EQ(t("First line.\nSecond line."), QStringLiteral("Erste Zeile.\nZweite Zeile."));
    EXPECT_EQ(t("First line.\\nSecond line."), QStringLiteral("First line.\\nSecond line."));
}

TEST_F(Translation, BrokenFilesLeaveEnglish) {
    struct Case {
        const char* what;
        const char* en;  // nullptr: no file
        const char* de;
    };
    const Case cases[] = {
        {"no English master", nullptr, "Einstellungen\n"},
        {"no German file", "Settings\n", nullptr},
        {"carriage returns", "Settings\r\n", "Einstellungen\r\n"},
        {"not UTF-8", "Settings\n", "Einstellungen \xff\xfe\n"},
    };
    for (const Case& c : cases) {
        QFile::remove(dir.path() + "/en.txt");
        QFile::remove(dir.path() + "/de.txt");
        if (c.en) write("en.txt", c.en);
        if (c.de) write("de.txt", c.de);
        Languages::setLang("de");
        EXPECT_EQ(t("Settings"), QStringLiteral("Settings")) << c.what;
    }
}

TEST_F(Translation, CodesOutsideTheListReadAsEnglish) {
    write("en.txt", "Settings\n");
    write("xx.txt", "Reglages\n");
    QDir(dir.path()).mkdir("sub");
    write("sub/de.txt", "Einstellungen\n");
    for (const char* code : {"xx", "sub/de", "../de", "DE", "", "de "}) {
        Languages::setLang(code);
        EXPECT_EQ(Languages::lang(), QStringLiteral("en")) << code;
        EXPECT_EQ(t("Settings"), QStringLiteral("Settings")) << code;
        EXPECT_TRUE(Languages::load(code).isEmpty()) << code;
    }
}

namespace {
// Counts the language changes the application announces.
struct Announcements : QObject {
    Announcements() { QCoreApplication::instance()->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange) ++count;
        return false;
    }
    int count = 0;
};
}  // namespace

TEST_F(Translation, TheApplicationSpeaksTheLanguageEvenForQtsOwnTexts) {
    write("en.txt", "Settings\nCancel\n");
    write("de.txt", "Einstellungen\nAbbrechen\n");
    write("ar.txt", "\xd8\xa7\xd9\x84\xd8\xa5\xd8\xb9\xd8\xaf\xd8\xa7\xd8\xaf\xd8\xa7\xd8\xaa\n\n");
    Announcements heard;
    const struct {
        const char* lang;
        const char* settings;
        const char* direction;
        const char* locale;
    } cases[] = {
        {"de", "Einstellungen", "LTR", "de_DE"},
        {"ar", "\xd8\xa7\xd9\x84\xd8\xa5\xd8\xb9\xd8\xaf\xd8\xa7\xd8\xaf\xd8\xa7\xd8\xaa", "RTL", "ar_SA"},
        {"en", "Settings", "LTR", "en_US"},
    };
    for (const auto& c : cases) {
        const int before = heard.count;
        Languages::setLang(c.lang);
        EXPECT_GT(heard.count, before) << c.lang;  // every widget is told
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Settings"), QString::fromUtf8(c.settings)) << c.lang;
        EXPECT_EQ(QCoreApplication::translate("QGuiApplication", "QT_LAYOUT_DIRECTION"), QString(c.direction)) << c.lang;
        EXPECT_EQ(QLocale().name(), QString(c.locale)) << c.lang;
    }
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
    EXPECT_TRUE(Languages::rightToLeft("ar"));
    EXPECT_FALSE(Languages::rightToLeft("hi"));
    EXPECT_FALSE(Languages::rightToLeft("xx"));
}
