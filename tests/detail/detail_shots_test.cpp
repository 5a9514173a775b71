// Pictures of the detail page for people to look at (build tree,
// tests/detail-shots); nothing here compares pixels.
#include <QApplication>
#include <QDir>
#include <QStyleFactory>

#include <QJsonDocument>

#include "detail/core/detail_caches.h"
#include "detail/core/position_form.h"
#include "detail/detail_view.h"
#include "detail/more_card.h"
#include "detail/position_card.h"
#include "detail/position_editor.h"
#include "platform/clock.h"
#include "ui/controls.h"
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

class DetailShots : public DetailWorld, public ::testing::WithParamInterface<bool> {
protected:
    // Fusion in the appearance of the run, a store showing euros; the folder
    // the pictures go to.
    QString prepare() {
        previous_ = QApplication::palette();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(GetParam() ? Theme::dark() : Theme::light());
        makeStore();
        store->setDisplayCurrency(QStringLiteral("EUR"));
        spinUntil([&] { return store->rate(QStringLiteral("USD")).has_value(); });
        const QString dir = QStringLiteral(QT_TESTCASE_BUILDDIR "/detail-shots");
        QDir().mkpath(dir);
        return dir;
    }
    void TearDown() override { QApplication::setPalette(previous_); }

private:
    QPalette previous_;
};

TEST_P(DetailShots, StockCurrencyPairAndCrypto) {
    const bool dark = GetParam();
    const QString dir = prepare();

    const Listing listings[] = {
        {"stock", "AAPL", "Apple Inc. Common Stock with a name long enough to wrap", "AAPL.US", 181.42, 179.66,
         wave(60, 180, 1.2)},
        {"currency", "EURUSD=X", "EUR/USD", "EURUSD.FOREX", 1.0842, 1.0861, wave(60, 1.085, 0.001)},
        {"crypto", "BTC-USD", "Bitcoin", "BTC-USD.CC", 62850.5, 63400, wave(60, 63000, 300)},
    };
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
}

INSTANTIATE_TEST_SUITE_P(Appearance, DetailShots, ::testing::Bool());

namespace {
// Closes at noon UTC, one a day up to the clock's Friday.
QList<PricePoint> longSeries(QDate first, double from) {
    QList<PricePoint> out;
    int i = 0;
    for (QDate d = first; d <= QDate(2024, 3, 1); d = d.addDays(1), ++i)
        out.append(PricePoint{i, QDateTime(d, QTime(12, 0), QTimeZone::utc()), from + 40 * std::sin(i * 0.01) + 0.05 * i});
    return out;
}

void saveSections(DetailView& view, const QString& dir, const QString& name, bool dark) {
    drain(30);
    const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
    const QWidget* from = view.positionSection()->isVisible() ? view.positionSection() : view.alertsSection();
    const QWidget* to = view.aboutSection()->isVisible() ? view.aboutSection() : view.statisticsSection();
    const QRect area(from->mapTo(view.column(), QPoint(0, 0)) - QPoint(20, 20),
                     to->mapTo(view.column(), QPoint(to->width(), to->height())) + QPoint(20, 20));
    EXPECT_TRUE(view.column()->grab(area).save(dir + u'/' + name + suffix));
}
}  // namespace

// The sections below the chart: a held listing with a long name, many alerts,
// both lists expanded and a long description; the editor open in each mode;
// a listing nothing is known about.
TEST_P(DetailShots, SectionsBelowTheChart) {
    const bool dark = GetParam();
    const QString dir = prepare();
    store->addPortfolio(QStringLiteral("Retirement account of the whole family, long-term"));

    const QString symbol = QStringLiteral("AAPL");
    const QString name = QStringLiteral("Apple Inc. Common Stock with a name long enough to wrap twice over");
    const Quote q = quoteOf(181.42, 179.66);
    store->setQuote(symbol, q);
    store->update(Item{symbol, name, true, false,
                       {{store->activePortfolio(), Position{12.5, 142.37}}, {QStringLiteral("main"), Position{3, std::nullopt}}}});
    QString description;
    for (int i = 0; i < 12; ++i)
        description += QStringLiteral("Apple designs, manufactures and markets smartphones, personal computers, tablets, "
                                      "wearables and accessories, and sells a variety of related services. ");
    const QJsonObject summary = QJsonDocument::fromJson(QStringLiteral(R"({
      "summaryDetail": {"open": {"raw": 180.5}, "dayHigh": {"raw": 182.25}, "dayLow": {"raw": 179},
        "previousClose": {"raw": 179.66}, "fiftyTwoWeekHigh": {"raw": 199.62}, "fiftyTwoWeekLow": {"raw": 164.08},
        "marketCap": {"raw": 2.81e12}, "trailingPE": {"raw": 28.2}, "dividendYield": {"raw": 0.0053},
        "volume": {"raw": 53000000}, "averageVolume": {"raw": 61000000}, "forwardPE": {"raw": 27.1},
        "beta": {"raw": 1.29}},
      "defaultKeyStatistics": {"trailingEps": {"raw": 6.43}, "priceToBook": {"raw": 47.2}},
      "assetProfile": {"longBusinessSummary": "%1", "sector": "Technology", "industry": "Consumer Electronics",
        "country": "United States of America"}})").arg(description).toUtf8()).object();
    DetailCaches::of(*store).longHistory.insert(symbol, {Clock::monotonicMs(), longSeries(QDate(2016, 6, 1), 120)});
    DetailCaches::of(*store).summary.insert(symbol, {Clock::monotonicMs(), summary});
    for (int i = 0; i < 7; ++i) {
        PriceAlert a;
        a.symbol = symbol;
        a.name = name;
        a.kind = PriceAlert::allKinds[i % 3];
        a.value = a.kind == PriceAlert::Kind::move ? 2.5 + i : 170 + 3 * i;
        a.active = i % 4 != 3;
        store->addAlert(a);
    }

    DetailView view(*store, DetailRef{symbol, name}, false, false, {});
    view.resize(461, 2600);
    view.show();
    ASSERT_TRUE(spinUntil([&] { return view.loader().state().extrasDone; }));
    for (QWidget* w : {view.performanceSection(), view.statisticsSection()})
        static_cast<MoreCard*>(w)->moreLink()->click();
    saveSections(view, dir, QStringLiteral("sections"), dark);

    // The editor in both modes.
    auto* card = static_cast<PositionCard*>(view.positionSection());
    card->link()->click();
    saveSections(view, dir, QStringLiteral("editor-shares"), dark);
    // A typo in the buy price: the editor says so and stays.
    card->form().setBuyText(QStringLiteral("12,5x"));
    card->form().submit();
    spinUntil([&] { return card->form().error().has_value(); }, 5000);
    saveSections(view, dir, QStringLiteral("editor-buy-typo"), dark);
    card->editor()->modeSwitch()->segment(1)->click();
    card->form().setAmountText(QStringLiteral("1000"));
    // Without a price the editor says why it cannot save.
    Quote zero = q;
    zero.price = 0;
    store->setQuote(symbol, zero);
    card->form().submit();
    spinUntil([&] { return card->form().error().has_value(); }, 5000);
    saveSections(view, dir, QStringLiteral("editor-amount"), dark);

    // Nothing known: no quote, no history, no summary.
    DetailView empty(*store, DetailRef{QStringLiteral("NODATA"), QStringLiteral("No data at all")}, false, false, {});
    empty.resize(461, 1600);
    empty.show();
    ASSERT_TRUE(spinUntil([&] { return empty.loader().state().extrasDone; }));
    saveSections(empty, dir, QStringLiteral("sections-empty"), dark);
}
