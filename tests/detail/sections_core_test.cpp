// The figures and texts of the sections below the chart, without a window.
#include <QJsonDocument>
#include <QTimeZone>

#include "detail/core/alert_texts.h"
#include "detail/core/key_stats.h"
#include "detail/core/performance_figures.h"
#include "detail/core/position_figures.h"
#include "detail/core/position_form.h"
#include "detail_world.h"
#include "support/await.h"
#include "text/fmt.h"
#include "text/number_parse.h"
#include "text/translation.h"

namespace {
// QJsonDocument::fromJson gives a null document for text it cannot parse, and object() of that is
// an empty object. A typo in a literal below therefore shows up as absent statistics, not as a
// parse error.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

// Joining the labels lets one comparison check which figures are present and also their order.
QString labelsOf(const QList<Stat>& stats) {
    QStringList out;
    for (const Stat& s : stats) out.append(s.label);
    return out.join(u'|');
}

QString valueOf(const QList<Stat>& stats, const QString& label) {
    for (const Stat& s : stats)
        if (s.label == label) return s.value;
    return QStringLiteral("<none>");
}
}  // namespace

// ---- position figures --------------------------------------------------------

class PositionFiguresTest : public DetailWorld {
protected:
    // The conversions below divide by the dollar rate, so it has to be in the store first. A
    // failed ASSERT here keeps the test body from running, instead of letting every euro figure
    // fail for the same reason.
    void SetUp() override {
        makeStore();
        awaitTask(store->ensureRate(QStringLiteral("USD"), false));
        ASSERT_TRUE(store->rate(QStringLiteral("USD")));
    }
    // Stores the symbol with exactly these positions, keyed by portfolio identifier. A second call
    // for the same symbol has to pass all of its portfolios again.
    void hold(const QString& symbol, QMap<QString, Position> positions) {
        store->update(Item{symbol, symbol, false, false, std::move(positions)});
    }
    const DetailRef ref{QStringLiteral("AAPL"), QStringLiteral("Apple")};
};

TEST_F(PositionFiguresTest, FiguresInTheDisplayCurrency) {
    store->setDisplayCurrency(QStringLiteral("EUR"));
    // The second argument is the previous close. Today's figure is therefore (12.34 - 12.00) * 10
    // = 3.40 dollars, divided by 1.08 like the market value of 123.40.
    const Quote q = quoteOf(12.34, 12.00);
    store->setQuote("AAPL", q);
    hold("AAPL", {{"main", Position{10, std::nullopt}}});

    // 1.08 USD per euro.
    const QList<Stat> stats = PositionFigures::stats(*store, "AAPL", Position{10, std::nullopt}, q);
    EXPECT_EQ(labelsOf(stats), "Shares|Market value|Avg. buy price|Cost basis|Today|Portfolio share");
    EXPECT_EQ(valueOf(stats, "Shares"), "10");
    EXPECT_EQ(valueOf(stats, "Market value"), Fmt::price(123.4 / 1.08, "EUR", false));
    // Without a buy price both rows stay in the list with a dash, so the order of labels checked
    // above does not depend on it.
    EXPECT_EQ(valueOf(stats, "Avg. buy price"), "–");
    EXPECT_EQ(valueOf(stats, "Cost basis"), "–");
    EXPECT_EQ(valueOf(stats, "Today"), Fmt::price(3.4 / 1.08, "EUR", true));
    EXPECT_TRUE(valueOf(stats, "Today").startsWith("+"));
    // The only holding: all of the portfolio.
    EXPECT_EQ(valueOf(stats, "Portfolio share"), "100.00%");
    // No buy price and a buy price of zero both give no gain row. With zero the cost basis is 0,
    // and a percentage of it cannot be formed.
    EXPECT_EQ(PositionFigures::gain(*store, Position{10, std::nullopt}, q), std::nullopt);
    EXPECT_EQ(PositionFigures::gain(*store, Position{10, 0.0}, q), std::nullopt);
}

