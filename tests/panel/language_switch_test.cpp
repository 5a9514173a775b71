// Switching the language while the panel is open leaves no English behind.
#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <functional>

#include "market/market_sources.h"
#include "panel/content_view.h"
#include "panel/onboarding.h"
#include "panel/tile_bar.h"
#include "ui/fit_scroll.h"
#include "panel/search_area.h"
#include "ui/tones.h"
#include "panel/tab_picker.h"
#include "panel_fixture.h"
#include "panel_shots.h"
#include "priced_store.h"
#include "platform/prefs.h"
#include "store/store.h"
#include "text/translation.h"

namespace {
// Every text a user can read off the widgets that are on screen.
QStringList visibleTexts(QWidget* root) {
    // Reads descendants of the root, not the root itself. isVisible() is false when a parent is
    // hidden, so pages in the background are left out. One widget can add several texts, and the
    // empty ones are dropped at the end.
    QStringList out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        if (auto* label = qobject_cast<QLabel*>(w)) out << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) out << button->text();
        if (auto* field = qobject_cast<QLineEdit*>(w)) out << field->placeholderText();
        if (auto* tabs = qobject_cast<TabPicker*>(w)) out << tabs->labels();
        out << w->toolTip() << w->accessibleName();
    }
    out.removeAll(QString());
    return out;
}

// The English lines that German translates differently.
QSet<QString> translatedEnglish() {
    QFile en(QStringLiteral(":/i18n/en.txt"));
    // An unreadable resource gives an empty set, which the test refuses with an assertion;
    // otherwise it would pass without comparing anything.
    if (!en.open(QIODevice::ReadOnly)) return {};
    QSet<QString> lines;
    for (const QString& line : QString::fromUtf8(en.readAll()).split(u'\n')) {
        // The file writes a line break as a backslash and an n, while a widget's text holds a real
        // line break.
        const QString text = QString(line).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        Languages::setLang(QStringLiteral("de"));
        // Lines that read the same in both languages are left out, as they would look like
        // untranslated text. The language is set back after each lookup, so the caller still has
        // English.
        const bool differs = !text.isEmpty() && t(text) != text;
        Languages::setLang(QStringLiteral("en"));
        if (differs) lines.insert(text);
    }
    // Listing names are data, shown as they stand.
    for (const CatalogEntry& e : Store::catalog()) lines.remove(e.name);
    return lines;
}
}  // namespace

