#include "text/translation.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QStringDecoder>
#include <QThread>
#include <QTranslator>
#include <optional>

#include "platform/locked.h"

using namespace Qt::StringLiterals;

namespace Languages {
namespace {

struct State {
    QString lang = QStringLiteral("en");
    QHash<QString, QString> table;
    QString folder = QStringLiteral(":/i18n");
};

Locked<State>& state() {
    static Locked<State> s;
    return s;
}

// The decoded lines of one file: split at every line feed (a final one gives
// a last, empty line), each "\n" pair turned into a real line break.
std::optional<QStringList> lines(const QString& code) {
    QFile file(folder() + u'/' + code + QStringLiteral(".txt"));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) return std::nullopt;
    QStringList pieces = text.split(u'\n', Qt::KeepEmptyParts);
    for (QString& piece : pieces) piece.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return pieces;
}

// Our table as the application's translator. Qt asks it for its own texts
// too, and for "QT_LAYOUT_DIRECTION", by which the application's layout
// direction follows the language.
class Translator : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char*, const char* source, const char*, int) const override {
        if (qstrcmp(source, "QT_LAYOUT_DIRECTION") == 0)
            return rightToLeft(lang()) ? QStringLiteral("RTL") : QStringLiteral("LTR");
        const QString english = QString::fromUtf8(source);
        return state().with([&](const State& s) { return s.table.value(english); });
    }
    // Never empty: Qt announces a change only for a translator with content.
    bool isEmpty() const override { return false; }
};

// Puts a fresh translator in front of the last one, then lets that go: Qt
// announces both steps, and the direction never passes through the default.
void reinstall() {
    auto* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return;
    static QPointer<Translator> current;
    auto* next = new Translator(app);
    QCoreApplication::installTranslator(next);
    if (current) {
        QCoreApplication::removeTranslator(current);
        delete current;
    }
    current = next;
}
}  // namespace

const QList<Language>& languages() {
    static const QList<Language> rows{
        {u"en"_s, u"English"_s, u"en_US"_s},
        {u"de"_s, u"Deutsch"_s, u"de_DE"_s},
        {u"fr"_s, QString::fromUtf8("Français"), u"fr_FR"_s},
        {u"es"_s, QString::fromUtf8("Español"), u"es_ES"_s},
        {u"it"_s, u"Italiano"_s, u"it_IT"_s},
        {u"pt"_s, QString::fromUtf8("Português"), u"pt_BR"_s},
        {u"nl"_s, u"Nederlands"_s, u"nl_NL"_s},
        {u"pl"_s, u"Polski"_s, u"pl_PL"_s},
        {u"tr"_s, QString::fromUtf8("Türkçe"), u"tr_TR"_s},
        {u"ru"_s, QString::fromUtf8("Русский"), u"ru_RU"_s},
        {u"uk"_s, QString::fromUtf8("Українська"), u"uk_UA"_s},
        {u"zh"_s, QString::fromUtf8("简体中文"), u"zh_CN"_s},
        {u"ja"_s, QString::fromUtf8("日本語"), u"ja_JP"_s},
        {u"ko"_s, QString::fromUtf8("한국어"), u"ko_KR"_s},
        {u"ar"_s, QString::fromUtf8("العربية"), u"ar_SA"_s},
        {u"hi"_s, QString::fromUtf8("हिन्दी"), u"hi_IN"_s},
    };
    return rows;
}

bool isLanguage(const QString& code) {
    for (const Language& row : languages())
        if (row.code == code) return true;
    return false;
}

QString lang() {
    return state().with([](const State& s) { return s.lang; });
}

void setLang(const QString& code) {
    const QString chosen = isLanguage(code) ? code : QStringLiteral("en");
    // Read the files outside the lock.
    QHash<QString, QString> table = load(chosen);
    state().with([&](State& s) {
        s.lang = chosen;
        s.table = std::move(table);
    });
    QLocale::setDefault(QLocale(localeFor(chosen)));
    reinstall();
}

bool rightToLeft(const QString& code) {
    return isLanguage(code) && QLocale(localeFor(code)).textDirection() == Qt::RightToLeft;
}

QHash<QString, QString> table() {
    return state().with([](const State& s) { return s.table; });
}

QHash<QString, QString> load(const QString& code) {
    QHash<QString, QString> table;
    if (code == u"en" || !isLanguage(code)) return table;
    const auto english = lines(QStringLiteral("en"));
    const auto translated = lines(code);
    if (!english || !translated) return table;
    const qsizetype n = std::min(english->size(), translated->size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString& key = english->at(i);
        const QString& value = translated->at(i);
        if (!key.isEmpty() && !value.isEmpty()) table.insert(key, value);
    }
    return table;
}

QString localeFor(const QString& code) {
    for (const Language& row : languages())
        if (row.code == code) return row.locale;
    return QStringLiteral("en_US");
}

QString numberLocale() { return localeFor(lang()); }

QString folder() {
    return state().with([](const State& s) { return s.folder; });
}

void setFolder(const QString& dir) {
    state().with([&](State& s) { s.folder = dir; });
}

}  // namespace Languages

QString t(const QString& english) {
    return Languages::state().with([&](const Languages::State& s) { return s.table.value(english, english); });
}