TEST_F(PositionFiguresTest, GainRowCostBasisAndShareInEnglishAndGerman) {
    store->setDisplayCurrency(QStringLiteral("USD"));
    const Quote q = quoteOf(12.34, 12.00);
    store->setQuote("AAPL", q);
    store->setQuote("MSFT", quoteOf(185.1, 185.1));
    // 123.40 of 308.50: 40 %.
    hold("AAPL", {{"main", Position{10, 10.0}}});
    hold("MSFT", {{"main", Position{1, std::nullopt}}});

    const Position p{10, 10.0};
    auto stats = PositionFigures::stats(*store, "AAPL", p, q);
    // The gain is value minus cost: 123.40 - 100.00 = 23.40, which is 23.40% of the cost. Amount
    // and percentage share one text, with two spaces between them.
    EXPECT_EQ(valueOf(stats, "Cost basis"), "$100.00");
    EXPECT_EQ(valueOf(stats, "Avg. buy price"), "$10.00");
    EXPECT_EQ(valueOf(stats, "Portfolio share"), "40.00%");
    EXPECT_EQ(PositionFigures::gain(*store, p, q), (PositionFigures::Gain{"+$23.40  +23.40%", true}));
    // Bought at 20, the ten shares cost 200 and are worth 123.40, so the direction flips to down.
    EXPECT_EQ(PositionFigures::gain(*store, Position{10, 20.0}, q)->up, false);

    // Labels and numbers are formatted when stats() runs, so the list has to be built again after
    // the language changes. The label is looked up through t() to match whatever translation is
    // loaded.
    Languages::setLang("de");
    stats = PositionFigures::stats(*store, "AAPL", p, q);
    EXPECT_EQ(valueOf(stats, t("Portfolio share")), "40,00 %");
    EXPECT_TRUE(PositionFigures::gain(*store, p, q)->text.endsWith("  +23,40 %"));
    EXPECT_EQ(PositionFigures::shares(1234), "1.234");
    // The language is set through a static call and outlives this block, so it goes back to
    // English before the next checks. A whole share count shows no decimals, a fractional one
    // shows three.
    Languages::setLang("en");
    EXPECT_EQ(PositionFigures::shares(1234), "1,234");
    EXPECT_EQ(PositionFigures::shares(12.5), "12.500");
}

// A holding hidden from the portfolio's figures is measured against the
// portfolio with it in, not against what is left without it.
TEST_F(PositionFiguresTest, AHiddenHoldingsShareIsOfThePortfolioWithIt) {
    store->setDisplayCurrency(QStringLiteral("USD"));
    const Quote q = quoteOf(203.21, 200);
    store->setQuote("AAPL", q);
    store->setQuote("MSFT", quoteOf(487.2, 487.2));
    hold("AAPL", {{"main", Position{20, std::nullopt}}});
    hold("MSFT", {{"main", Position{1, std::nullopt}}});
    store->setHidden({"AAPL"});
    // Confirms the starting point: the store's total leaves the hidden AAPL out. Dividing by that
    // total alone would give 4,064.20 / 487.20, a share of more than 800%, so stats() has to add
    // the holding's own value back.
    ASSERT_NEAR(store->depotValue(), 487.2, 1e-9);
    // 4,064.20 of 4,551.40.
    EXPECT_EQ(valueOf(PositionFigures::stats(*store, "AAPL", Position{20, std::nullopt}, q), "Portfolio share"),
              "89.30%");
    // Every holding hidden: no portfolio value to measure against.
    store->setHidden({"AAPL", "MSFT"});
    EXPECT_EQ(valueOf(PositionFigures::stats(*store, "AAPL", Position{20, std::nullopt}, q), "Portfolio share"), "–");
}

TEST_F(PositionFiguresTest, AMissingRateLeavesMoneyUnconvertedAndNoShare) {
    store->setDisplayCurrency(QStringLiteral("EUR"));
    // The fake reference rates know no Swiss franc.
    const Quote q = quoteOf(50, 49, "CHF");
    store->setQuote("NESN.SW", q);
    hold("NESN.SW", {{"main", Position{2, 40.0}}});
    // Two shares at 50 are worth 100 francs and cost 80. With no rate, both amounts keep the
    // quote's currency instead of being labelled as euros.
    const auto stats = PositionFigures::stats(*store, "NESN.SW", Position{2, 40.0}, q);
    EXPECT_EQ(valueOf(stats, "Market value"), Fmt::price(100, "CHF", false));
    EXPECT_EQ(valueOf(stats, "Cost basis"), Fmt::price(80, "CHF", false));
    // A share needs the holding and the total in one currency, so without a rate it is a dash.
    EXPECT_EQ(valueOf(stats, "Portfolio share"), "–");
    // The gain needs no rate: value and cost are both in francs, and 20 of 80 is 25%.
    EXPECT_EQ(PositionFigures::gain(*store, Position{2, 40.0}, q)->text,
              Fmt::price(20, "CHF", true) + "  +25.00%");
}

