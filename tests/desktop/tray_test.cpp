// The tray item as the desktop's tray shows it: its menu over D-Bus.
#include "desktop/desktop_test.h"

#include "text/translation.h"

namespace {
class Tray : public DesktopTest {
protected:
    // An English text as the application shows it in `language`.
    static QString in(const char* language, const char* english) {
        Languages::setLang(QString::fromLatin1(language));
        const QString shown = t(QString::fromUtf8(english));
        Languages::setLang(QStringLiteral("en"));
        return shown;
    }

    // The returning user's panel with the settings beside the list; the
    // language list is picked with the keyboard (it is named by what it
    // shows), `choose` moves to a language and Return takes it.
    void pickLanguage(const QJsonObject& prefs, const std::function<void()>& choose) {
        ASSERT_TRUE(startShown(prefs, [this] { desktop->clickTray(); }));
        ASSERT_EQ(desktop->trayMenu(), (QStringList{"Open", "Import…", "Quit"}));
        ASSERT_TRUE(desktop->waitFor([this] { return desktop->activeWindow() == desktop->panel()->id; }))
            << desktop->describe();
        desktop->click(gear());
        ASSERT_TRUE(settlesAt({841, 620})) << desktop->describe();
        const auto language = settingsControl(QStringLiteral("English"), QStringLiteral("combo box"));
        ASSERT_TRUE(language) << desktop->describe();
        desktop->click(*language);
        ASSERT_TRUE(desktop->quiet());
        choose();
        desktop->keys({"Return"});
    }

    // The parts of the panel a new language redraws and nothing else changes
    // in: the side panel's first card, the banner, the bar's chips and tiles
    // (not the rows, whose loading marks turn, nor the clock).
    std::vector<QRect> bands() const {
        const QRect p = desktop->panel()->geometry;
        const int main = p.right() - 380;
        return {{p.left(), p.top(), 460, 480}, {main, p.top() + 80, 380, 80}, {main, p.bottom() - 140, 380, 90}};
    }

    // Right after the change: the first picture the user got is the one
    // that stays, nothing is painted squashed and then mended.
    void expectFirstPictureStays(const QImage& first) {
        for (const QRect& band : bands()) {
            EXPECT_TRUE(desktop->still(band));
            EXPECT_TRUE(desktop->grab().copy(band) == first.copy(band)) << testing::PrintToString(band);
        }
    }

    // What the user sees once the application has taken the new language
    // in: the data-source card, the banner and the bar's chips as they would
    // be had it started in that language, read before anything else is done.
    void expectLaidOut(const char* language) {
        const std::vector<Control> now = desktop->controls();
        const auto one = [&](const char* english, const char* role) -> std::optional<Control> {
            const QString name = in(language, english);
            std::vector<Control> found;
            std::copy_if(now.begin(), now.end(), std::back_inserter(found),
                         [&](const Control& c) { return c.name == name && c.role == QLatin1String(role); });
            EXPECT_EQ(found.size(), 1u) << english;
            return found.empty() ? std::nullopt : std::optional(found.front());
        };
        // No source and no Google client: the card offers all it has.
        std::vector<Control> parts;
        for (const auto& [english, role] : {
                 std::pair{"Free prices worldwide via Google Finance: Vendane keeps a private sheet in your own Google "
                           "account. It can only access files it created itself.",
                           "label"},
                 {"Connect with Google", "push button"},
                 {"Google sign-in is not set up yet: set VENDANE_GOOGLE_CLIENT_ID and VENDANE_GOOGLE_CLIENT_SECRET as "
                  "the README describes, then start Vendane again.",
                  "label"},
                 {"Google Finance prices may be delayed by up to 20 minutes and are for information only. Longer "
                  "charts need an optional key.",
                  "label"},
                 {"Optional: more data with your own key", "label"},
                 {"Your key stays in the system keyring and is only sent to the provider.", "label"},
                 {"EODHD", "check box"},
                 {"Finnhub", "check box"},
                 {"Create free account", "push button"},
                 {"Find my key", "push button"},
                 {"Plans", "push button"},
                 {"Save", "push button"},
                 {"Search: OpenFIGI.", "label"},
             })
            if (const auto part = one(english, role)) parts.push_back(*part);
        const auto card = one("Data source", "frame");
        ASSERT_TRUE(card);
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_TRUE(card->extents.contains(parts[i].extents)) << parts[i].name.toStdString();
            for (size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(parts[i].extents.intersects(parts[j].extents))
                    << parts[i].name.toStdString() << " | " << parts[j].name.toStdString();
        }

        // The banner's whole text in sight, its card without a scroll bar.
        const auto banner = one("No data source yet. Connect Google (free) in Settings → Data source.", "label");
        ASSERT_TRUE(banner);
        EXPECT_TRUE(desktop->inSight(*banner));
        for (const Control& bar : now) {
            if (bar.role != QLatin1String("scroll bar")) continue;
            EXPECT_FALSE(bar.extents.intersects(banner->extents.adjusted(-60, 0, 60, 0)))
                << testing::PrintToString(bar.extents);
        }

        // A chip for each kind of the bar's tiles, above them.
        const auto tile = std::find_if(now.begin(), now.end(), [](const Control& c) { return c.name == "S&P 500"; });
        ASSERT_NE(tile, now.end());
        for (const char* chip : {"All", "Indices", "Currencies", "Crypto", "Commodities"}) {
            const auto shown = one(chip, "push button");
            if (!shown) continue;
            EXPECT_FALSE(shown->extents.isEmpty()) << chip;
            EXPECT_TRUE(desktop->panel()->geometry.contains(shown->extents)) << chip;
            EXPECT_LT(shown->extents.bottom(), tile->extents.top()) << chip;
        }
    }
};
}  // namespace

TEST_F(Tray, TheMenuOffersOpenImportAndQuitAndOpenOpensThePanel) {
    desktop->setPreferences(returningUser());
    ASSERT_TRUE(desktop->startApp());
    EXPECT_EQ(desktop->trayMenu(), (QStringList{"Open", "Import…", "Quit"}));
    EXPECT_TRUE(desktop->trayMenuClick(QStringLiteral("Open")));
    EXPECT_TRUE(desktop->waitFor([this] { return desktop->panelShown(); })) << desktop->describe();
}

TEST_F(Tray, TheMenuFollowsALanguageChangeAtOnce) {
    pickLanguage(returningUser(), [this] { desktop->type(QStringLiteral("Deu")); });
    const QStringList german{"Öffnen", "Importieren…", "Beenden"};
    EXPECT_TRUE(desktop->waitFor([&] { return desktop->trayMenu() == german; }))
        << desktop->trayMenu().join(", ").toStdString();
    ASSERT_TRUE(desktop->quiet());
    const QImage first = desktop->grab();
    expectLaidOut("de");
    expectFirstPictureStays(first);
}

// Right to left, in the light look: the panel mirrors at once.
TEST_F(Tray, ThePanelFollowsArabicAtOnce) {
    QJsonObject prefs = returningUser();
    prefs.insert("appearance", "light");
    // Arabic is the last but one in the list.
    pickLanguage(prefs, [this] {
        desktop->keys({"End"});
        desktop->keys({"Up"});
    });
    EXPECT_TRUE(desktop->waitFor([&] { return desktop->trayMenu() == QStringList{in("ar", "Open"), in("ar", "Import…"), in("ar", "Quit")}; }))
        << desktop->trayMenu().join(", ").toStdString();
    ASSERT_TRUE(desktop->quiet());
    const QImage first = desktop->grab();
    expectLaidOut("ar");
    expectFirstPictureStays(first);
}