TEST_F(PanelTest, SwitchingTheLanguageRelabelsWhatIsShown) {
    // Worked out before a view exists, because it switches the language back and forth for each
    // line.
    const QSet<QString> english = translatedEnglish();
    ASSERT_FALSE(english.isEmpty());
    env.eodhd.quote("AAPL", 180, 178);
    // One state of the panel to check. The flag is stored before the store and view are built, and
    // show then runs on the exposed window; an empty show means that the opening state is the
    // scene.
    struct Scene {
        const char* name;
        bool introDone;
        std::function<void(ContentView&, Store&)> show;
    };
    const Scene scenes[] = {
        {"intro card", false, {}},
        {"starter picker", true, {}},
        {"settings beside the list", true, [](ContentView& v, Store&) { v.setSide(SidePanel::settings(), true); }},
        {"detail with the position editor", true,
         [](ContentView& v, Store&) { v.open(QStringLiteral("AAPL"), QStringLiteral("Apple"), true); }},
        {"empty portfolio, deleting it", true,
         [](ContentView& v, Store&) {
             v.state().setTab(Tab::portfolio);
             v.state().setConfirmDelete(true);
         }},
        {"bar search", true, [](ContentView& v, Store&) { v.startSearch(SearchTarget::indexBar); }},
        {"portfolio search", true,
         [](ContentView& v, Store& s) {
             s.setItems({Item{"AAPL", "Apple", true, false, {}}});
             v.startSearch(SearchTarget::portfolio);
         }},
        {"a search without results", true,
         [](ContentView& v, Store& s) {
             v.state().setQuery(QStringLiteral("nothing like it"));
             // The search runs asynchronously, so the scene is ready only when it has ended and
             // the message is on screen.
             EXPECT_TRUE(QTest::qWaitFor([&] { return !s.searching() && v.searchArea()->noResults()->isVisible(); }));
         }},
        {"full window with nothing chosen", true,
         [](ContentView& v, Store&) {
             v.state().toggleFullWindow();
             v.setSide(std::nullopt, false);
             EXPECT_NE(v.findChild<QWidget*>(QStringLiteral("sidePlaceholder")), nullptr);
         }},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        Prefs::shared().setBool("introDone", scene.introDone);
        // Each scene gets a fresh store and view, so nothing chosen in one carries over. The view
        // is declared second and so goes before its store.
        auto store = makeStore();
        ContentView view(*store);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        if (scene.show) scene.show(view, *store);
        QCoreApplication::processEvents();
        const QStringList before = visibleTexts(&view);
        // Makes sure that the scene shows translatable English to begin with; otherwise finding
        // none after the switch would prove nothing.
        EXPECT_TRUE(std::any_of(before.begin(), before.end(), [&](const QString& s) { return english.contains(s); }));

        store->setLanguage(QStringLiteral("de"));
        QCoreApplication::processEvents();
        for (const QString& text : visibleTexts(&view))
            EXPECT_FALSE(english.contains(text)) << "still English: " << text.toStdString();
        // The next scene has to start in English for that first check to hold.
        store->setLanguage(QStringLiteral("en"));
        QCoreApplication::processEvents();
    }
}

namespace {
// Where every shown widget under `root` sits, relative to it.
std::string layoutOf(QWidget* root) {
    // One line per widget: a QLabel named title at 12,8 with size 100x20 becomes "QLabel title
    // 12,8 100x20". Two panels give equal text only if widgets, order, places and sizes all agree.
    // Widgets that are windows of their own are skipped, as they are not placed within the root.
    QStringList out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow()) continue;
        const QRect r(w->mapTo(root, QPoint(0, 0)), w->size());
        out << QStringLiteral("%1 %2 %3,%4 %5x%6")
                   .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                   .arg(r.x())
                   .arg(r.y())
                   .arg(r.width())
                   .arg(r.height());
    }
    return out.join(u'\n').toStdString();
}

// Controls that share a place: drawn over each other.
QStringList overlaps(QWidget* root) {
    // Only widgets without child widgets are compared, since a container naturally covers the same
    // area as its children.
    QList<QWidget*> leaves;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->isVisible() && w->findChildren<QWidget*>().isEmpty()) leaves << w;
    QStringList out;
    const auto place = [root](QWidget* w) { return QRect(w->mapTo(root, QPoint(0, 0)), w->size()); };
    for (int i = 0; i < leaves.size(); ++i) {
        if (!root->rect().contains(place(leaves[i])))
            out << QStringLiteral("%1 %2 outside").arg(leaves[i]->metaObject()->className(), leaves[i]->objectName());
        // Starting at i + 1 looks at each pair once. Neighbours that merely touch do not count: a
        // rectangle from 0 to 9 and one starting at 10 share no pixel.
        for (int j = i + 1; j < leaves.size(); ++j)
            if (place(leaves[i]).intersects(place(leaves[j])))
                out << QStringLiteral("%1 %2 over %3 %4")
                           .arg(leaves[i]->metaObject()->className(), leaves[i]->objectName(),
                                leaves[j]->metaObject()->className(), leaves[j]->objectName());
    }
    return out;
}
}  // namespace