TEST_F(PositionFiguresTest, TitleAndTheActivePortfoliosPosition) {
    // With a single portfolio the title names none. The name is appended once there is a second
    // one to tell apart.
    EXPECT_EQ(PositionFigures::title(*store), "My position");
    EXPECT_EQ(PositionFigures::shown(*store, ref), std::nullopt);
    EXPECT_EQ(PositionFigures::linkText(false), "Add");

    // Adding a portfolio also makes it the active one, which is why the title and the position
    // below switch to it without a further call.
    store->addPortfolio("Retirement account");
    const QString second = store->portfolios().last().id;
    EXPECT_EQ(PositionFigures::title(*store), "My position · Retirement account");
    hold("AAPL", {{"main", Position{10, 100.0}}, {second, Position{30, 200.0}}});
    EXPECT_EQ(PositionFigures::shown(*store, ref), (Position{30, 200.0}));
    // For all portfolios the shares add up and the buy price is weighted by them: (10 * 100 + 30 *
    // 200) / 40 = 175. A plain average of the two prices would give 150.
    store->setActivePortfolio("all");
    EXPECT_EQ(PositionFigures::title(*store), "My position · All portfolios");
    EXPECT_EQ(PositionFigures::shown(*store, ref), (Position{40, 175.0}));
    // One holding without a buy price: the sum has none.
    hold("AAPL", {{"main", Position{10, std::nullopt}}, {second, Position{30, 200.0}}});
    // An average over the 30 priced shares alone would misstate the cost of all 40, so the
    // combined position has no buy price.
    EXPECT_EQ(PositionFigures::shown(*store, ref), (Position{40, std::nullopt}));
}

// ---- the editor's rules ---------------------------------------------------------

class PositionFormTest : public DetailWorld {
protected:
    void SetUp() override { makeStore(); }
    // The form receives the listing's currency and name as callables. The currency is captured by
    // value because the lambda outlives this helper's argument. "Apple Inc." differs from the name
    // in ref, so the two sources can be told apart.
    std::unique_ptr<PositionForm> form(const QString& currency = QStringLiteral("USD")) {
        return std::make_unique<PositionForm>(*store, ref, [currency] { return currency; },
                                              [] { return QStringLiteral("Apple Inc."); });
    }
    const DetailRef ref{QStringLiteral("AAPL"), QStringLiteral("Apple")};
};

TEST_F(PositionFormTest, FieldsShowTheNumberAsAPersonTypesIt) {
    Languages::setLang("en");
    // Neither field groups thousands: 1234 stays "1234". Share counts use up to three decimals and
    // prices two, except where that would lose a small value, and 1e-7 is written out instead of
    // in exponent form.
    const struct {
        double value;
        const char* shares;
        const char* price;
    } cases[] = {
        {1234, "1234", "1234.00"},
        {12.5, "12.500", "12.50"},
        {45.5, "45.500", "45.50"},
        // What a division leaves is cut to the usual digits.
        {4.1963308789108495, "4.196", "4.20"},
        {200.11767999999998, "200.118", "200.12"},
        {0.1 + 0.2, "0.300", "0.30"},
        // A small value keeps its significant digits.
        {0.12345, "0.123", "0.12345"},
        {0.0012345, "0.0012345", "0.0012345"},
        {0.001, "0.001", "0.001"},
        {1e-7, "0.0000001", "0.0000001"},
        {-3, "-3", "-3.00"},
    };
    // The value streamed after each check names the failing row, since all rows share the same two
    // lines.
    for (const auto& c : cases) {
        EXPECT_EQ(PositionForm::sharesField(c.value), c.shares) << c.value;
        EXPECT_EQ(PositionForm::priceField(c.value), c.price) << c.value;
    }
    // Some of these languages can be written with digits of their own. QChar::isDigit accepts
    // those too, so the extra test for a code below 128 is what demands plain ASCII digits.
    for (const char* lang : {"de", "fr", "ar", "ja", "fa", "zh"}) {
        Languages::setLang(lang);
        for (const auto& c : cases)
            for (const QString& text : {PositionForm::sharesField(c.value), PositionForm::priceField(c.value)})
                for (QChar ch : text)
                    EXPECT_TRUE((ch.isDigit() && ch.unicode() < 128) || ch == u'.' || ch == u',' || ch == u'-')
                        << lang << " " << text.toStdString();
    }
    // The decimal sign still follows the language: a comma in German, but a point for Arabic,
    // together with ASCII digits.
    Languages::setLang("de");
    EXPECT_EQ(PositionForm::sharesField(12.5), "12,500");
    EXPECT_EQ(PositionForm::priceField(0.0012345), "0,0012345");
    Languages::setLang("ar");
    EXPECT_EQ(PositionForm::priceField(45.5), "45.50");
    Languages::setLang("en");
}

