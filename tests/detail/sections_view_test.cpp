// The sections below the chart on the real Store against fake services.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

#include "detail/core/detail_caches.h"
#include "detail/about_section.h"
#include "detail/alerts_section.h"
#include "detail/core/position_form.h"
#include "detail/detail_view.h"
#include "detail/performance_section.h"
#include "detail/position_card.h"
#include "detail/position_editor.h"
#include "detail/price_chart.h"
#include "detail/statistics_section.h"
#include "detail_world.h"
#include "platform/clock.h"
#include "support/await.h"
#include "support/fake_notifications.h"
#include "text/fmt.h"
#include "ui/controls.h"
#include "ui/tones.h"

namespace {
QString valueOf(const StatGrid* grid, const QString& label) {
    for (const Stat& s : grid->stats())
        if (s.label == label) return s.value;
    return QStringLiteral("<none>");
}

// Real key events make the field report an edit by the user, which QLineEdit does not do for
// setText. The editor treats typed fields differently from untouched ones, so this matters. An
// empty text just clears the field.
void typeInto(QLineEdit* field, const QString& text) {
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    if (!text.isEmpty()) QTest::keyClicks(field, text);
}

// Daily closes at noon UTC from `first` up to the clock's Friday, rising by
// one a day.
QList<PricePoint> closesFrom(QDate first, double start = 100) {
    // The size before the append is the day's index, so the first close is start. The series ends
    // on a fixed date, which ties it to the test clock.
    QList<PricePoint> out;
    for (QDate d = first; d <= QDate(2024, 3, 1); d = d.addDays(1))
        out.append(PricePoint{out.size(), QDateTime(d, QTime(12, 0), QTimeZone::utc()), start + out.size()});
    return out;
}
}  // namespace

class SectionsTest : public DetailWorld {
protected:
    // The tests that enter an amount in dollars for a euro listing need this rate to convert it.
    void SetUp() override {
        makeStore();
        awaitTask(store->ensureRate(QStringLiteral("USD"), false));
    }
    // The view has to be shown, because isVisible() is false for the children of a hidden window.
    // The tall size leaves room for the sections. The view refers to the store, so the returned
    // pointer must not outlive the fixture.
    std::unique_ptr<DetailView> open(const QString& symbol, const QString& name, bool startEditing = false) {
        auto view = std::make_unique<DetailView>(*store, DetailRef{symbol, name}, startEditing, false, [] {});
        view->resize(461, 1600);
        view->show();
        return view;
    }
    // Waits until the loader has finished its extra requests. It returns false on a timeout, so
    // callers wrap it in ASSERT_TRUE.
    static bool settled(DetailView& view) {
        return spinUntil([&] { return view.loader().state().extrasDone; });
    }
    // The view hands its sections out as a more general type. These casts are not checked at run
    // time, so they have to change together with the classes that the view creates.
    static PositionCard* card(DetailView& v) { return static_cast<PositionCard*>(v.positionSection()); }
    static AlertsSection* alerts(DetailView& v) { return static_cast<AlertsSection*>(v.alertsSection()); }
    static PerformanceSection* performance(DetailView& v) {
        return static_cast<PerformanceSection*>(v.performanceSection());
    }
    static StatisticsSection* statistics(DetailView& v) { return static_cast<StatisticsSection*>(v.statisticsSection()); }
    static AboutSection* about(DetailView& v) { return static_cast<AboutSection*>(v.aboutSection()); }

    // Opens the editor by the card's link.
    static PositionEditor* edit(DetailView& v) {
        // The link is hidden while the editor is open, so this is meant for a closed editor. The
        // returned pointer stays usable after the editor closes, and several tests reopen it and
        // go on using the same one.
        QTest::mouseClick(card(v)->link(), Qt::LeftButton);
        EXPECT_TRUE(card(v)->form().editing());
        return card(v)->editor();
    }
    // Waits for the attempt to end, not for success: a refused save also leaves saving() false.
    // Callers check editing() or the stored position afterwards. The short drain lets queued
    // updates of the widgets run.
    static void save(DetailView& v) {
        QTest::mouseClick(card(v)->editor()->saveButton(), Qt::LeftButton);
        spinUntil([&] { return !card(v)->form().saving(); }, 5000);
        drain(20);
    }
    // Looks the entry up instead of using value(), which would return a default position for a
    // portfolio that has none. The result is a copy, since the item is local.
    std::optional<Position> stored(const QString& symbol, const QString& portfolio = QStringLiteral("main")) const {
        const Item item = store->item(DetailRef{symbol, symbol});
        const auto it = item.positions.constFind(portfolio);
        if (it == item.positions.cend()) return std::nullopt;
        return *it;
    }
    // Fills both caches with the current monotonic time, so that the entries count as fresh and
    // the page can use them instead of asking a service. It has to run before the page is opened.
    void cache(const QString& symbol, QList<PricePoint> longHistory, QJsonObject summary = {}) {
        DetailCaches::of(*store).longHistory.insert(symbol, {Clock::monotonicMs(), std::move(longHistory)});
        DetailCaches::of(*store).summary.insert(symbol, {Clock::monotonicMs(), std::move(summary)});
    }
};

// ---- position card and editor -------------------------------------------------------

