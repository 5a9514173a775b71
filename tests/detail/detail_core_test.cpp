// The detail page's figures and texts without a window.
#include <QTimeZone>
#include <gtest/gtest.h>

#include "detail/core/chart_model.h"
#include "detail/core/detail_loader.h"
#include "detail/core/listing_facts.h"
#include "detail/core/price_text.h"
#include "text/translation.h"
#include "support/fake_clock.h"

namespace {
QDateTime at(int d, int h, int m = 0) { return QDateTime(QDate(2024, 3, d), QTime(h, m), QTimeZone::utc()); }

History series(std::initializer_list<double> closes, std::optional<double> previous = std::nullopt) {
    History h;
    int i = 0;
    for (double c : closes) {
        h.points.append(PricePoint{i, at(4, 14, 30 + i), c});
        ++i;
    }
    h.previousClose = previous;
    return h;
}

DetailState stateOf(ChartRange range, std::optional<History> history) {
    DetailState s;
    s.range = range;
    s.history = std::move(history);
    return s;
}

Quote quote(double price, const QString& currency = QStringLiteral("USD"), const QString& type = QStringLiteral("EQUITY")) {
    Quote q;
    q.price = price;
    q.previousClose = price;
    q.currency = currency;
    q.type = type;
    return q;
}

class English : public ::testing::Test {
protected:
    English() { Languages::setLang(QStringLiteral("en")); }
    ~English() override { Languages::setLang(QStringLiteral("en")); }
};
}  // namespace

using ListingFactsTest = English;
using PriceTextTest = English;
using ChartModelTest = English;

TEST_F(ListingFactsTest, CurrencyAndTradability) {
    History euro;
    euro.meta.insert(QStringLiteral("currency"), QStringLiteral("EUR"));
    EXPECT_EQ(ListingFacts::currency(quote(1, QStringLiteral("GBp")), euro), "GBp");
    EXPECT_EQ(ListingFacts::currency(std::nullopt, euro), "EUR");
    EXPECT_EQ(ListingFacts::currency(std::nullopt, std::nullopt), "");

    EXPECT_TRUE(ListingFacts::isTradable(std::nullopt));
    EXPECT_TRUE(ListingFacts::isTradable(quote(1, "USD", "ETF")));
    EXPECT_FALSE(ListingFacts::isTradable(quote(1, "USD", "INDEX")));
    EXPECT_FALSE(ListingFacts::isTradable(quote(1, "USD", "CURRENCY")));
}

TEST_F(ListingFactsTest, SummaryValueUnwrapsNumbersAndStopsAtMissingSteps) {
    const QJsonObject summary{
        {"summaryDetail", QJsonObject{{"beta", QJsonObject{{"raw", 12.5}}}, {"odd", QJsonObject{{"fmt", "x"}}}}},
        {"assetProfile", QJsonObject{{"sector", "Technology"}}},
        {"broken", 3}};
    EXPECT_EQ(ListingFacts::summaryValue(summary, "summaryDetail", "beta"), QJsonValue(12.5));
    EXPECT_EQ(ListingFacts::summaryValue(summary, "summaryDetail", "odd"), std::nullopt);
    EXPECT_EQ(ListingFacts::summaryValue(summary, "assetProfile", "sector"), QJsonValue("Technology"));
    EXPECT_EQ(ListingFacts::summaryValue(summary, "price", "longName"), std::nullopt);
    EXPECT_EQ(ListingFacts::summaryValue(summary, "broken", "x"), std::nullopt);
}