TEST_F(PositionFormTest, StartChoosesThePortfolio) {
    auto f = form();
    // "all" is not a portfolio that can be edited, so begin() has to pick one. With nothing held
    // it picks "main".
    store->setActivePortfolio("all");
    f->begin();
    EXPECT_EQ(f->portfolio(), "main");
    EXPECT_TRUE(f->editing());
    EXPECT_FALSE(f->byAmount());

    store->addPortfolio("B");
    const QString b = store->portfolios().last().id;
    // addPortfolio switched the active portfolio to B, so "all" has to be chosen again for begin()
    // to make its own choice.
    store->setActivePortfolio("all");
    // "main" has an entry but zero shares, so B with its three shares wins. The same form object
    // is reused throughout, and begin() refills its fields on each start.
    store->update(Item{"AAPL", "Apple", false, false, {{b, Position{3, std::nullopt}}, {"main", Position{0, 1.0}}}});
    f->begin();
    EXPECT_EQ(f->portfolio(), b);
    EXPECT_EQ(f->sharesText(), "3");
    EXPECT_EQ(f->buyText(), "");

    // Held in two: the first in the user's order, not the first identifier.
    store->setPortfolios({Portfolio{b, "B"}, Portfolio{"main", "Main"}, Portfolio{"0-PENSION", "Pension"}});
    store->update(Item{"AAPL", "Apple", false, false,
                       {{"0-PENSION", Position{1, std::nullopt}}, {"main", Position{2, std::nullopt}}}});
    f->begin();
    EXPECT_EQ(f->portfolio(), "main");
    // Now B holds shares too and stands first in the user's order. "main" has only an entry with
    // zero shares and does not compete.
    store->update(Item{"AAPL", "Apple", false, false,
                       {{"0-PENSION", Position{1, std::nullopt}}, {b, Position{2, std::nullopt}},
                        {"main", Position{0, 1.0}}}});
    f->begin();
    EXPECT_EQ(f->portfolio(), b);

    // A specific active portfolio overrides the search for shares: "main" is opened although B and
    // the pension hold some.
    store->setActivePortfolio("main");
    f->begin();
    EXPECT_EQ(f->portfolio(), "main");
    EXPECT_TRUE(f->deletable());  // an entry, even without shares
    // With an empty portfolio list and no positions, begin() still lands on "main". There is no
    // entry to remove, hence deletable() is false.
    store->setPortfolios({});
    store->setActivePortfolio("all");
    store->update(Item{"AAPL", "Apple", true, false, {}});
    f->begin();
    EXPECT_EQ(f->portfolio(), "main");
    EXPECT_FALSE(f->deletable());
}

TEST_F(PositionFormTest, TextsAroundTheFields) {
    // A listing quoted in pence adds "GBp" to the seven fixed choices. It sorts after "GBP"
    // because capitals come before small letters.
    auto f = form("GBp");
    store->setDisplayCurrency("EUR");
    f->begin();
    EXPECT_EQ(f->currencyChoices(), QStringList({"AUD", "CAD", "CHF", "EUR", "GBP", "GBp", "JPY", "USD"}));
    // An unknown currency adds no blank entry, so the seven fixed ones remain.
    EXPECT_EQ(form("")->currencyChoices().size(), 7);
    EXPECT_EQ(f->buyLabel(), "Avg. buy price (GBp, optional)");
    EXPECT_EQ(form("")->buyLabel(), "Avg. buy price (, optional)");
    // The invested sum is labelled with the currency of the amount, here euros, while the buy
    // price label uses the listing's own currency.
    EXPECT_EQ(f->investedLabel(), "Invested (optional, for gain/loss) · EUR");
    EXPECT_EQ(f->sharesPlaceholder(), "10.5");
    EXPECT_EQ(f->buyPlaceholder(), "100.00");
    EXPECT_EQ(f->amountPlaceholder(), "1,250");
    EXPECT_EQ(f->investedPlaceholder(), "1,000 EUR");
    EXPECT_EQ(f->priceNote(), std::nullopt);
    // The quote arrives after begin(), and the next calls already use it: the placeholder changes
    // from the fallback 100.00 to the real price, and the note about the calculation appears.
    store->setQuote("AAPL", quoteOf(1234.5, 1200, "GBp"));
    EXPECT_EQ(f->buyPlaceholder(), "1,234.50");
    EXPECT_EQ(f->priceNote(), "Shares are calculated from the current price (1,234.50 GBp)");
    Languages::setLang("de");
    EXPECT_EQ(f->amountPlaceholder(), "1.250");
}