TEST_F(SectionsTest, EnteringAHoldingShowsItsFiguresAndCountsInTheTotal) {
    store->setDisplayCurrency("USD");
    store->setQuote("AAPL", quoteOf(12.34, 12.00));
    // The service is given the same prices as the store, so a request made by the open page cannot
    // change the expected figures halfway through.
    realtime("AAPL.US", 12.34, 12.00);
    // The dividend facts the store loads once the listing is held.
    answer("/api/div/AAPL.US", 200, R"([{"date":"2023-11-10","value":0.24},{"date":"2024-02-09","value":0.24}])");
    auto view = open("AAPL", "Apple");
    PositionCard* c = card(*view);
    EXPECT_EQ(c->title(), "My position");
    EXPECT_EQ(c->link()->text(), "Add");
    EXPECT_TRUE(c->hint()->isVisible());
    EXPECT_FALSE(c->grid()->isVisible());
    EXPECT_FALSE(c->editor()->isVisible());

    PositionEditor* e = edit(*view);
    EXPECT_TRUE(e->isVisible());
    EXPECT_FALSE(c->link()->isVisible());
    EXPECT_FALSE(c->hint()->isVisible());
    // One portfolio leaves nothing to choose, and without a stored entry there is nothing to
    // delete, so both controls stay hidden.
    EXPECT_FALSE(e->portfolioRow()->isVisible());
    EXPECT_FALSE(e->deleteButton()->isVisible());
    EXPECT_EQ(e->sharesField()->placeholderText(), "10.5");
    EXPECT_EQ(e->buyField()->placeholderText(), "12.34");
    EXPECT_EQ(e->buyLabel()->text(), "Avg. buy price (USD, optional)");
    typeInto(e->sharesField(), "10");
    typeInto(e->buyField(), "10");
    save(*view);

    EXPECT_FALSE(c->form().editing());
    // The value is 10 * 12.34 = 123.40 against a cost of 100. The card and the store's total both
    // have to reflect the save without the page being reopened.
    EXPECT_EQ(stored("AAPL"), (Position{10, 10.0}));
    EXPECT_EQ(store->item(DetailRef{"AAPL", ""}).name, "Apple");
    EXPECT_EQ(c->link()->text(), "Edit");
    EXPECT_TRUE(c->grid()->isVisible());
    EXPECT_EQ(valueOf(c->grid(), "Market value"), "$123.40");
    EXPECT_EQ(valueOf(c->grid(), "Cost basis"), "$100.00");
    EXPECT_EQ(valueOf(c->grid(), "Portfolio share"), "100.00%");
    EXPECT_TRUE(c->gainRow()->isVisible());
    EXPECT_EQ(c->gainValue()->text(), "+$23.40  +23.40%");
    EXPECT_EQ(c->gainValue()->tone(), Tone::Kind::up);
    EXPECT_DOUBLE_EQ(store->depotValue(), 123.4);

    // The dividend rows arrive later, from a request that follows the save. The two payments of
    // 0.24 make 0.48 a share, and ten shares give 4.80.
    ASSERT_TRUE(spinUntil([&] { return valueOf(c->grid(), "Dividends p.a.") != "<none>"; }, 10000));
    EXPECT_EQ(valueOf(c->grid(), "Dividends p.a."), "$4.800");
    EXPECT_NE(valueOf(c->grid(), "Ex-dividend"), "–");
}

TEST_F(SectionsTest, SeveralPortfoliosAndAMissingRate) {
    store->setDisplayCurrency("EUR");
    store->addPortfolio("Retirement account with a long name");
    // The new portfolio is active as soon as it is added, so its identifier can be read here. The
    // card then shows its two shares and not the three in "main".
    const QString second = store->activePortfolio();
    // No reference rate for the franc: the figures stay in francs.
    store->setQuote("NESN.SW", quoteOf(100, 98, "CHF"));
    store->update(Item{"NESN.SW", "Nestlé", false, false, {{"main", Position{3, 90.0}}, {second, Position{2, std::nullopt}}}});
    auto view = open("NESN.SW", "Nestlé");
    PositionCard* c = card(*view);
    EXPECT_EQ(c->title(), "My position · Retirement account with a long name");
    EXPECT_EQ(valueOf(c->grid(), "Shares"), "2");
    EXPECT_EQ(valueOf(c->grid(), "Market value"), Fmt::price(200, "CHF", false));
    EXPECT_EQ(valueOf(c->grid(), "Portfolio share"), "–");
    // The active portfolio's position has no buy price, so there is no gain to show, although the
    // other portfolio has one.
    EXPECT_FALSE(c->gainRow()->isVisible());

    PositionEditor* e = edit(*view);
    EXPECT_TRUE(e->portfolioRow()->isVisible());
    EXPECT_EQ(e->portfolioPicker()->currentData().toString(), second);
    EXPECT_EQ(e->sharesField()->text(), "2");
    EXPECT_EQ(e->buyField()->text(), "");
    EXPECT_TRUE(e->deleteButton()->isVisible());
    // Another portfolio refills the fields.
    e->portfolioPicker()->setCurrentIndex(0);
    // QComboBox emits activated for a choice by the user, not for setCurrentIndex. The test emits
    // it by hand, otherwise the form would never hear of the switch.
    Q_EMIT e->portfolioPicker()->activated(0);
    EXPECT_EQ(card(*view)->form().portfolio(), "main");
    EXPECT_EQ(e->sharesField()->text(), "3");
    EXPECT_EQ(e->buyField()->text(), "90.00");
    QTest::mouseClick(e->deleteButton(), Qt::LeftButton);
    // Deleting removes the entry of the portfolio chosen in the editor and leaves the other one
    // alone. It also closes the editor.
    EXPECT_EQ(stored("NESN.SW", "main"), std::nullopt);
    EXPECT_EQ(stored("NESN.SW", second), (Position{2, std::nullopt}));
    EXPECT_FALSE(c->form().editing());

    store->setActivePortfolio("all");
    EXPECT_EQ(c->title(), "My position · All portfolios");

    // Another language while the page is open: the editor's texts follow.
    QTemporaryDir texts;
    // The two files are matched by line: the first line of the German file translates the first
    // line of the English one, so both need the same order and number of lines.
    for (const auto& [file, lines] : {std::pair{"/en.txt", "Save\nAmount\n"}, {"/de.txt", "Speichern\nBetrag\n"}}) {
        QFile f(texts.path() + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines);
    }
    // The folder is shared by the whole process. It is remembered here and put back at the end, so
    // that later tests do not read from the temporary directory once it is gone.
    const QString folder = Languages::folder();
    Languages::setFolder(texts.path());
    // The editor is opened before the switch, so the test covers texts that are already on screen
    // and not those built afterwards.
    e = edit(*view);
    store->setLanguage("de");
    QCoreApplication::processEvents();  // the widgets hear of it from the event loop
    EXPECT_EQ(e->saveButton()->text(), "Speichern");
    EXPECT_EQ(e->modeSwitch()->segment(1)->text(), "Betrag");
    store->setLanguage("en");
    Languages::setFolder(folder);
}

