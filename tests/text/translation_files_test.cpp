// The shipped translation files, read from the compiled resources: each one
// stays line-aligned with en.txt, since the loader pairs lines by position
// and a single missing or extra line shifts every text after it.
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "text/translation.h"

namespace {

// The raw lines of a compiled file ("\n" left as the two characters), or
// nothing when the file is missing or not UTF-8.
std::optional<QStringList> rawLines(const QString& code) {
    QFile file(QStringLiteral(":/i18n/") + code + QStringLiteral(".txt"));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(file.readAll());
    if (utf8.hasError()) return std::nullopt;
    return text.split(u'\n', Qt::KeepEmptyParts);
}

// Lines as an editor counts them: a final line feed ends the last line.
qsizetype lineCount(const QStringList& pieces) {
    return pieces.size() - (pieces.last().isEmpty() ? 1 : 0);
}

QString placeholders(const QString& line) {
    static const QRegularExpression mark(QStringLiteral("%[1-9]"));
    QStringList found;
    for (auto it = mark.globalMatch(line); it.hasNext();) found << it.next().captured();
    found.sort();
    return found.isEmpty() ? QStringLiteral("none") : found.join(u' ');
}

// What is wrong with one line of a language file, or an empty text.
QString problem(const QString& english, const QString& translated) {
    if (translated.contains(u'\r')) return QStringLiteral("carriage return");
    if (!english.isEmpty() && translated.trimmed().isEmpty()) return QStringLiteral("empty");
    if (english.isEmpty() && !translated.isEmpty()) return QStringLiteral("text where the English line is empty");
    if (placeholders(english) != placeholders(translated))
        return QStringLiteral("placeholders %1, English has %2").arg(placeholders(translated), placeholders(english));
    const QString lineBreak = QStringLiteral("\\n");
    if (english.count(lineBreak) != translated.count(lineBreak))
        return QStringLiteral("%1 \\n, English has %2").arg(translated.count(lineBreak)).arg(english.count(lineBreak));
    return {};
}

// Restores what the application starts with.
struct EnglishAfterwards {
    ~EnglishAfterwards() {
        Languages::setFolder(QStringLiteral(":/i18n"));
        Languages::setLang(QStringLiteral("en"));
    }
};

}  // namespace

TEST(TranslationFiles, EveryLanguageIsAlignedWithEnglish) {
    const auto english = rawLines(QStringLiteral("en"));
    ASSERT_TRUE(english) << "en.txt is missing or not UTF-8";
    for (const Languages::Language& language : Languages::languages()) {
        if (language.code == u"en") continue;
        const std::string name = (language.code + QStringLiteral(".txt")).toStdString();
        const auto translated = rawLines(language.code);
        if (!translated) {
            ADD_FAILURE() << name << " is missing or not UTF-8";
            continue;
        }
        if (lineCount(*translated) != lineCount(*english))
            ADD_FAILURE() << name << " has " << lineCount(*translated) << " lines, en.txt has " << lineCount(*english);
        else if (translated->size() != english->size())
            ADD_FAILURE() << name
                          << (translated->last().isEmpty() ? " ends with a line feed, en.txt does not"
                                                           : " lacks the final line feed en.txt has");
        int reported = 0;
        const qsizetype n = std::min(english->size(), translated->size());
        for (qsizetype i = 0; i < n && reported < 20; ++i) {
            const QString what = problem(english->at(i), translated->at(i));
            if (what.isEmpty()) continue;
            ADD_FAILURE() << name << " line " << i + 1 << ": " << what.toStdString() << " (English: \""
                          << english->at(i).toStdString() << "\")";
            ++reported;
        }
    }
}

TEST(TranslationFiles, LoaderPicksEachLanguagesFile) {
    EnglishAfterwards restore;
    const auto english = rawLines(QStringLiteral("en"));
    ASSERT_TRUE(english);
    const qsizetype row = english->indexOf(QStringLiteral("Settings"));
    ASSERT_GE(row, 0);
    for (const Languages::Language& language : Languages::languages()) {
        if (language.code == u"en") continue;
        Languages::setLang(language.code);
        const auto translated = rawLines(language.code);
        if (!translated || translated->size() <= row) {
            ADD_FAILURE() << language.code.toStdString() << ".txt is missing or short";
            continue;
        }
        EXPECT_EQ(t(QStringLiteral("Settings")).toStdString(), translated->at(row).toStdString())
            << language.code.toStdString();
        EXPECT_EQ(t(QStringLiteral("Not an interface text")), QStringLiteral("Not an interface text"))
            << language.code.toStdString();
    }
    Languages::setLang(QStringLiteral("de"));
    EXPECT_EQ(t(QStringLiteral("Settings")), QStringLiteral("Einstellungen"));
    Languages::setLang(QStringLiteral("en"));
    EXPECT_EQ(t(QStringLiteral("Settings")), QStringLiteral("Settings"));
}

TEST(TranslationFiles, LineWithoutEntryFallsBackToEnglish) {
    EnglishAfterwards restore;
    const auto english = rawLines(QStringLiteral("en"));
    const auto german = rawLines(QStringLiteral("de"));
    ASSERT_TRUE(english && german);
    const qsizetype settings = english->indexOf(QStringLiteral("Settings"));
    const qsizetype quit = english->indexOf(QStringLiteral("Quit"));
    ASSERT_GE(settings, 0);
    ASSERT_GE(quit, 0);

    // The shipped files with the German "Settings" line left empty.
    QStringList blanked = *german;
    blanked[settings].clear();
    QTemporaryDir dir;
    for (const auto& [code, lines] : {std::pair{"en", *english}, std::pair{"de", blanked}}) {
        QFile f(dir.path() + u'/' + QString::fromLatin1(code) + QStringLiteral(".txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines.join(u'\n').toUtf8());
    }
    Languages::setFolder(dir.path());
    Languages::setLang(QStringLiteral("de"));
    EXPECT_EQ(t(QStringLiteral("Settings")), QStringLiteral("Settings"));
    EXPECT_EQ(t(QStringLiteral("Quit")), german->at(quit));
    EXPECT_NE(german->at(quit), QStringLiteral("Quit"));
}