TEST_F(ListingFactsTest, NameKindAndMetaLine) {
    const DetailRef ref{"AAPL", "Apple (opened)"};
    Quote named = quote(1);
    named.name = QStringLiteral("Apple Inc");
    const QJsonObject longName{{"price", QJsonObject{{"longName", ""}}}};
    EXPECT_EQ(ListingFacts::displayName({}, std::nullopt, ref), "Apple (opened)");
    EXPECT_EQ(ListingFacts::displayName({}, named, ref), "Apple Inc");
    EXPECT_EQ(ListingFacts::displayName(longName, named, ref), "");  // an empty long name still counts

    const struct {
        const char* type;
        std::optional<QString> label;
    } kinds[] = {{"EQUITY", "Stock"},        {"ETF", "ETF"},         {"INDEX", "Index"},
                 {"MUTUALFUND", "Fund"},     {"CRYPTOCURRENCY", "Crypto"}, {"CURRENCY", "Currency"},
                 {"FUTURE", "Commodity"},    {"", std::nullopt},     {"WARRANT", std::nullopt}};
    for (const auto& k : kinds)
        EXPECT_EQ(ListingFacts::instrumentType(quote(1, "USD", k.type), std::nullopt), k.label) << k.type;

    History h;
    h.meta = {{"instrumentType", "ETF"}, {"fullExchangeName", "XETRA"}, {"currency", "EUR"}};
    // A quote's type is never completed from the history.
    EXPECT_EQ(ListingFacts::instrumentType(quote(1, "USD", ""), h), std::nullopt);
    EXPECT_EQ(ListingFacts::instrumentType(std::nullopt, h), "ETF");

    EXPECT_EQ(ListingFacts::metaLine(ref, std::nullopt, "USD", QString("Stock")), "AAPL \u00B7 USD \u00B7 Stock");
    EXPECT_EQ(ListingFacts::metaLine(ref, h, "", std::nullopt), "AAPL \u00B7 XETRA");

    Languages::setLang("de");
    EXPECT_EQ(ListingFacts::instrumentType(quote(1, "USD", "INDEX"), std::nullopt), "Index");
}

TEST_F(ListingFactsTest, HeaderButtonsFollowFavoriteAndPin) {
    EXPECT_EQ(HeaderButtons::star(false).tip, "Add to favorites");
    EXPECT_EQ(HeaderButtons::star(true).tip, "Remove from favorites");
    EXPECT_EQ(HeaderButtons::star(true).tint, HeaderButtons::Tint::yellow);
    EXPECT_EQ(HeaderButtons::pin(true).tint, HeaderButtons::Tint::orange);
    EXPECT_EQ(HeaderButtons::pin(false).tip, "Pin");
    EXPECT_EQ(HeaderButtons::broker("ING").tip, "Open ING");
    EXPECT_EQ(HeaderButtons::close().tip, "Close (Esc)");
}

TEST_F(PriceTextTest, ChangeLineAgainstTheRangesReference) {
    // Day range: the previous close is the reference, else the first close.
    DetailState day = stateOf(ChartRange::day, series({100.5, 101}, 100));
    EXPECT_EQ(PriceText::reference(day), 100);
    auto change = PriceText::change(PriceText::shownPrice(day, quote(101.5)), PriceText::reference(day));
    ASSERT_TRUE(change);
    EXPECT_EQ(change->text, "+1.50 (+1.50%)");
    EXPECT_TRUE(change->up);
    EXPECT_EQ(PriceText::reference(stateOf(ChartRange::day, series({99, 101}))), 99);
    // Other ranges ignore a previous close.
    EXPECT_EQ(PriceText::reference(stateOf(ChartRange::week, series({98, 101}, 100))), 98);

    change = PriceText::change(100, 102);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->text, "-2.00 (-1.96%)");
    EXPECT_FALSE(change->up);
    // A zero reference gives no percent, so no change text at all.
    EXPECT_FALSE(PriceText::change(5, 0));
    EXPECT_FALSE(PriceText::change(std::nullopt, 1));
    EXPECT_EQ(PriceText::change(100, 100)->text, "+0.00 (+0.00%)");

    Languages::setLang("de");
    EXPECT_EQ(PriceText::change(100.84, 100)->text, "+0,84 (+0,84 %)");
}

