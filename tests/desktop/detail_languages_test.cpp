// The detail page in the real side panel with Finnhub as the data source,
// whose profiles name the exchanges at length: in a left-to-right and a
// right-to-left language the page stays inside the side panel, none of it
// under the main column beside it or beyond the window, and its close button
// closes it.
#include <set>

#include "desktop/language_case.h"

namespace {
class DetailInALanguage : public LanguageCase {};
}  // namespace

TEST_P(DetailInALanguage, ALongExchangeNameKeepsThePageInsideTheSidePanel) {
    const QString exchange = QStringLiteral("NEW YORK STOCK EXCHANGE, INC.");
    desktop->finnhub().quote(QStringLiteral("IBM"), 185.2, 183.9);
    desktop->finnhub().profile(QStringLiteral("IBM"), QStringLiteral("International Business Machines Corp"), exchange);
    desktop->finnhub().quote(QStringLiteral("AAPL"), 189.8, 187.1);
    desktop->finnhub().profile(QStringLiteral("AAPL"), QStringLiteral("Apple Inc"),
                               QStringLiteral("NASDAQ NMS - GLOBAL MARKET"));
    ASSERT_TRUE(desktop->storeSecret(QStringLiteral("finnhub"), QStringLiteral("test-key")));
    QJsonObject prefs = returningUser();
    prefs.insert("lang", language());
    prefs.insert("dataProvider", "finnhub");
    prefs.insert(
        "items",
        QJsonObject{{"$json", QJsonArray{QJsonObject{{"symbol", "IBM"}, {"name", "IBM"}, {"favorite", true}},
                                         QJsonObject{{"symbol", "AAPL"}, {"name", "Apple"}, {"favorite", true}}}}});
    // The venues as an earlier profile answer left them.
    const auto venue = [](const char* name, const char* exchange) {
        return QJsonObject{{"currency", "USD"}, {"name", name}, {"type", "EQUITY"}, {"exchange", exchange}};
    };
    prefs.insert("symbolInfo",
                 QJsonObject{{"$json", QJsonObject{{"IBM", venue("International Business Machines Corp",
                                                                 "NEW YORK STOCK EXCHANGE, INC.")},
                                                   {"AAPL", venue("Apple Inc", "NASDAQ NMS - GLOBAL MARKET")}}}});
    ASSERT_TRUE(startShown(prefs, [this] { desktop->clickTray(); }));
    ASSERT_TRUE(settlesAt({380, 620})) << desktop->describe();
    ASSERT_TRUE(desktop->quiet());
    std::set<QString> before;
    for (const Control& c : desktop->controls()) before.insert(c.path);

    // The side panel opens on the first favorite.
    const auto sidebar = desktop->control(shown(QStringLiteral("Show sidebar")), QStringLiteral("push button"));
    ASSERT_TRUE(sidebar);
    desktop->click(*sidebar);
    ASSERT_TRUE(settlesAt({841, 620})) << desktop->describe();
    // The meta line names the exchange once the chart has come.
    ASSERT_TRUE(desktop->waitFor([&] {
        for (const Control& c : desktop->controls())
            if (c.name.contains(exchange)) return true;
        return false;
    })) << "no line names "
        << exchange.toStdString();
    ASSERT_TRUE(desktop->quiet());

    const QRect side = sidePanel();
    int page = 0;
    for (const Control& c : desktop->controls()) {
        if (before.count(c.path) || c.name.isEmpty()) continue;
        ++page;
        EXPECT_TRUE(c.extents.left() >= side.left() && c.extents.right() <= side.right())
            << describe(c) << ", the side panel at " << side.left() << ".." << side.right();
    }
    EXPECT_GT(page, 8);

    // The close button, wholly in sight, closes the page.
    const auto close =
        desktop->control(shown(QStringLiteral("Close")) + QStringLiteral(" (Esc)"), QStringLiteral("push button"));
    ASSERT_TRUE(close);
    EXPECT_TRUE(side.contains(close->extents)) << describe(*close);
    desktop->shot(QStringLiteral("DetailLanguages-%1").arg(language()));
    desktop->click(*close);
    EXPECT_TRUE(settlesAt({380, 620})) << desktop->describe();
}

INSTANTIATE_TEST_SUITE_P(Languages, DetailInALanguage, ::testing::Values("en", "ru", "uk", "fr", "ar"),
                         [](const auto& info) { return info.param; });