TEST_F(SectionsTest, SaveWithoutChangeKeepsThePositionInEveryLanguage) {
    store->setQuote("AAPL", quoteOf(181.42, 179.66));
    // The third as an amount leaves it: digits beyond what the fields show.
    const Position positions[] = {{10.12345, 45.5},
                                  {1234, std::nullopt},
                                  {4.1963308789108495, 200.11767999999998},
                                  {0.12345, 0.001},
                                  {12.5, -3.0}};
    for (const char* lang : {"en", "de", "fr", "ar", "ja"}) {
        store->setLanguage(lang);
        for (const Position& p : positions) {
            store->update(Item{"AAPL", "Apple", true, false, {{"main", p}}});
            auto view = open("AAPL", "Apple");
            PositionEditor* e = edit(*view);
            // Limits both fields to ASCII digits, the two decimal signs and the minus, whatever
            // digits the language normally uses.
            for (QLineEdit* f : {e->sharesField(), e->buyField()})
                for (QChar ch : f->text())
                    EXPECT_TRUE(ch == u'.' || ch == u',' || ch == u'-' || (ch >= u'0' && ch <= u'9'))
                        << lang << " " << f->text().toStdString();
            save(*view);
            EXPECT_FALSE(card(*view)->form().editing()) << lang;
            // The comparison is for equality, not nearness, so a single lost digit in any language
            // fails it.
            EXPECT_EQ(stored("AAPL"), p) << lang << " " << p.shares;
        }
    }
    store->setLanguage("en");
}

TEST_F(SectionsTest, SharesModeRemovesOnlyForAnEmptyFieldOrZero) {
    store->setQuote("AAPL", quoteOf(181.42, 179.66));
    struct Case {
        QString text;
        bool removes;
        bool error;
    };
    // Text that is not a number and a negative count are errors, and so is a number followed by a
    // word. An empty or blank field and a zero, also one written with a comma, mean removal.
    const Case cases[] = {{"abc", false, true}, {"-3", false, true}, {"12 shares", false, true},
                          {"", true, false},    {"  ", true, false}, {"0", true, false},
                          {"0,0", true, false}};
    for (const Case& k : cases) {
        // The position is stored anew for every case because the removing ones delete it.
        store->update(Item{"AAPL", "Apple", false, false, {{"main", Position{10, 100.0}}}});
        auto view = open("AAPL", "Apple");
        PositionEditor* e = edit(*view);
        typeInto(e->sharesField(), k.text);
        save(*view);
        // The editor stays open exactly when there is an error, so one flag gives the expected
        // state of both the form and the error label.
        EXPECT_EQ(card(*view)->form().editing(), k.error) << k.text.toStdString();
        EXPECT_EQ(e->errorLabel()->isVisible(), k.error) << k.text.toStdString();
        if (k.error) {
            EXPECT_EQ(e->errorLabel()->text(), "Enter a number of shares, or 0 to remove the position.");
            EXPECT_EQ(stored("AAPL"), (Position{10, 100.0}));
            // Cancel closes without storing anything.
            QTest::mouseClick(e->cancelButton(), Qt::LeftButton);
            EXPECT_FALSE(card(*view)->form().editing());
        } else {
            EXPECT_EQ(stored("AAPL"), std::nullopt);
            // Neither a favorite nor held: it leaves the list.
            EXPECT_FALSE(store->items().contains(store->item(DetailRef{"AAPL", "Apple"})));
        }
    }
}

TEST_F(SectionsTest, AfterAnAmountTheEditorShowsPlainDigitsAndAChangedFieldCounts) {
    store->setQuote("SAP.DE", quoteOf(50, 49, "EUR"));
    store->update(Item{"SAP.DE", "SAP", false, false, {{"main", Position{4.1963308789108495, 200.11767999999998}}}});
    auto view = open("SAP.DE", "SAP");
    PositionEditor* e = edit(*view);
    // The fields show rounded figures. If saving the new share count also took the untouched
    // "200.12", the stored buy price would change without the user having entered it.
    EXPECT_EQ(e->sharesField()->text(), "4.196");
    EXPECT_EQ(e->buyField()->text(), "200.12");
    // Only the field typed into takes its text; the other keeps every digit.
    typeInto(e->sharesField(), "5");
    save(*view);
    EXPECT_EQ(stored("SAP.DE"), (Position{5, 200.11767999999998}));
    // The editor is filled again from what was just saved, so this round changes the price alone
    // and the five shares have to survive.
    e = edit(*view);
    typeInto(e->buyField(), "200.1");
    save(*view);
    EXPECT_EQ(stored("SAP.DE"), (Position{5, 200.1}));
}