TEST_F(PriceTextTest, ShownPriceFollowsTheSelectedPoint) {
    DetailState s = stateOf(ChartRange::week, series({10, 20, 30}));
    EXPECT_EQ(PriceText::shownPrice(s, std::nullopt), 30);
    EXPECT_EQ(PriceText::shownPrice(s, quote(31)), 31);
    s.selected = 1;
    EXPECT_EQ(PriceText::shownPrice(s, quote(31)), 20);
    EXPECT_NE(PriceText::whenText(s), "1 week");
    EXPECT_FALSE(PriceText::asOf(s, quote(31), at(4, 15)));
    s.selected = 7;  // outside the series
    EXPECT_EQ(PriceText::shownPrice(s, quote(31)), 31);
    EXPECT_EQ(PriceText::whenText(s), "1 week");

    DetailState empty;
    EXPECT_EQ(PriceText::shownPrice(empty, std::nullopt), std::nullopt);
    EXPECT_EQ(PriceText::priceLine(std::nullopt, "USD"), "\u2013");
    EXPECT_EQ(PriceText::whenText(empty), "today");
}

TEST_F(PriceTextTest, AsOfOnlyForAQuoteWithItsTime) {
    Quote q = quote(10);
    EXPECT_FALSE(PriceText::asOf(DetailState{}, q, at(4, 15)));
    q.time = at(4, 14, 5);
    const auto text = PriceText::asOf(DetailState{}, q, at(4, 15));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->startsWith("\u00B7 as of ")) << text->toStdString();
}

TEST_F(PriceTextTest, ConvertedLineNeedsBothRatesAndAnotherCurrency) {
    // 2500 pence at 0.85 GBP per euro → 25.00 GBP; in GBP display the codes differ.
    EXPECT_EQ(PriceText::converted(quote(2500, "GBp"), "GBp", "GBP", 85, 0.85), QString("\u2248 £25.00"));
    EXPECT_EQ(PriceText::converted(quote(100, "USD"), "USD", "EUR", 1.1, 1.0), QString("\u2248 €90.91"));
    EXPECT_FALSE(PriceText::converted(quote(100, "USD"), "USD", "USD", 1.1, 1.1));
    EXPECT_FALSE(PriceText::converted(quote(100, "USD"), "USD", "EUR", std::nullopt, 1.0));
    EXPECT_FALSE(PriceText::converted(quote(100, "USD", "INDEX"), "USD", "EUR", 1.1, 1.0));
    EXPECT_FALSE(PriceText::converted(quote(1.1, "USD", "CURRENCY"), "USD", "EUR", 1.1, 1.0));
    EXPECT_FALSE(PriceText::converted(std::nullopt, "USD", "EUR", 1.1, 1.0));
}

TEST_F(PriceTextTest, BadgeByMarketState) {
    using Dot = PriceText::Badge::Dot;
    const struct {
        std::optional<MarketState> state;
        PriceText::Badge badge;
    } cases[] = {{MarketState::open, {"Market open", Dot::up}},
                 {MarketState::closed, {"Market closed", Dot::secondary}},
                 {MarketState::pre, {"Pre-market", Dot::orange}},
                 {MarketState::post, {"After hours", Dot::orange}},
                 {std::nullopt, {"Market closed", Dot::secondary}}};
    for (const auto& c : cases) {
        std::optional<Quote> q;
        if (c.state) {
            q = quote(1);
            q->state = *c.state;
        }
        EXPECT_EQ(PriceText::badge(q), c.badge) << c.badge.text.toStdString();
    }
}

TEST_F(ChartModelTest, DomainHasABandForEverySeries) {
    const struct {
        const char* name;
        ChartRange range;
        History history;
        double low, high;
    } cases[] = {
        {"rising", ChartRange::week, series({90, 100, 110}), 88.4, 111.6},
        {"flat", ChartRange::week, series({50, 50, 50}), 49.95, 50.05},
        {"previous close widens the day", ChartRange::day, series({100, 110}, 120), 98.4, 121.6},
        {"previous close ignored off the day", ChartRange::month, series({100, 110}, 120), 99.2, 110.8},
        {"zero", ChartRange::week, series({0, 0}), -1, 1},
        {"negative flat", ChartRange::week, series({-4, -4}), -4.004, -3.996},
        {"negative", ChartRange::week, series({-10, -5}), -10.4, -4.6},
        {"none", ChartRange::week, History{}, -0.08, 1.08},
    };
    for (const auto& c : cases) {
        const auto d = ChartModel::yDomain(stateOf(c.range, c.history));
        EXPECT_NEAR(d.low, c.low, 1e-9) << c.name;
        EXPECT_NEAR(d.high, c.high, 1e-9) << c.name;
        EXPECT_GT(d.high, d.low) << c.name;
    }
}

