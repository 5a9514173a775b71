// The favorites list in the real window as a user with a data source sees
// it: prices from EODHD with the key in the keyring, in light and dark, with
// a pinned row, an alert, a long name, a listing the source does not know
// and more rows than the window holds.
#include "desktop/desktop_test.h"

namespace {
struct Look {
    const char* name;
    const char* appearance;
    bool dark;
};

const Look looks[] = {{"Light", "light", false}, {"Dark", "dark", true}};

void PrintTo(const Look& l, std::ostream* os) { *os << l.name; }

class EachLook : public DesktopTest, public ::testing::WithParamInterface<Look> {
protected:
    // The list's part of the main column: below the tab row, above the bar.
    QRect listArea() const {
        const QRect p = desktop->panel()->geometry;
        return {p.left() + 14, p.top() + 130, 352, 300};
    }

    double lightness(const QRect& area) const {
        const QImage image = desktop->grab().copy(area);
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) sum += qGray(image.pixel(x, y));
        return sum / (image.width() * image.height());
    }
};
}  // namespace

TEST_P(EachLook, TheFavoritesShowTheirPricesAndScrollToTheLastRow) {
    struct Listing {
        const char* symbol;
        const char* name;
        double close;  // 0: the source knows no quote
    };
    const Listing listings[] = {
        {"AAPL", "Apple", 189.84},
        {"VOD.L", "Vodafone Group Public Limited Company Ordinary Shares of a very long name", 71.5},
        {"NOPE", "Unlisted Startup", 0},
        {"MSFT", "Microsoft", 415.2},
        {"SAP.DE", "SAP", 180.5},
        {"NVDA", "NVIDIA", 120.1},
        {"AMZN", "Amazon", 185.3},
        {"GOOGL", "Alphabet", 171.9},
        {"TSLA", "Tesla", 248.4},
        {"ASML.AS", "ASML Holding", 690.2},
        {"NESN.SW", "Nestlé", 88.6},
        {"ALV.DE", "Allianz", 270.0},
        {"LAST", "The Last Row", 12.5},
    };
    QJsonArray items;
    for (const Listing& l : listings) {
        items.append(QJsonObject{{"symbol", l.symbol}, {"name", l.name}, {"favorite", true},
                                 {"pinned", QLatin1String(l.symbol) == QLatin1String("AAPL")}});
        if (l.close > 0) desktop->eodhd().quote(QString::fromLatin1(l.symbol), l.close, l.close * 0.99);
    }
    ASSERT_TRUE(desktop->storeSecret(QStringLiteral("eodhd"), QStringLiteral("test-key")));
    const QJsonArray alerts{QJsonObject{{"id", "6F1C2E7A-1B0E-4C1D-9A55-3C8E2B7D4F10"},
                                        {"symbol", "MSFT"},
                                        {"name", "Microsoft"},
                                        {"kind", "above"},
                                        {"value", 500},
                                        {"active", true}}};
    const QJsonObject prefs{{"introDone", true},
                            {"starterDone", true},
                            {"appearance", GetParam().appearance},
                            {"items", QJsonObject{{"$json", items}}},
                            {"alerts", QJsonObject{{"$json", alerts}}},
                            {"bar", QJsonObject{{"$json", QJsonArray()}}}};
    ASSERT_TRUE(startShown(prefs, [this] { desktop->clickTray(); }));
    ASSERT_TRUE(settlesAt({380, 620}));

    // The prices arrive: no row keeps a loading mark turning.
    EXPECT_TRUE(desktop->still(listArea())) << desktop->describe();
    // In the appearance the user chose.
    EXPECT_EQ(lightness(listArea()) < 128, GetParam().dark) << lightness(listArea());
    desktop->shot(QStringLiteral("Favorites-%1-top").arg(QLatin1String(GetParam().name)));

    // More rows than the window holds: the wheel brings up the last ones,
    // and the list ends with the last row.
    const QImage top = desktop->grab().copy(listArea());
    desktop->wheel(listArea().center(), 10);
    EXPECT_TRUE(desktop->still(listArea()));
    const QImage end = desktop->grab().copy(listArea());
    EXPECT_NE(end, top);
    desktop->wheel(listArea().center(), 3);
    EXPECT_TRUE(desktop->still(listArea()));
    if (desktop->grab().copy(listArea()) != end) {
        const QString name = QStringLiteral("Favorites-%1-end").arg(QLatin1String(GetParam().name));
        end.save(desktop->shot(name).replace(name, name + QStringLiteral("-before")));
        ADD_FAILURE() << "the list moved past its last row; the screen and the list before are saved";
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, EachLook, ::testing::ValuesIn(looks),
                         [](const auto& info) { return std::string(info.param.name); });