TEST_F(PositionFormTest, AmountInPoundsForAListingQuotedInPence) {
    store->setQuote("VOD.L", quoteOf(250, 249, "GBp"));
    // The form's reference says "Vodafone" while the callback says "Vodafone Group". The stored
    // name checked at the end shows that save() takes it from the callback.
    PositionForm f(*store, DetailRef{"VOD.L", "Vodafone"}, [] { return QStringLiteral("GBp"); },
                   [] { return QStringLiteral("Vodafone Group"); });
    f.begin();
    f.setByAmount(true);
    // Pounds and pence differ by a factor of 100. Dividing 1000 directly by the quoted 250 would
    // give 4 shares instead of 400.
    f.setAmountCurrency("GBP");
    f.setAmountText("1000");
    f.setInvestedText("abc");
    // save() is a task that refers to the form on this stack frame, so it is awaited before
    // anything is checked or the form goes out of scope.
    awaitTask(f.save());
    EXPECT_FALSE(f.editing());
    const Item item = store->item(DetailRef{"VOD.L", ""});
    // 1000 pounds are 100000 pence; an unreadable invested sum leaves no buy price.
    EXPECT_NEAR(item.positions.value("main").shares, 400, 1e-9);
    EXPECT_EQ(item.positions.value("main").buyPrice, std::nullopt);
    EXPECT_EQ(item.name, "Vodafone Group");
}

// Figures that would make the value or the cost absurd, or infinite, are
// refused with a sentence; the stored position stays as it was.
TEST_F(PositionFormTest, FiguresBeyondAPositionsBoundsAreRefused) {
    store->setQuote("AAPL", quoteOf(100, 100));
    store->update(Item{"AAPL", "Apple", false, false, {{"main", Position{10, 50.0}}}});
    // 1e308 is still a finite double, but multiplied by a price of 100 it overflows to infinity.
    // The row with 1e12 shares fails through its buy price of 5000, a cost of 5e15, since the same
    // count at 100 is accepted below.
    const struct {
        bool byAmount;
        const char* first;   // shares, or the amount in USD
        const char* second;  // buy price, or the invested sum
    } cases[] = {
        {false, "1e308", ""},    {false, "2e13", ""}, {false, "10", "1e308"},
        {false, "1e12", "5000"}, {true, "1e308", ""}, {true, "1000", "1e308"},
    };
    auto f = form();
    for (const auto& c : cases) {
        // A refused save leaves the form open with its texts. begin() starts over from the stored
        // position, so no row inherits input from the one before.
        f->begin();
        f->setByAmount(c.byAmount);
        f->setAmountCurrency("USD");
        if (c.byAmount) {
            f->setAmountText(c.first);
            f->setInvestedText(c.second);
        } else {
            f->setSharesText(c.first);
            f->setBuyText(c.second);
        }
        awaitTask(f->save());
        // Three things hold after a refusal: the editor stays open, the sentence is set, and the
        // stored position has not been touched.
        EXPECT_TRUE(f->editing()) << c.first << " " << c.second;
        EXPECT_EQ(f->error(), "This number is too large for a position.") << c.first << " " << c.second;
        EXPECT_EQ(store->item(ref).positions.value("main"), (Position{10, 50.0})) << c.first << " " << c.second;
    }
    // Large but within bounds: stored.
    f->begin();
    // Value and cost are each 1e12 * 100 = 1e14, which passes, so the limit does not reject every
    // large count.
    f->setSharesText("1e12");
    f->setBuyText("100");
    awaitTask(f->save());
    EXPECT_FALSE(f->editing());
    EXPECT_EQ(store->item(ref).positions.value("main"), (Position{1e12, 100.0}));
}

// ---- alerts -------------------------------------------------------------------

TEST(AlertTextsTest, DescriptionsPlaceholdersAndNewAlerts) {
    Languages::setLang("en");
    // One alert is changed step by step. Kind and value decide the sentence, and the currency
    // matters for the two price kinds.
    PriceAlert a;
    a.kind = PriceAlert::Kind::above;
    a.value = 181.5;
    EXPECT_EQ(AlertTexts::description(a, "USD"), "Price above $181.50");
    a.kind = PriceAlert::Kind::below;
    EXPECT_EQ(AlertTexts::description(a, "EUR"), "Price below €181.50");
    a.kind = PriceAlert::Kind::move;
    a.value = 5;
    // A daily move is a percentage, so the currency passed in leaves no trace in the text.
    EXPECT_EQ(AlertTexts::description(a, "USD"), "Daily move ±% 5.00");
    Languages::setLang("de");
    EXPECT_EQ(AlertTexts::description(a, "USD"), t("Daily move ±%") + " 5,00");
    Languages::setLang("en");

    // The move kind suggests a fixed 5. A price kind suggests the current price, and nothing at
    // all while there is no quote.
    EXPECT_EQ(AlertTexts::placeholder(PriceAlert::Kind::move, std::nullopt), "5");
    EXPECT_EQ(AlertTexts::placeholder(PriceAlert::Kind::above, std::nullopt), "");
    EXPECT_EQ(AlertTexts::placeholder(PriceAlert::Kind::below, quoteOf(1234.5, 1)), "1,234.50");

    // The comma is read as a decimal sign although the language is English, so "1,5" becomes 1.5.
    // Text that is not a number gives no alert.
    const auto made = AlertTexts::make("1,5", PriceAlert::Kind::below, "AAPL", "Apple");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->value, 1.5);
    EXPECT_EQ(made->kind, PriceAlert::Kind::below);
    EXPECT_TRUE(made->active);
    EXPECT_EQ(made->name, "Apple");
    EXPECT_EQ(AlertTexts::make("-3", PriceAlert::Kind::above, "AAPL", "Apple")->value, -3);
    EXPECT_EQ(AlertTexts::make("abc", PriceAlert::Kind::above, "AAPL", "Apple"), std::nullopt);
    // Two alerts made from the same input still get different identifiers, so one can be addressed
    // without the other.
    EXPECT_NE(AlertTexts::make("1", PriceAlert::Kind::above, "A", "A")->id,
              AlertTexts::make("1", PriceAlert::Kind::above, "A", "A")->id);
}