TEST_F(SectionsTest, ABuyPriceTypoKeepsTheEditorOpen) {
    store->setQuote("AAPL", quoteOf(181.42, 179.66));
    const struct {
        const char* text;
        std::optional<double> stored;  // the buy price stored, when it saves
        // "12,5x" starts like a number but is refused as a whole. An empty or blank field clears
        // the price, whereas "0" stores a price of zero, which is a different state.
        bool error;
    } cases[] = {{"12,5x", {}, true}, {"abc", {}, true}, {"", {}, false},
                 {"  ", {}, false},   {"0", 0.0, false}, {"12,5", 12.5, false}};
    for (const auto& k : cases) {
        store->update(Item{"AAPL", "Apple", false, false, {{"main", Position{10, 100.0}}}});
        auto view = open("AAPL", "Apple");
        PositionEditor* e = edit(*view);
        typeInto(e->buyField(), k.text);
        save(*view);
        EXPECT_EQ(card(*view)->form().editing(), k.error) << k.text;
        EXPECT_EQ(e->errorLabel()->isVisible(), k.error) << k.text;
        if (k.error) {
            EXPECT_EQ(e->errorLabel()->text(), "Enter the average buy price as a number, or leave it empty.");
            // A mistake in the price blocks the whole save, so the share count and the old price
            // both stay as they were.
            EXPECT_EQ(stored("AAPL"), (Position{10, 100.0})) << k.text;
        } else {
            EXPECT_EQ(stored("AAPL"), (Position{10, k.stored})) << k.text;
        }
    }
}

TEST_F(SectionsTest, AmountModeDividesByThePrice) {
    store->setQuote("SAP.DE", quoteOf(50, 49, "EUR"));
    auto view = open("SAP.DE", "SAP");
    PositionEditor* e = edit(*view);
    // Segment 1 is the amount mode. It swaps the fields and shows the note with the price that the
    // amount will be divided by.
    QTest::mouseClick(e->modeSwitch()->segment(1), Qt::LeftButton);
    EXPECT_TRUE(card(*view)->form().byAmount());
    EXPECT_TRUE(e->amountField()->isVisible());
    EXPECT_FALSE(e->sharesField()->isVisible());
    EXPECT_EQ(e->priceNote()->text(), "Shares are calculated from the current price (€50.00)");
    const int usd = e->currencyPicker()->findText("USD");
    e->currencyPicker()->setCurrentIndex(usd);
    // As with the portfolio picker, the signal is emitted by hand. The label of the invested sum
    // then follows the chosen currency.
    Q_EMIT e->currencyPicker()->activated(usd);
    EXPECT_EQ(e->investedLabel()->text(), "Invested (optional, for gain/loss) · USD");

    // An empty amount: nothing happens, the editor stays.
    save(*view);
    // Unlike an empty share count, which removes a position, an empty amount is no instruction at
    // all: no error, no change and an open editor.
    EXPECT_TRUE(card(*view)->form().editing());
    EXPECT_FALSE(e->errorLabel()->isVisible());
    EXPECT_EQ(stored("SAP.DE"), std::nullopt);

    typeInto(e->amountField(), "1000");
    typeInto(e->investedField(), "800");
    // Return in a field starts the save just like the button. The save finishes later, so the test
    // waits for the editor to close.
    QTest::keyClick(e->investedField(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return !card(*view)->form().editing(); }, 5000));
    const auto p = stored("SAP.DE");
    ASSERT_TRUE(p);
    // 1000 dollars are about 925.93 euros, and at 50 euros that makes about 18.52 shares. The
    // invested 800 dollars are about 740.74 euros, or 40 euros for each of those shares.
    EXPECT_NEAR(p->shares, 1000 / 1.08 / 50, 1e-9);
    EXPECT_NEAR(*p->buyPrice, 40, 1e-9);
}

TEST_F(SectionsTest, AmountModeWithoutAPriceCannotBeSaved) {
    // There is a quote here, but its price is zero, so dividing by it would give an infinite
    // number of shares.
    store->setQuote("ZERO", quoteOf(0, 0, "EUR"));
    store->update(Item{"ZERO", "Zero", true, false, {{"main", Position{5, 1.0}}}});
    auto view = open("ZERO", "Zero");
    PositionEditor* e = edit(*view);
    QTest::mouseClick(e->modeSwitch()->segment(1), Qt::LeftButton);
    typeInto(e->amountField(), "1000");
    save(*view);
    EXPECT_TRUE(card(*view)->form().editing());
    EXPECT_TRUE(e->errorLabel()->isVisible());
    EXPECT_EQ(e->errorLabel()->text(), "There is no price to divide by.");
    // The refusal leaves the five shares that were already stored untouched.
    EXPECT_EQ(stored("ZERO"), (Position{5, 1.0}));
}

TEST_F(SectionsTest, WithoutAnyQuoteSaveDoesNothing) {
    auto view = open("NOQUOTE", "Nothing");
    // The page's own load is allowed to finish first, so the save cannot profit from a quote that
    // is still on its way.
    ASSERT_TRUE(settled(*view));
    PositionEditor* e = edit(*view);
    typeInto(e->sharesField(), "5");
    save(*view);
    // Entering shares needs no price for the arithmetic, yet the save still stops when the listing
    // has no quote at all.
    EXPECT_TRUE(card(*view)->form().editing());
    EXPECT_EQ(stored("NOQUOTE"), std::nullopt);
}

