// Switching the language while the panel is open leaves no English behind.
#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "panel/content_view.h"
#include "panel/tab_picker.h"
#include "panel_fixture.h"
#include "platform/prefs.h"
#include "store/store.h"
#include "text/translation.h"

namespace {
// Every text a user can read off the widgets that are on screen.
QStringList visibleTexts(QWidget* root) {
    QStringList out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        if (auto* label = qobject_cast<QLabel*>(w)) out << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) out << button->text();
        if (auto* field = qobject_cast<QLineEdit*>(w)) out << field->placeholderText();
        if (auto* tabs = qobject_cast<TabPicker*>(w)) out << tabs->labels();
        out << w->toolTip();
    }
    out.removeAll(QString());
    return out;
}

// The English lines that German translates differently.
QSet<QString> translatedEnglish() {
    QFile en(QStringLiteral(":/i18n/en.txt"));
    if (!en.open(QIODevice::ReadOnly)) return {};
    QSet<QString> lines;
    for (const QString& line : QString::fromUtf8(en.readAll()).split(u'\n')) {
        const QString text = QString(line).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        L::setLang(QStringLiteral("de"));
        const bool differs = !text.isEmpty() && t(text) != text;
        L::setLang(QStringLiteral("en"));
        if (differs) lines.insert(text);
    }
    // Listing names are data, shown as they stand.
    for (const CatalogEntry& e : Store::catalog()) lines.remove(e.name);
    return lines;
}
}  // namespace

TEST_F(PanelTest, SwitchingTheLanguageRelabelsWhatIsShown) {
    const QSet<QString> english = translatedEnglish();
    ASSERT_FALSE(english.isEmpty());
    // The intro card; the starter picker; the settings page beside the list;
    // a listing's detail with its position editor open.
    env.eodhd.quote("AAPL", 180, 178);
    for (const int round : {0, 1, 2, 3}) {
        const bool introDone = round > 0;
        Prefs::shared().setBool("introDone", introDone);
        auto store = makeStore();
        ContentView view(*store);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        if (round == 2) view.setSide(SidePanel::settings(), true);
        if (round == 3) view.open(QStringLiteral("AAPL"), QStringLiteral("Apple"), true);
        QCoreApplication::processEvents();
        const QStringList before = visibleTexts(&view);
        if (round == 3) {
            EXPECT_TRUE(before.contains(QStringLiteral("Save")));  // the editor is on screen
        }
        EXPECT_TRUE(std::any_of(before.begin(), before.end(), [&](const QString& s) { return english.contains(s); }));

        store->setLanguage(QStringLiteral("de"));
        QCoreApplication::processEvents();
        for (const QString& text : visibleTexts(&view))
            EXPECT_FALSE(english.contains(text)) << "still English: " << text.toStdString() << " (round " << round << ")";
        store->setLanguage(QStringLiteral("en"));
    }
}
