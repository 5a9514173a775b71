// Work inside the panel never closes it: no window of its own flashes up and
// takes the focus, and the panel keeps it.
#include "desktop/desktop_test.h"

namespace {
class Focus : public DesktopTest {
protected:
    // Since the last look the application made no window of its own, only
    // the panel had the focus, and the panel is still open and active.
    ::testing::AssertionResult panelKeptTheFocus() {
        if (!desktop->quiet()) return ::testing::AssertionFailure() << "the application does not answer";
        const std::vector<xcb_window_t> made = desktop->takeNewWindows();
        if (!made.empty())
            return ::testing::AssertionFailure() << made.size() << " window(s) flashed up, the first 0x"
                                                 << QString::number(made.front(), 16).toStdString() << "\n"
                                                 << desktop->describe();
        const xcb_window_t panel = desktop->panel()->id;
        for (xcb_window_t w : desktop->takeActiveLog())
            if (w != panel)
                return ::testing::AssertionFailure() << "window 0x" << QString::number(w, 16).toStdString()
                                                     << " took the focus\n"
                                                     << desktop->describe();
        if (!desktop->panelShown() || desktop->activeWindow() != panel)
            return ::testing::AssertionFailure() << "the panel closed or lost the focus\n" << desktop->describe();
        return ::testing::AssertionSuccess();
    }

    // Opens the settings page in the open, active panel.
    void openSettings() {
        ASSERT_TRUE(desktop->waitFor([this] { return desktop->activeWindow() == desktop->panel()->id; }))
            << desktop->describe();
        desktop->takeNewWindows();
        desktop->takeActiveLog();
        desktop->click(gear());
        ASSERT_TRUE(settlesAt({841, 620})) << desktop->describe();
    }

    static QJsonObject withPortfolios(QJsonObject prefs, const QStringList& names) {
        QJsonArray list;
        for (const QString& name : names) list.append(QJsonObject{{"id", name.toLower()}, {"name", name}});
        prefs.insert("portfolios", QJsonObject{{"$json", list}});
        return prefs;
    }

    size_t portfolioRows() { return desktop->controls(QStringLiteral("Portfolio name"), QStringLiteral("text")).size(); }
};

// The settings page a start builds first: on a first run, and for a user
// whose portfolios each get a delete button.
struct Start {
    const char* name;
    bool firstRun;
    QStringList portfolios;
};

const Start starts[] = {
    {"FirstRun", true, {}},
    {"TwoPortfolios", false, {"Main", "Depot"}},
};

void PrintTo(const Start& s, std::ostream* os) { *os << s.name; }

class EachStart : public Focus, public ::testing::WithParamInterface<Start> {};
}  // namespace

TEST_P(EachStart, TheGearOpensTheSettingsInsideTheOpenPanel) {
    const Start& start = GetParam();
    if (start.firstRun) {
        // A first start opens the panel by itself.
        ASSERT_TRUE(startShown(QJsonObject{}));
    } else {
        ASSERT_TRUE(startShown(withPortfolios(returningUser(), start.portfolios), [this] { desktop->clickTray(); }));
    }
    openSettings();
    EXPECT_TRUE(panelKeptTheFocus());
}

INSTANTIATE_TEST_SUITE_P(Starts, EachStart, ::testing::ValuesIn(starts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Focus, PortfoliosAreAddedRenamedAndDeletedInsideTheOpenPanel) {
    ASSERT_TRUE(startShown(returningUser(), [this] { desktop->clickTray(); }));
    openSettings();

    // Added: typed into the field beside "Add", taken with Return.
    const auto add = settingsControl(QStringLiteral("Add"));
    ASSERT_TRUE(add) << desktop->describe();
    desktop->click(QPoint(add->extents.left() - 60, add->extents.center().y()));
    ASSERT_TRUE(desktop->quiet());  // the field has the focus before the first key
    desktop->type(QStringLiteral("Depot"));
    desktop->keys({"Return"});
    EXPECT_TRUE(desktop->waitFor([this] { return portfolioRows() == 2; }));
    EXPECT_TRUE(panelKeptTheFocus());
    desktop->shot("Focus-portfolio-added");

    // Renamed: typed at the end of its name, once the application has laid
    // out the new row.
    ASSERT_TRUE(desktop->quiet());
    const auto names = desktop->controls(QStringLiteral("Portfolio name"), QStringLiteral("text"));
    ASSERT_EQ(names.size(), 2u);
    desktop->click(names.back());
    ASSERT_TRUE(desktop->quiet());
    desktop->keys({"End"});
    desktop->type(QStringLiteral(" Zwei"));
    EXPECT_TRUE(desktop->waitFor([&] { return desktop->text(names.back()) == QLatin1String("Depot Zwei"); }))
        << desktop->text(names.back()).toStdString();
    EXPECT_TRUE(panelKeptTheFocus());

    // Deleted with its own button: the rows are built anew.
    const auto trash = desktop->controls(QStringLiteral("Delete portfolio"), QStringLiteral("push button"));
    ASSERT_EQ(trash.size(), 2u) << desktop->describe();
    desktop->click(trash.back());
    EXPECT_TRUE(desktop->waitFor([this] { return portfolioRows() == 1; }));
    EXPECT_TRUE(panelKeptTheFocus());
}