// A returning user without a data source, the settings beside the list: the
// panel shows the new language laid out as if it had started in it, from
// the first turn after the change on (nothing painted squashed between).
TEST_F(PanelTest, ANewLanguageIsLaidOutAsIfTheAppHadStartedInIt) {
    Prefs::shared().setBool("introDone", true);
    Prefs::shared().setBool("starterDone", true);
    Market::Sources keyless;
    // Answers every request for a key with none, so the refresh below ends in a data issue and the
    // banner has something to show.
    keyless.secret = [](const QString&) { return std::optional<QString>(); };
    Market::setSources(keyless);
    struct Case {
        const char* language;
        bool dark;
    };
    // German keeps the reading direction and Arabic reverses it, so the mirrored layout is covered
    // too, in both looks.
    for (const Case& c : {Case{"de", false}, Case{"ar", false}, Case{"ar", true}}) {
        SCOPED_TRACE(c.language);
        Appearance_ appearance(c.dark);
        auto store = makeStore();
        store->setItems({fav("AAPL", "Apple"), fav("MSFT", "Microsoft"), fav("SAP.DE", "SAP")});
        const auto open = [](ContentView& view) {
            view.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
            view.setSide(SidePanel::settings(), true);
            drain();
        };
        ContentView switched(*store);
        open(switched);
        store->refresh();
        // The banner must be up in English before the switch, or its text would simply be created
        // in the new language.
        ASSERT_TRUE(spinUntil([&] { return !store->loading() && store->dataIssue(); }));
        drain();

        // Only the events the change itself posts: what the next paint shows.
        store->setLanguage(QString::fromLatin1(c.language));
        // Delivers events of these two types alone, to all receivers. A widget that relies on a
        // later layout request is therefore still in its old shape here, and the checks below
        // would find it overlapping or cut off.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationLayoutDirectionChange);
        auto* card = switched.findChild<QWidget*>(QStringLiteral("dataSourceCard"));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(overlaps(card).join(u'\n').toStdString(), "");
        OnboardingCards* cards = switched.onboarding();
        ToneLabel* text = cards->bannerText();
        EXPECT_EQ(text->text().toStdString(), t(store->dataIssue()->message()).toStdString());
        // The translated text may wrap onto more lines, so the label must already have the height
        // that its width calls for.
        EXPECT_GE(text->height(), text->heightForWidth(text->width()));
        // A maximum of 0 means that the cards fit without scrolling.
        EXPECT_EQ(cards->scroll()->verticalScrollBar()->maximum(), 0);
        QStringList chips;
        for (KindChip* chip : switched.tileBar()->chips())
            if (chip->isVisible() && chip->height() > 0) chips << chip->text();
        // t() and title() are called after the switch, so the expected labels are in the new
        // language. The order counts as well, with "All" first.
        QStringList kinds{t(QStringLiteral("All"))};
        for (BarKind k : BarKinds::allCases) kinds << BarKinds::title(k);  // the default bar holds each kind
        EXPECT_EQ(chips.join(u' ').toStdString(), kinds.join(u' ').toStdString());
        // Taken before the picture and the second panel, either of which could let pending layout
        // work run.
        const std::vector<std::string> after{layoutOf(card), layoutOf(cards), layoutOf(switched.tileBar())};
        savePanelShot(&switched, QStringLiteral("language-switched-%1-%2").arg(c.language, c.dark ? "dark" : "light"));

        // A panel opened in the language lays itself out over a few turns.
        ContentView started(*store);
        // The store is already in the new language, so this panel never shows English and serves
        // as the model for the switched one.
        open(started);
        const auto now = [&started] {
            return std::vector<std::string>{layoutOf(started.findChild<QWidget*>(QStringLiteral("dataSourceCard"))),
                                            layoutOf(started.onboarding()), layoutOf(started.tileBar())};
        };
        // Waits up to five seconds for the new panel to settle. The result is not used, because
        // the comparison that follows fails with both layouts printed.
        spinUntil([&] { return now() == after; }, 5000);
        EXPECT_EQ(now(), after);

        // The next case opens its first panel in English again, so that there is a real switch to
        // test.
        store->setLanguage(QStringLiteral("en"));
        drain();
    }
}