TEST_F(SectionsTest, ASaveWithoutAnyQuoteSaysWhyUntilASaveLandsOrTheEditorCloses) {
    enum class Then { saveAgain, cancel, none };
    // The spent limit last: it holds later requests back.
    const struct {
        // Each answer is set up just before its page opens, not all at once, because the order of
        // the cases matters. The last member says how the editor is left afterwards.
        const char* symbol;
        std::function<void()> serve;
        const char* why;
        Then then;
    } cases[] = {
        {"DROP", [&] { dropped("/api/real-time/DROP.US"); }, "The price service did not answer.", Then::saveAgain},
        {"GONE", [&] { answer("/api/real-time/GONE.US", 404, "{}"); }, "Not available from this data source.",
         Then::cancel},
        {"SPENT", [&] { answer("/api/real-time/SPENT.US", 429, "{}"); },
         "Daily request limit of your data plan reached.", Then::none},
    };
    for (const auto& k : cases) {
        k.serve();
        auto view = open(k.symbol, k.symbol);
        PositionEditor* e = edit(*view);
        typeInto(e->sharesField(), "5");
        // The save helper is not used here: the test waits for the error label itself, which
        // appears once the request for the quote has failed.
        QTest::mouseClick(e->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return e->errorLabel()->isVisible(); }, 5000)) << k.symbol;
        EXPECT_EQ(e->errorLabel()->text(), k.why);
        EXPECT_TRUE(card(*view)->form().editing()) << k.symbol;
        EXPECT_EQ(stored(k.symbol), std::nullopt) << k.symbol;

        if (k.then == Then::saveAgain) {
            // The service answers now, and the typed 5 is still in the field, so pressing save
            // again is enough. The position has no buy price, because none was entered.
            realtime(std::string(k.symbol) + ".US", 20, 19);
            QTest::mouseClick(e->saveButton(), Qt::LeftButton);
            ASSERT_TRUE(spinUntil([&] { return !card(*view)->form().editing(); }, 5000)) << k.symbol;
            EXPECT_EQ(stored(k.symbol), (Position{5, std::nullopt}));
        } else if (k.then == Then::cancel) {
            QTest::mouseClick(e->cancelButton(), Qt::LeftButton);
            EXPECT_FALSE(card(*view)->form().editing()) << k.symbol;
        }
        // Both ways out clear the error, so reopening the editor does not show an old sentence.
        // The spent limit is left out because its later requests are held back.
        if (k.then != Then::none) {
            EXPECT_EQ(card(*view)->form().error(), std::nullopt) << k.symbol;
            edit(*view);
            EXPECT_FALSE(e->errorLabel()->isVisible()) << k.symbol;
        }
    }
}

TEST_F(SectionsTest, ASaveWaitingForItsQuoteStoresNothingOnceCancelled) {
    // The answer is delayed by 600 ms, so the save is still waiting for its quote when the cancel
    // click arrives.
    answer("/api/real-time/SLOW.US", 200, R"({"code":"SLOW.US","timestamp":1709564400,"close":20,"previousClose":19})",
           600);
    auto view = open("SLOW", "Slow");
    PositionEditor* e = edit(*view);
    typeInto(e->sharesField(), "5");
    QTest::mouseClick(e->saveButton(), Qt::LeftButton);
    QTest::mouseClick(e->cancelButton(), Qt::LeftButton);
    // Waiting until the quote has really arrived matters: before that moment nothing could have
    // been stored anyway. The drain then gives a save that wrongly carried on enough time to show
    // itself.
    ASSERT_TRUE(spinUntil([&] { return store->quotes().contains("SLOW"); }));
    drain(800);
    EXPECT_EQ(stored("SLOW"), std::nullopt);
    EXPECT_FALSE(card(*view)->form().saving());
}

TEST_F(SectionsTest, ReturnSavesEscapeClosesTheEditorFirst) {
    store->setQuote("AAPL", quoteOf(181.42, 179.66));
    // The callback counts through a reference. The counter is declared before the view, so it
    // still exists while the view is being destroyed.
    int closed = 0;
    DetailView view(*store, DetailRef{"AAPL", "Apple"}, false, false, [&] { ++closed; });
    view.resize(461, 1600);
    view.show();
    PositionEditor* e = edit(view);
    QTest::keyClick(e->sharesField(), Qt::Key_Escape);
    EXPECT_FALSE(card(view)->form().editing());
    // A close of the page could be queued and not happen at once, so the event loop runs briefly
    // before the counter is checked.
    drain(20);
    EXPECT_EQ(closed, 0);
    // Also with the focus on the page itself; then Escape closes the page.
    edit(view);
    // The key now goes to the page and not to a field, and the open editor still takes precedence.
    // With the editor closed, the next Escape reaches the page.
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(card(view)->form().editing());
    drain(20);
    EXPECT_EQ(closed, 0);
    QTest::keyClick(&view, Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return closed == 1; }, 2000));

    // The callback merely counts, so the view still exists after its page was closed and can be
    // used for the check of Return.
    e = edit(view);
    typeInto(e->sharesField(), "7");
    QTest::keyClick(e->sharesField(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return !card(view)->form().editing(); }, 5000));
    EXPECT_EQ(stored("AAPL"), (Position{7, std::nullopt}));
}