// ---- performance ----------------------------------------------------------------

namespace {
// Noon UTC keeps the calendar date the same in nearly every local time zone, which matters where
// the code under test works with local dates.
QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(12, 0), QTimeZone::utc()); }

// One close a day from `first` to `last`, rising by one a day from `start`.
QList<PricePoint> daily(QDate first, QDate last, double start = 100) {
    // The size is read before the point is appended, so it serves as a zero-based index: the first
    // close equals start, the next start + 1. Both end dates are included.
    QList<PricePoint> out;
    for (QDate d = first; d <= last; d = d.addDays(1))
        out.append(PricePoint{out.size(), QDateTime(d, QTime(0, 0), QTimeZone::utc()), start + out.size()});
    return out;
}
}  // namespace

TEST(PerformanceFiguresTest, PeriodsInOrder) {
    Languages::setLang("en");
    const QDateTime now = day(2024, 3, 4);
    // The folded list is a selection from the full one in the same relative order, which the two
    // joined label strings pin down.
    const auto folded = PerformanceFigures::periods(now, false);
    const auto expanded = PerformanceFigures::periods(now, true);
    QStringList labels;
    for (const auto& p : folded) labels.append(p.label);
    EXPECT_EQ(labels.join(u'|'), "1 month|YTD|1 year|5 years");
    labels.clear();
    for (const auto& p : expanded) labels.append(p.label);
    EXPECT_EQ(labels.join(u'|'), "1 week|1 month|6 months|YTD|1 year|3 years|5 years|10 years");
    // Starts are counted in local dates, so now is converted before the days are subtracted. The
    // year-to-date period begins at local midnight on 1 January.
    EXPECT_EQ(expanded[0].start->date(), now.toLocalTime().date().addDays(-7));
    EXPECT_EQ(expanded[3].start, QDate(2024, 1, 1).startOfDay());
    EXPECT_EQ(expanded[7].start->date(), now.toLocalTime().date().addYears(-10));
}

TEST(PerformanceFiguresTest, ChangeSinceADate) {
    // Weekdays only: the start on a Sunday uses the Friday close.
    QList<PricePoint> week;
    // The closes are 101 on Friday, 104 on Monday and 105 on Tuesday. From Sunday the base is 101,
    // and 202 / 101 is a rise of 100%. Using Monday's close instead would give about 94%.
    for (int d : {1, 4, 5}) week.append(PricePoint{week.size(), day(2024, 3, d), 100.0 + d});
    EXPECT_DOUBLE_EQ(*PerformanceFigures::change(week, day(2024, 3, 3), 202), 100);
    // Without a start, a latest price or a history there is nothing to compare, and the result is
    // empty instead of zero.
    EXPECT_EQ(PerformanceFigures::change(week, std::nullopt, 1), std::nullopt);
    EXPECT_EQ(PerformanceFigures::change(week, day(2024, 3, 3), std::nullopt), std::nullopt);
    EXPECT_EQ(PerformanceFigures::change({}, day(2024, 3, 3), 1), std::nullopt);

    // A history that begins three days late still counts from its first
    // close, six days late it does not.
    const auto late3 = daily(QDate(2014, 3, 7), QDate(2024, 3, 1));
    const auto late6 = daily(QDate(2014, 3, 10), QDate(2024, 3, 1));
    EXPECT_DOUBLE_EQ(*PerformanceFigures::change(late3, day(2014, 3, 4), 200), 100);
    EXPECT_EQ(PerformanceFigures::change(late6, day(2014, 3, 4), 200), std::nullopt);

    // The base found for 2 January is the zero close of the day before. A change relative to zero
    // cannot be expressed, so none is returned.
    QList<PricePoint> zero{{0, day(2024, 1, 1), 0}, {1, day(2024, 2, 1), 5}};
    EXPECT_EQ(PerformanceFigures::change(zero, day(2024, 1, 2), 5), std::nullopt);

    // The quote takes precedence over the history. Without one, the last close, 105, stands in.
    EXPECT_EQ(PerformanceFigures::latest(quoteOf(7, 6), week), 7);
    EXPECT_EQ(PerformanceFigures::latest(std::nullopt, week), 105);
    EXPECT_EQ(PerformanceFigures::latest(std::nullopt, {}), std::nullopt);
    EXPECT_EQ(PerformanceFigures::latest(quoteOf(0, 6), week), 105);  // a zero price counts as none
    EXPECT_EQ(PerformanceFigures::latest(quoteOf(0, 6), {}), std::nullopt);
}