TEST_F(ChartModelTest, AlertLinesInsideTheDomainOnly) {
    auto alert = [](PriceAlert::Kind kind, double value, bool active = true) {
        PriceAlert a;
        a.symbol = "AAPL";
        a.kind = kind;
        a.value = value;
        a.active = active;
        return a;
    };
    const ChartModel::Domain d{98, 112};
    const QList<PriceAlert> alerts{alert(PriceAlert::Kind::above, 130), alert(PriceAlert::Kind::above, 105),
                                   alert(PriceAlert::Kind::below, 98), alert(PriceAlert::Kind::move, 100),
                                   alert(PriceAlert::Kind::below, 101, false)};
    EXPECT_EQ(ChartModel::alertLines(alerts, d), (QList<double>{105, 98}));
}

TEST_F(ChartModelTest, ColourAreaAndPointer) {
    EXPECT_TRUE(ChartModel::rising(stateOf(ChartRange::week, series({100, 100})), 100));
    EXPECT_FALSE(ChartModel::rising(stateOf(ChartRange::week, series({100, 99})), 100));
    EXPECT_TRUE(ChartModel::rising(DetailState{}, std::nullopt));

    DetailState one = stateOf(ChartRange::week, series({5}));
    EXPECT_FALSE(ChartModel::area(one).chart);
    EXPECT_EQ(ChartModel::area(one).message, "No price data");
    ASSERT_TRUE(ChartModel::dateRow(one));
    EXPECT_EQ(ChartModel::dateRow(one)->first, ChartModel::dateRow(one)->last);
    one.loadingChart = true;
    EXPECT_TRUE(ChartModel::area(one).spinner);
    EXPECT_TRUE(ChartModel::area(one).message.isEmpty());

    DetailState failed;
    failed.chartError = MarketError(MarketError::chartNeedsKey);
    EXPECT_EQ(ChartModel::area(failed).message, MarketError::message(MarketError::chartNeedsKey));
    EXPECT_EQ(ChartModel::area(failed).messagePx, 11);
    // With two points the chart wins over an error.
    failed.history = series({1, 2});
    EXPECT_TRUE(ChartModel::area(failed).chart);
    EXPECT_TRUE(ChartModel::area(failed).message.isEmpty());

    const QRectF plot(0, 0, 100, 50);
    EXPECT_EQ(ChartModel::positionAt(0, 5, plot), 0);
    EXPECT_EQ(ChartModel::positionAt(60, 5, plot), 2);
    EXPECT_EQ(ChartModel::positionAt(100, 5, plot), 4);
    EXPECT_EQ(ChartModel::positionAt(101, 5, plot), std::nullopt);
    EXPECT_DOUBLE_EQ(ChartModel::xOf(4, 5, plot), 100);

    const auto ticks = ChartModel::ticks({88.4, 111.6});
    ASSERT_FALSE(ticks.isEmpty());
    for (double v : ticks) {
        EXPECT_GE(v, 88.4);
        EXPECT_LE(v, 111.6);
    }
}

TEST(DetailCacheTest, AgesRunOnTheMonotonicClock) {
    FakeClock clock(at(4, 15));
    EXPECT_EQ(DetailCache::chartKey("AAPL", ChartRange::day), "AAPL|1T");
    EXPECT_EQ(DetailCache::chartKey("AAPL", ChartRange::year), "AAPL|1J");
    const qint64 stored = Clock::monotonicMs();
    clock.advance(59);
    EXPECT_TRUE(DetailCache::fresh(stored, 60));
    clock.advance(1);
    EXPECT_FALSE(DetailCache::fresh(stored, 60));
    // Setting the wall clock back a day does not make the entry new again.
    clock.set(at(3, 15));
    EXPECT_FALSE(DetailCache::fresh(stored, 60));
}
