// A first start in the real 620 px window: the cards that welcome a new user
// show the buttons that move them on without any scrolling, and in each of
// the application's languages the intro card with its key form open fits
// its column, none of it under the scroll bar or cut at the card's edge.

#include "desktop/language_case.h"

namespace {
class FirstStart : public DesktopTest {
protected:
    ::testing::AssertionResult seenWithoutScrolling(const QString& name) {
        const auto button = desktop->control(name, QStringLiteral("push button"));
        if (!button) return ::testing::AssertionFailure() << "no " << name.toStdString();
        if (!desktop->inSight(*button))
            return ::testing::AssertionFailure() << name.toStdString() << " lies outside what its card shows";
        return ::testing::AssertionSuccess();
    }
};
}  // namespace

TEST_F(FirstStart, TheIntroAndThenTheStarterPickerShowTheirButtonsWithoutScrolling) {
    // A first start opens the panel by itself.
    ASSERT_TRUE(startShown(QJsonObject{}));
    ASSERT_TRUE(settlesAt({380, 620})) << desktop->describe();
    EXPECT_TRUE(seenWithoutScrolling(QStringLiteral("Skip")));
    ASSERT_TRUE(seenWithoutScrolling(QStringLiteral("Get started")));
    desktop->shot("FirstStart-intro");

    const auto getStarted = desktop->control(QStringLiteral("Get started"), QStringLiteral("push button"));
    ASSERT_TRUE(getStarted);
    desktop->click(*getStarted);
    // The starter picker takes the intro card's place.
    EXPECT_TRUE(desktop->waitFor([this] { return desktop->controls(QStringLiteral("Welcome to Vendane")).empty(); }));
    EXPECT_TRUE(seenWithoutScrolling(QStringLiteral("Done")));
    EXPECT_TRUE(desktop->panelShown());
}

namespace {
class IntroInEachLanguage : public LanguageCase {};
}  // namespace

TEST_P(IntroInEachLanguage, TheCardAndItsKeyFormFitTheColumn) {
    ASSERT_TRUE(startShown(QJsonObject{{"lang", language()}}));
    ASSERT_TRUE(settlesAt({380, 620})) << desktop->describe();
    ASSERT_TRUE(desktop->quiet());

    // The key form opened, as a user opens it to paste a key.
    const auto disclosure = desktop->control(shown("Optional: more data with your own key"));
    ASSERT_TRUE(disclosure);
    const QRect panel = desktop->panel()->geometry;
    // The wheel goes to the card's padding in the scrolling part, where no
    // control takes it.
    const auto wheelAt = [this](const Control& c) {
        const auto area = desktop->viewport(c);
        return area ? QPoint(area->left() + 4, area->center().y()) : c.extents.center();
    };
    const auto seen = desktop->scrollTo(*disclosure, wheelAt(*disclosure));
    ASSERT_TRUE(seen) << describe(*disclosure) << " never comes into sight";
    desktop->click(*seen);
    ASSERT_TRUE(desktop->waitFor([&] {
        return !desktop->controls(shown("Save"), QStringLiteral("push button")).empty();
    })) << "the key form did not open";
    ASSERT_TRUE(desktop->quiet());

    // Every named control down to "Get started" (the bar of tiles below
    // scrolls sideways) lies across inside what shows it: the window, or
    // the scrolling part that holds it.
    const auto getStarted = desktop->control(shown("Get started"), QStringLiteral("push button"));
    ASSERT_TRUE(getStarted);
    int named = 0;
    for (const Control& c : desktop->controls()) {
        if (c.name.isEmpty() || c.extents.top() > getStarted->extents.bottom()) continue;
        ++named;
        const QRect area = desktop->viewport(c).value_or(panel);
        EXPECT_TRUE(c.extents.left() >= area.left() && c.extents.right() <= area.right())
            << describe(c) << ", shown across " << area.left() << ".." << area.right();
    }
    EXPECT_GT(named, 15);

    // Those a user reaches for, scrolled to as a user scrolls: wholly in sight.
    for (const char* english :
         {"Skip", "Connect with Google", "Finnhub", "Create free account", "Find my key", "Save", "Get started"}) {
        const auto found = desktop->control(shown(english));
        ASSERT_TRUE(found) << english;
        const auto inSight = desktop->scrollTo(*found, wheelAt(*found));
        ASSERT_TRUE(inSight) << describe(*found) << " never comes into sight";
        EXPECT_TRUE(desktop->inSight(*inSight)) << describe(*inSight);
    }
    desktop->shot(QStringLiteral("FirstStart-intro-%1").arg(language()));
}

INSTANTIATE_TEST_SUITE_P(Languages, IntroInEachLanguage, ::testing::ValuesIn(languageCodes()),
                         [](const auto& info) { return info.param; });
