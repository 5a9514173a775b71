// The settings page in the real side panel, the application started in each
// of its languages: every control of the page lies inside the side panel,
// none under the main column beside it, where no click reaches it.
#include <set>

#include "desktop/language_case.h"

namespace {
class SettingsInEachLanguage : public LanguageCase {
protected:
    // Right to left the main column is mirrored: its gear at the bottom left.
    QPoint settingsButton() const {
        const QRect p = desktop->panel()->geometry;
        return Languages::rightToLeft(language()) ? QPoint(p.left() + 14 + 11, p.bottom() - 14 - 11) : gear();
    }

    // The controls the side panel brought: those not showing before it opened.
    std::vector<Control> pageControls() {
        std::vector<Control> page;
        for (Control& c : desktop->controls())
            if (!before_.count(c.path)) page.push_back(std::move(c));
        return page;
    }

    std::optional<Control> pageControl(const QString& name) {
        for (Control& c : pageControls())
            if (c.name == name) return std::move(c);
        return std::nullopt;
    }

    std::set<QString> before_;
};

}  // namespace

TEST_P(SettingsInEachLanguage, EveryControlOfThePageLiesInsideTheSidePanel) {
    // A saved key: the page shows "Remove key" too.
    ASSERT_TRUE(desktop->storeSecret(QStringLiteral("eodhd"), QStringLiteral("test-key")));
    QJsonObject prefs = returningUser();
    prefs.insert("lang", language());
    ASSERT_TRUE(startShown(prefs, [this] { desktop->clickTray(); }));
    ASSERT_TRUE(settlesAt({380, 620})) << desktop->describe();
    ASSERT_TRUE(desktop->quiet());
    for (const Control& c : desktop->controls()) before_.insert(c.path);

    desktop->click(settingsButton());
    ASSERT_TRUE(settlesAt({841, 620})) << desktop->describe();
    const QString removeKey = shown("Remove key");
    ASSERT_TRUE(desktop->waitFor([&] { return pageControl(removeKey).has_value(); }))
        << "no " << removeKey.toStdString();
    ASSERT_TRUE(desktop->quiet());

    // Every one of them a user can read or use, scrolled into sight or not
    // (the unnamed are frames, and the divider beside the side panel).
    const QRect side = sidePanel();
    std::vector<Control> page = pageControls();
    std::erase_if(page, [](const Control& c) { return c.name.isEmpty(); });
    EXPECT_GT(page.size(), 40u);
    for (const Control& c : page)
        EXPECT_TRUE(c.extents.left() >= side.left() && c.extents.right() <= side.right())
            << describe(c) << ", the side panel at " << side.left() << ".." << side.right();

    // Those a user reaches for, found by their names and scrolled to as a
    // user scrolls: wholly in sight inside the side panel.
    for (const char* english :
         {"Close", "Dark", "Open automatically when you log in", "Keyboard shortcut Ctrl+Alt+S", "Save", "Remove key",
          "Check for updates automatically", "Check for Updates…", "Quit Vendane"}) {
        const auto found = pageControl(shown(english));
        ASSERT_TRUE(found) << english;
        const auto seen = desktop->scrollTo(*found, {side.left() + 10, side.center().y()});
        ASSERT_TRUE(seen) << describe(*found) << " never comes into sight";
        EXPECT_TRUE(side.contains(seen->extents)) << describe(*seen);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, SettingsInEachLanguage, ::testing::ValuesIn(languageCodes()),
                         [](const auto& info) { return info.param; });
