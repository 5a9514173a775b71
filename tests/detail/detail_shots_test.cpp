// Pictures of the detail page for people to look at (build tree,
// tests/detail-shots); nothing here compares pixels.
#include <QApplication>
#include <QDir>
#include <QStyleFactory>

#include "detail/detail_view.h"
#include "detail_world.h"
#include "ui/theme.h"

namespace {
QList<double> wave(int n, double from, double amplitude) {
    QList<double> out;
    for (int i = 0; i < n; ++i) out.append(from + amplitude * std::sin(i * 0.35) + amplitude * 0.02 * i);
    return out;
}

struct Listing {
    const char* file;
    QString symbol;
    QString name;
    std::string code;
    double price;
    double previous;
    QList<double> day;
};
}  // namespace

class DetailShots : public DetailWorld, public ::testing::WithParamInterface<bool> {};

TEST_P(DetailShots, StockCurrencyPairAndCrypto) {
    const bool dark = GetParam();
    const QPalette previous = QApplication::palette();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(dark ? Theme::dark() : Theme::light());
    makeStore();
    store->setDisplayCurrency(QStringLiteral("EUR"));
    spinUntil([&] { return store->rate(QStringLiteral("USD")).has_value(); });

    const Listing listings[] = {
        {"stock", "AAPL", "Apple Inc. Common Stock with a name long enough to wrap", "AAPL.US", 181.42, 179.66,
         wave(60, 180, 1.2)},
        {"currency", "EURUSD=X", "EUR/USD", "EURUSD.FOREX", 1.0842, 1.0861, wave(60, 1.085, 0.001)},
        {"crypto", "BTC-USD", "Bitcoin", "BTC-USD.CC", 62850.5, 63400, wave(60, 63000, 300)},
    };
    const QString dir = QStringLiteral(QT_TESTCASE_BUILDDIR "/detail-shots");
    QDir().mkpath(dir);
    for (const Listing& l : listings) {
        realtime(l.code, l.price, l.previous);
        intraday(l.code, l.day, l.previous);
        PriceAlert alert;
        alert.symbol = l.symbol;
        alert.value = l.day[20];
        store->addAlert(alert);
        DetailView view(*store, DetailRef{l.symbol, l.name}, false, false, {});
        view.resize(461, 1000);
        view.show();
        ASSERT_TRUE(spinUntil([&] { return view.loader().state().extrasDone && !view.loader().state().loadingChart; }));
        view.loader().setSelected(40);
        QApplication::processEvents();
        const QString path =
            dir + QStringLiteral("/%1-%2.png").arg(QLatin1String(l.file), dark ? QStringLiteral("dark") : QStringLiteral("light"));
        EXPECT_TRUE(view.grab().save(path)) << path.toStdString();
    }

    // The large layout with nothing known about the listing.
    DetailView empty(*store, DetailRef{QStringLiteral("NODATA"), QStringLiteral("No data at all")}, false, true, {});
    empty.resize(1200, 800);
    empty.show();
    ASSERT_TRUE(spinUntil([&] { return empty.loader().state().extrasDone && !empty.loader().state().loadingChart; }));
    EXPECT_TRUE(empty.grab().save(dir + (dark ? QStringLiteral("/empty-large-dark.png") : QStringLiteral("/empty-large-light.png"))));
    QApplication::setPalette(previous);
}

INSTANTIATE_TEST_SUITE_P(Appearance, DetailShots, ::testing::Bool());