TEST(PerformanceFiguresTest, TileFiguresAndCardContent) {
    Languages::setLang("en");
    using PF = PerformanceFigures::Figure;
    using T = PerformanceFigures::Trend;
    // An exact zero counts as up and carries a plus sign. The dash for an unknown figure has its
    // own trend, so it is coloured neither as a gain nor as a loss.
    EXPECT_EQ(PerformanceFigures::figure(0.0), (PF{"+0.00%", T::up}));
    EXPECT_EQ(PerformanceFigures::figure(-4.0), (PF{"-4.00%", T::down}));
    EXPECT_EQ(PerformanceFigures::figure(std::nullopt), (PF{"–", T::none}));
    Languages::setLang("de");
    EXPECT_EQ(PerformanceFigures::figure(0.0).text, "+0,00 %");
    Languages::setLang("en");

    // The same state is built up step by step. A fresh one is loading, and once the extras are
    // done without any history the card shows a message.
    DetailState s;
    EXPECT_EQ(PerformanceFigures::content(s), PerformanceFigures::Content::loading);
    s.extrasDone = true;
    EXPECT_EQ(PerformanceFigures::content(s), PerformanceFigures::Content::message);
    EXPECT_EQ(PerformanceFigures::message(s), "No data available.");
    // A known error replaces the general sentence.
    s.longError = MarketError(MarketError::chartNeedsKey);
    EXPECT_EQ(PerformanceFigures::message(s), MarketError::message(MarketError::chartNeedsKey));
    // The error from above is still set, so this also shows that an existing history wins over it
    // and the tiles appear.
    s.longHistory = daily(QDate(2024, 1, 1), QDate(2024, 1, 2));
    EXPECT_EQ(PerformanceFigures::content(s), PerformanceFigures::Content::tiles);
    EXPECT_EQ(PerformanceFigures::moreText(false), "More");
    EXPECT_EQ(PerformanceFigures::moreText(true), "Less");
}

// ---- key statistics ---------------------------------------------------------------

// As the EODHD client packs a stock: numbers wrapped, the profile with nulls
// for what the provider lacks.
TEST(KeyStatsTest, FromAnEodhdStockSummary) {
    Languages::setLang("en");
    const QJsonObject summary = json(R"({
      "summaryDetail": {"open": {"raw": 180.5}, "dayHigh": {"raw": 182.25}, "dayLow": {"raw": 179},
        "previousClose": {"raw": 179.66}, "fiftyTwoWeekHigh": {"raw": 199.62}, "fiftyTwoWeekLow": {"raw": 164.08},
        "marketCap": {"raw": 2.5e12}, "trailingPE": {"raw": -5.5}, "dividendYield": {"raw": 0.0055},
        "volume": {"raw": 53000000}, "forwardPE": {"raw": 27.1}, "beta": {"raw": 1.29}},
      "defaultKeyStatistics": {"trailingEps": {"raw": 6.43}, "priceToBook": {"raw": 47.2}},
      "assetProfile": {"longBusinessSummary": "Apple designs phones.", "sector": "Technology", "industry": null,
        "country": "USA"}})");
    // The quote's previous close is 170, the summary's 179.66. The summary wins, and the quote is
    // merely a fallback, as the next test shows.
    const auto lists = KeyStats::stats(summary, quoteOf(181, 170), "USD");
    EXPECT_EQ(labelsOf(lists.main), "Opening price|Prev. close|Day high|Day low|52W high|52W low|Market cap|P/E|Div. yield");
    EXPECT_EQ(labelsOf(lists.extra), "Volume|Forward P/E|EPS|P/B|Beta");
    EXPECT_EQ(valueOf(lists.main, "Prev. close"), "$179.66");
    EXPECT_EQ(valueOf(lists.main, "Market cap"), Fmt::big(2.5e12) + " USD");
    // A negative ratio is shown as it is. The yield arrives as a fraction, so 0.0055 becomes
    // 0.55%.
    EXPECT_EQ(valueOf(lists.main, "P/E"), "-5.50");
    EXPECT_EQ(valueOf(lists.main, "Div. yield"), "0.55%");
    EXPECT_EQ(valueOf(lists.extra, "Volume"), "53.00M");
    // Prices below ten are shown with three decimals here, hence $6.430, while ten and above get
    // two.
    EXPECT_EQ(valueOf(lists.extra, "EPS"), "$6.430");

    const auto about = KeyStats::about(summary);
    ASSERT_TRUE(about);
    // The null industry is skipped together with its separator, so no empty gap is left between
    // sector and country.
    EXPECT_EQ(about->line, "Technology · USA");
    EXPECT_EQ(about->description, "Apple designs phones.");
}