TEST_F(SectionsTest, OpenedForEditingTheCardIsOutlinedForAMoment) {
    store->setQuote("AAPL", quoteOf(181.42, 179.66));
    store->update(Item{"AAPL", "Apple", true, false, {{"main", Position{3, 150.0}}}});
    auto view = open("AAPL", "Apple", true);
    // The shorter window makes the page taller than its viewport. Without that there would be no
    // distance to scroll and the glide could not be seen.
    view->resize(461, 500);
    PositionCard* c = card(*view);
    EXPECT_TRUE(c->form().editing());
    EXPECT_EQ(c->editor()->sharesField()->text(), "3");
    // The editor is open at once, but outline and scrolling start from zero and run later, so the
    // next steps wait for each stage in turn.
    EXPECT_EQ(c->outline(), 0);
    EXPECT_EQ(view->scrollArea()->verticalScrollBar()->value(), 0);
    ASSERT_TRUE(spinUntil([&] { return c->outline() == 1; }, 3000));
    // The page glides until the card stands at the top.
    const int top = c->mapTo(view->scrollArea()->widget(), QPoint(0, 0)).y();
    ASSERT_TRUE(spinUntil([&] { return view->scrollArea()->verticalScrollBar()->value() == top; }, 3000));
    ASSERT_TRUE(spinUntil([&] { return c->outline() == 0; }, 5000));
}

// ---- price alerts -------------------------------------------------------------------

TEST_F(SectionsTest, AlertsAddedListedDrawnAndRemoved) {
    realtime("AAPL.US", 101.5, 100);
    intraday("AAPL.US", {100.5, 101, 100.8, 101.5}, 100);
    auto view = open("AAPL", "Apple");
    ASSERT_TRUE(settled(*view));
    // The chart has a loading flag of its own, so finished extras do not mean that it is ready.
    // The alert lines checked later are read from it.
    ASSERT_TRUE(spinUntil([&] { return !view->loader().state().loadingChart; }));
    AlertsSection* a = alerts(*view);
    EXPECT_TRUE(a->rows().isEmpty());
    EXPECT_EQ(a->footer()->text(), "You'll get a notification once when the alert triggers.");
    EXPECT_EQ(a->valueField()->placeholderText(), "101.50");
    EXPECT_FALSE(a->addButton()->isEnabled());

    QTest::keyClicks(a->valueField(), "101");
    EXPECT_TRUE(a->addButton()->isEnabled());
    QTest::mouseClick(a->addButton(), Qt::LeftButton);
    // The picker's indices are 0 for above, 1 for below and 2 for a daily move. The first alert
    // used the preset kind.
    a->kindPicker()->setCurrentIndex(1);
    QTest::keyClicks(a->valueField(), "100,5");
    QTest::keyClick(a->valueField(), Qt::Key_Return);
    // Adding clears the value but keeps the kind, so several alerts of one kind can be entered in
    // a row.
    EXPECT_EQ(a->valueField()->text(), "");
    EXPECT_EQ(a->kind(), PriceAlert::Kind::below);
    a->kindPicker()->setCurrentIndex(2);
    EXPECT_EQ(a->valueField()->placeholderText(), "5");
    QTest::keyClicks(a->valueField(), "abc");
    EXPECT_FALSE(a->addButton()->isEnabled());
    // Return must not get around the disabled button: nothing is added, and the text stays so it
    // can be corrected.
    QTest::keyClick(a->valueField(), Qt::Key_Return);
    EXPECT_EQ(a->valueField()->text(), "abc");
    // The field still holds "abc", so it has to be replaced. Plain key clicks would append the 5
    // to it.
    typeInto(a->valueField(), "5");
    QTest::mouseClick(a->addButton(), Qt::LeftButton);

    // The store keeps the alerts in the order in which they were added, and the rows below follow
    // the same order.
    const QList<PriceAlert> list = store->alerts("AAPL");
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].kind, PriceAlert::Kind::above);
    EXPECT_EQ(list[0].value, 101);
    EXPECT_EQ(list[0].name, "Apple");
    EXPECT_EQ(list[1].value, 100.5);
    EXPECT_EQ(list[2].kind, PriceAlert::Kind::move);
    ASSERT_EQ(a->rows().size(), 3);
    EXPECT_EQ(a->rows()[0]->text()->text(), "Price above $101.00");
    EXPECT_EQ(a->rows()[1]->text()->text(), "Price below $100.50");
    EXPECT_EQ(a->rows()[2]->text()->text(), "Daily move ±% 5.00");
    EXPECT_EQ(a->rows()[0]->bell()->icon(), "bell-fill");
    EXPECT_EQ(a->rows()[0]->triggered(), nullptr);
    EXPECT_EQ(a->rows()[0]->deleteButton()->accessibleName(), "Delete alert");
    // Above and below alerts are lines on the chart; a move has no level.
    EXPECT_EQ(view->chart()->alertLines(), (QList<double>{101, 100.5}));

    // Removal reaches the store first and the widgets a little later, so the store is waited for
    // and the event loop then runs before rows and chart lines are counted.
    QTest::mouseClick(a->rows()[0]->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return store->alerts("AAPL").size() == 2; }, 2000));
    drain(20);
    EXPECT_EQ(a->rows().size(), 2);
    EXPECT_EQ(view->chart()->alertLines(), QList<double>{100.5});
}

TEST_F(SectionsTest, AnAlertSetHereFiresAsANotification) {
    FakeNotifications server;
    // The notification server needs a bus of its own. Where it cannot start, the test is skipped
    // and not counted as failed.
    if (!server.ready()) GTEST_SKIP() << "no dbus-daemon";
    // The price starts below the alert at 100, so setting the alert does not trigger it. The later
    // price of 100.25 then crosses the level during a refresh.
    realtime("AAPL.US", 99.5, 100);
    auto view = open("AAPL", "Apple");
    ASSERT_TRUE(settled(*view));
    AlertsSection* a = alerts(*view);
    QTest::keyClicks(a->valueField(), "100");
    QTest::keyClick(a->valueField(), Qt::Key_Return);
    ASSERT_EQ(store->alerts("AAPL").size(), 1);

    realtime("AAPL.US", 100.25, 100);
    awaitTask(store->refresh());
    ASSERT_TRUE(server.waitFor(1));
    EXPECT_EQ(server.received()[0].summary, "Apple: $100.25");
    EXPECT_EQ(server.received()[0].body, "Price rose above $100.00");
    // The section reacts to the store after the notification was sent, so the test waits for a row
    // that carries the "triggered" label. For an active alert that pointer is null.
    ASSERT_TRUE(spinUntil([&] { return a->rows().size() == 1 && a->rows()[0]->triggered(); }, 2000));
    EXPECT_EQ(a->rows()[0]->bell()->icon(), "bell-slash");
    EXPECT_TRUE(a->rows()[0]->text()->font().strikeOut());
    EXPECT_EQ(a->rows()[0]->triggered()->text(), "triggered");
    // A triggered alert no longer watches a level, so its line leaves the chart while its row
    // stays in the list.
    EXPECT_TRUE(view->chart()->alertLines().isEmpty());
    // "triggered" follows the struck-through text; the trash keeps the far end.
    AlertRow* row = a->rows()[0];
    // Geometry is valid only after the layout has run. The checks then ask that the text is not
    // squeezed, that the label stands close behind it, and that a clear gap remains before the
    // delete button.
    drain(20);
    EXPECT_GE(row->text()->width(), row->text()->sizeHint().width());
    EXPECT_LE(row->triggered()->geometry().left() - row->text()->geometry().right(), 12);
    EXPECT_GT(row->deleteButton()->geometry().left() - row->triggered()->geometry().right(), 40);
}

// ---- performance, statistics, description ---------------------------------------------

TEST_F(SectionsTest, PerformanceOfATwoYearHistory) {
    store->setQuote("AAPL", quoteOf(200, 199));
    // Two years of closes cover the short periods but not three or five years. The quote of 200
    // lies far below the last closes, so the month and the year to date come out negative.
    cache("AAPL", closesFrom(QDate(2022, 3, 1)));
    auto view = open("AAPL", "Apple");
    ASSERT_TRUE(settled(*view));
    PerformanceSection* p = performance(*view);
    ASSERT_EQ(p->tiles().size(), 4);
    EXPECT_FALSE(p->spinner()->isVisible());
    QStringList figures;
    for (auto* t : p->tiles()) figures.append(t->label() + " " + t->figure());
    // One close a day rising by one (100 + day index): each period starts
    // from the last close before its start.
    const double last = 200;
    const auto pct = [&](double base) { return Fmt::percent((last / base - 1) * 100); };
    // 4 February 2024 is 705 days after the first close, so the base is 805 and the change about
    // -75.16%. For the year to date the base is the close of 31 December, 770, which gives about
    // -74.03%.
    EXPECT_EQ(figures[0], "1 month " + pct(100 + QDate(2022, 3, 1).daysTo(QDate(2024, 2, 4))));
    EXPECT_EQ(figures[1], "YTD " + pct(100 + QDate(2022, 3, 1).daysTo(QDate(2023, 12, 31))));
    EXPECT_EQ(figures[3], "5 years –");
    EXPECT_EQ(p->tiles()[3]->tone(), Tone::Kind::secondary);
    EXPECT_EQ(p->tiles()[0]->tone(), Tone::Kind::down);

    // Unfolding changes the set of tiles, so tiles() is asked again after each click instead of
    // keeping an earlier list.
    QTest::mouseClick(p->moreLink(), Qt::LeftButton);
    EXPECT_EQ(p->moreLink()->text(), "Less");
    ASSERT_EQ(p->tiles().size(), 8);
    EXPECT_EQ(p->tiles()[5]->label(), "3 years");
    EXPECT_EQ(p->tiles()[5]->figure(), "–");
    EXPECT_EQ(p->tiles()[7]->figure(), "–");
    QTest::mouseClick(p->moreLink(), Qt::LeftButton);
    EXPECT_EQ(p->tiles().size(), 4);
    EXPECT_EQ(p->moreLink()->text(), "More");
}

TEST_F(SectionsTest, PerformanceWithoutHistory) {
    // The long history fails with a provider error for one listing and comes
    // back empty for another.
    answer("/api/eod/EMPTY.US", 200, "[]");
    // Both listings end without a history, and the page has to leave the loading state either way:
    // no tiles, no spinner, but a message.
    answer("/api/eod/LOCKED.US", 403, "Forbidden");
    for (const char* symbol : {"EMPTY", "LOCKED"}) {
        auto view = open(symbol, symbol);
        PerformanceSection* p = performance(*view);
        ASSERT_TRUE(settled(*view));
        EXPECT_TRUE(p->tiles().isEmpty());
        EXPECT_TRUE(p->message()->isVisible()) << symbol;
        EXPECT_FALSE(p->spinner()->isVisible());
        const auto& error = view->loader().state().longError;
        // The loader's own error text is preferred, and the general sentence is used when it
        // recorded none.
        EXPECT_EQ(p->message()->text(), error ? error->message() : QStringLiteral("No data available.")) << symbol;
    }
}