// As the Finnhub client packs one: fewer fields, no profile; the quote stands
// in for a missing previous close.
TEST(KeyStatsTest, FromAFinnhubSummaryWithMissingFields) {
    Languages::setLang("en");
    const QJsonObject summary = json(R"({
      "summaryDetail": {"open": {"raw": 10}, "dividendYield": {"raw": 0}, "averageVolume": {"raw": 1200},
        "marketCap": {"raw": 5e9}},
      "defaultKeyStatistics": {"trailingEps": "n/a"}})");
    // trailingEps is a string and therefore left out. A yield of zero is a real value and stays in
    // the list as 0.00%.
    auto lists = KeyStats::stats(summary, quoteOf(10.5, 9.75, "EUR"), "EUR");
    EXPECT_EQ(labelsOf(lists.main), "Opening price|Prev. close|Market cap|Div. yield");
    EXPECT_EQ(valueOf(lists.main, "Opening price"), "€10.00");
    EXPECT_EQ(valueOf(lists.main, "Prev. close"), "€9.750");
    EXPECT_EQ(valueOf(lists.main, "Div. yield"), "0.00%");
    EXPECT_EQ(labelsOf(lists.extra), "Avg. volume");
    EXPECT_EQ(KeyStats::about(summary), std::nullopt);

    // Without a quote there is no previous close; without a currency the big
    // figure keeps its space.
    lists = KeyStats::stats(summary, std::nullopt, "");
    EXPECT_EQ(valueOf(lists.main, "Prev. close"), "<none>");
    EXPECT_EQ(valueOf(lists.main, "Market cap"), Fmt::big(5e9) + " ");
    Languages::setLang("de");
    // The yield also works under the key "yield" and as a bare number without the "raw" wrapper.
    EXPECT_EQ(valueOf(KeyStats::stats(json(R"({"summaryDetail": {"yield": 0.0123}})"), std::nullopt, "").main,
                      t("Div. yield")),
              "1,23 %");
    Languages::setLang("en");
    EXPECT_TRUE(KeyStats::stats({}, std::nullopt, "USD").main.isEmpty());
}

TEST(KeyStatsTest, FundFieldsOnlyInTheirOwnShape) {
    Languages::setLang("en");
    auto lists = KeyStats::stats(json(R"({"fundProfile": {"feesExpensesInvestment":
        {"annualReportExpenseRatio": {"raw": 0.002}}, "family": "iShares", "categoryName": "Equity"},
        "summaryDetail": {"totalAssets": {"raw": 1.5e9}}})"), std::nullopt, "USD");
    EXPECT_EQ(labelsOf(lists.main), "TER|Fund size");
    EXPECT_EQ(valueOf(lists.main, "TER"), "0.20%");
    EXPECT_EQ(labelsOf(lists.extra), "Issuer|Category");
    // The expense ratio is read only in its wrapped form: the bare 0.002 is ignored, unlike the
    // bare yield in the test above. A null family produces no row either.
    lists = KeyStats::stats(json(R"({"fundProfile": {"feesExpensesInvestment":
        {"annualReportExpenseRatio": 0.002}, "family": null}})"), std::nullopt, "USD");
    EXPECT_TRUE(lists.main.isEmpty());
    EXPECT_TRUE(lists.extra.isEmpty());

    // The description decides whether there is anything to show: if it is empty, the whole result
    // is empty.
    EXPECT_EQ(KeyStats::about(json(R"({"assetProfile": {"longBusinessSummary": ""}})")), std::nullopt);
    const auto bare = KeyStats::about(json(R"({"assetProfile": {"longBusinessSummary": "x", "sector": ""}})"));
    ASSERT_TRUE(bare);
    // An empty sector yields an empty line, while a profile without the key yields no line at all.
    EXPECT_EQ(bare->line, "");
    EXPECT_EQ(KeyStats::about(json(R"({"assetProfile": {"longBusinessSummary": "x"}})"))->line, std::nullopt);
}