TEST_F(SectionsTest, KeyStatisticsWithMoreAndTheDescriptionCutToEightLines) {
    store->setQuote("AAPL", quoteOf(181, 179.66));
    QString longText;
    // The sentences contain no quotation marks or backslashes, so the text can be pasted into the
    // JSON literal below without escaping.
    for (int i = 1; i <= 20; ++i) longText += QStringLiteral("Line %1 of a long business description that goes on. ").arg(i);
    cache("AAPL", closesFrom(QDate(2024, 1, 1)),
          QJsonDocument::fromJson(QStringLiteral(R"({"summaryDetail": {"open": {"raw": 180.5}, "volume": {"raw": 5e7},
              "marketCap": {"raw": 2.5e12}}, "assetProfile": {"longBusinessSummary": "%1", "sector": "Technology",
              "industry": "Consumer Electronics", "country": "USA"}})").arg(longText).toUtf8()).object());
    auto view = open("AAPL", "Apple");
    ASSERT_TRUE(settled(*view));
    StatisticsSection* s = statistics(*view);
    // Volume is not among the three because it belongs to the further figures, which appear after
    // a click on the link.
    EXPECT_EQ(s->grid()->stats().size(), 3);  // open, previous close from the quote, market cap
    EXPECT_EQ(valueOf(s->grid(), "Prev. close"), "$179.66");
    EXPECT_TRUE(s->moreLink()->isVisible());
    QTest::mouseClick(s->moreLink(), Qt::LeftButton);
    EXPECT_EQ(valueOf(s->grid(), "Volume"), "50.00M");
    EXPECT_EQ(s->moreLink()->text(), "Less");

    AboutSection* a = about(*view);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->line()->text(), "Technology · Consumer Electronics · USA");
    const QString shown = a->description()->text();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
    EXPECT_LT(shown.size(), longText.size());
    // Eight line spacings plus four pixels of tolerance. The measure comes from the label's own
    // font, so it holds for whatever font the test machine uses.
    EXPECT_LE(a->description()->height(), a->description()->fontMetrics().lineSpacing() * 8 + 4);
    // Shortening affects the label alone. The section keeps the complete text, down to its
    // trailing space.
    EXPECT_EQ(a->fullDescription(), longText);
}

// The page's own load through the EODHD client: its numbers arrive wrapped,
// a field the provider lacks is left out.
TEST_F(SectionsTest, KeyStatisticsFromTheEodhdSummary) {
    answer("/api/real-time/MSFT.US", 200,
           R"({"code":"MSFT.US","timestamp":1709564400,"open":410.5,"high":415.25,"low":409,"close":414,)"
           R"("volume":21000000,"previousClose":411.65})");
    // The yearly high is not part of the fundamentals answer. It comes from these closes, whose
    // largest is 420.
    daily("MSFT.US", {400, 420, 390, 414});
    answer("/api/fundamentals/MSFT.US", 200,
           R"({"General":{"Name":"Microsoft Corporation","Description":"Software and cloud.","Sector":"Technology",)"
           R"("Industry":null,"CountryName":"USA"},"Highlights":{"MarketCapitalization":3.1e12,"PERatio":36.4,)"
           R"("DividendYield":0.0072,"EarningsShare":11.06},"Valuation":{"ForwardPE":33.2}})");
    auto view = open("MSFT", "Microsoft");
    ASSERT_TRUE(settled(*view));
    StatisticsSection* s = statistics(*view);
    EXPECT_EQ(valueOf(s->grid(), "Opening price"), "$410.50");
    EXPECT_EQ(valueOf(s->grid(), "Prev. close"), "$411.65");
    EXPECT_EQ(valueOf(s->grid(), "52W high"), "$420.00");
    EXPECT_EQ(valueOf(s->grid(), "Market cap"), Fmt::big(3.1e12) + " USD");
    EXPECT_EQ(valueOf(s->grid(), "P/E"), "36.40");
    EXPECT_EQ(valueOf(s->grid(), "Div. yield"), "0.72%");
    // A stock has no expense ratio, and the row is left out instead of being shown with a dash.
    EXPECT_EQ(valueOf(s->grid(), "TER"), "<none>");
    QTest::mouseClick(s->moreLink(), Qt::LeftButton);
    EXPECT_EQ(valueOf(s->grid(), "Forward P/E"), "33.20");
    EXPECT_EQ(valueOf(s->grid(), "EPS"), "$11.06");
    EXPECT_EQ(about(*view)->line()->text(), "Technology · USA");
    EXPECT_EQ(about(*view)->description()->text(), "Software and cloud.");
}

TEST_F(SectionsTest, KeyStatisticsWithoutDataAndNoAboutCard) {
    store->setQuote("ZZZ", quoteOf(1, 1));
    // The quote is stored and both caches are filled, the history with an empty list, so the
    // volume is the only figure that the summary adds.
    cache("ZZZ", {}, QJsonObject{{"summaryDetail", QJsonObject{{"volume", QJsonObject{{"raw", 1200}}}}}});
    auto view = open("ZZZ", "Only volume");
    ASSERT_TRUE(settled(*view));
    StatisticsSection* s = statistics(*view);
    // The previous close comes from the quote; volume waits behind More.
    EXPECT_EQ(s->grid()->stats().size(), 1);
    EXPECT_TRUE(s->moreLink()->isVisible());
    EXPECT_FALSE(about(*view)->isVisible());

    auto empty = open("NOTHING", "Nothing");
    ASSERT_TRUE(settled(*empty));
    // With neither a quote nor a summary there is no row and nothing to unfold, so the message
    // takes the place of the grid.
    EXPECT_FALSE(statistics(*empty)->grid()->isVisible());
    EXPECT_FALSE(statistics(*empty)->moreLink()->isVisible());
    EXPECT_TRUE(statistics(*empty)->message()->isVisible());
    EXPECT_EQ(statistics(*empty)->message()->text(), "No data available.");
}
