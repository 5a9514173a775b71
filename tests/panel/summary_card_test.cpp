#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "panel/core/view_state.h"
#include "panel/item_list.h"
#include "panel/menu_button.h"
#include "panel/onboarding.h"
#include "panel/summary_card.h"
#include "priced_store.h"
#include "ui/hover.h"
#include "support/shown_text.h"

namespace {
QAction* entry(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    ADD_FAILURE() << "no entry " << text.toStdString();
    return nullptr;
}

// The summary card in its frame, as the panel shows it.
template <class StoreT>
SummaryCard* showInCard(ViewState& view, StoreT& store, std::unique_ptr<Card>& frame, int height) {
    frame = std::make_unique<Card>(Card::Fill::faint);
    auto* layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(10, 10, 10, 10);
    auto* card = new SummaryCard(view, store, frame.get());
    layout->addWidget(card);
    frame->resize(352, height);
    frame->show();
    return card;
}

class SummaryCardTest : public PricedStoreTest {
protected:
    void SetUp() override {
        PricedStoreTest::SetUp();
        view = std::make_unique<ViewState>(*store);
        card = showInCard(*view, *store, frame, 110);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    void TearDown() override {
        frame.reset();
        view.reset();
        PricedStoreTest::TearDown();
    }

    std::unique_ptr<ViewState> view;
    std::unique_ptr<Card> frame;
    SummaryCard* card = nullptr;
};
}  // namespace

TEST_F(SummaryCardTest, FiguresInAMinorUnitDisplayCurrency) {
    add(held("VOD.L", 100, 240), priced(251, 201, "GBp"));
    store->setDisplayCurrency("GBp");
    EXPECT_EQ(card->valueLabel()->text(), "25,100.00 GBp");
    EXPECT_EQ(card->metricButton()->text(), "Today %");
    EXPECT_EQ(card->figureLabel()->text(), "+24.88%");
    EXPECT_FALSE(card->dividendsLabel()->isVisible());

    // The metric menu switches the rows' badges as well.
    ItemList list(*view, *store);
    view->setTab(Tab::portfolio);
    entry(card->metricMenu(), "Since purchase GBp")->trigger();
    EXPECT_EQ(view->rowMetric(), 3);
    EXPECT_EQ(card->metricButton()->text(), "Since purchase GBp");
    EXPECT_EQ(card->figureLabel()->text(), "+1,100.00 GBp");
    drain();
    EXPECT_EQ(list.model().listing(0).badge.text, "+1,100.00 GBp");
    Appearance_ light(false);
    savePanelShot(frame.get(), "summary-card-light");
}

TEST_F(SummaryCardTest, RenameWithReturnKeepsTheOldNameOnEscape) {
    store->renamePortfolio("main", "Main");
    EXPECT_EQ(card->portfolioButton()->text(), "Main");
    QTest::mouseClick(card->renameButton(), Qt::LeftButton);
    ASSERT_TRUE(view->renaming());
    EXPECT_TRUE(card->renameField()->isVisible());
    EXPECT_EQ(card->renameField()->text(), "Main");
    card->renameField()->selectAll();
    QTest::keyClicks(card->renameField(), "  Long-term savings  ");
    QTest::keyClick(card->renameField(), Qt::Key_Return);
    EXPECT_FALSE(view->renaming());
    EXPECT_EQ(store->portfolios()[0].name, "Long-term savings");
    EXPECT_EQ(card->portfolioButton()->text(), "Long-term savings");

    QTest::mouseClick(card->renameButton(), Qt::LeftButton);
    card->renameField()->selectAll();
    QTest::keyClicks(card->renameField(), "Other");
    QTest::keyClick(card->renameField(), Qt::Key_Escape);
    EXPECT_FALSE(view->renaming());
    EXPECT_EQ(store->portfolios()[0].name, "Long-term savings");
}

TEST_F(SummaryCardTest, APortfolioNameStandsAsItIsAndIsCutWithAnEllipsis) {
    store->renamePortfolio("main", "Cash & Carry savings for the grandchildren's studies");
    QAbstractButton* button = card->portfolioButton();
    const QString text = button->text();
    EXPECT_EQ(shownText(text), store->portfolios()[0].name);
    EXPECT_TRUE(QKeySequence::mnemonic(text).isEmpty());
    const QString entryText = [&] {
        for (QAction* a : card->portfolioMenu()->actions())
            if (shownText(a->text()).startsWith("Cash")) return a->text();
        return QString();
    }();
    EXPECT_EQ(shownText(entryText), store->portfolios()[0].name);
    EXPECT_TRUE(QKeySequence::mnemonic(entryText).isEmpty());

    // Beside the delete confirmation the name gets less room than it needs.
    QTest::mouseClick(card->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(view->confirmDelete());
    QApplication::processEvents();
    EXPECT_LT(button->width(), button->sizeHint().width());
    const QString shown = static_cast<MenuButton*>(button)->shown();
    EXPECT_TRUE(shown.endsWith(QString::fromUtf8("…"))) << shown.toStdString();
    EXPECT_TRUE(store->portfolios()[0].name.startsWith(shown.chopped(1)));
    EXPECT_LE(button->fontMetrics().horizontalAdvance(shown) + 12, button->width());
    savePanelShot(frame.get(), "summary-card-delete-long-name");
}

TEST_F(SummaryCardTest, ANameWithRoomToSpareIsShownWhole) {
    const auto whole = [&](const QString& name) {
        QApplication::processEvents();
        const auto* button = static_cast<MenuButton*>(card->portfolioButton());
        return button->label() == name && button->shown() == name && button->width() >= button->sizeHint().width();
    };
    store->addPortfolio("Second");
    for (const bool dark : {false, true}) {
        Appearance_ look(dark);
        store->setActivePortfolio("main");
        for (const char* name : {"Pension", "Main", "Depot", "Long-term savings", "Altersvorsorge", "Wohnung Rücklage",
                                 "Kids' fund", "Ölfonds", "Retirement IRA", "Trade Republic"}) {
            store->renamePortfolio("main", QString::fromUtf8(name));
            EXPECT_TRUE(whole(QString::fromUtf8(name))) << name << (dark ? " dark" : " light");
        }
        store->renamePortfolio("main", "Pension");
        savePanelShot(frame.get(), dark ? "summary-card-name-dark" : "summary-card-name-light");
        store->setActivePortfolio("all");
        EXPECT_TRUE(whole("All portfolios")) << (dark ? "dark" : "light");
        savePanelShot(frame.get(), dark ? "summary-card-all-dark" : "summary-card-all-light");
    }
}

TEST_F(SummaryCardTest, DeleteAsksFirstAndTheMenuSwitchesPortfolios) {
    store->renamePortfolio("main", "Main");
    store->addPortfolio("Second");
    add(held("H", 2, std::nullopt, store->activePortfolio()), priced(10, 10));
    store->setActivePortfolio("all");
    EXPECT_EQ(card->portfolioButton()->text(), "All portfolios");
    EXPECT_FALSE(card->renameButton()->isEnabled());
    EXPECT_FALSE(card->deleteButton()->isEnabled());

    entry(card->portfolioMenu(), "Second")->trigger();
    EXPECT_EQ(card->portfolioButton()->text(), "Second");
    EXPECT_TRUE(card->deleteButton()->isEnabled());

    QTest::mouseClick(card->deleteButton(), Qt::LeftButton);
    EXPECT_TRUE(view->confirmDelete());
    EXPECT_TRUE(card->warningLabel()->isVisible());
    EXPECT_TRUE(card->confirmButton()->isVisible());
    Appearance_ dark(true);
    savePanelShot(frame.get(), "summary-card-delete-dark");
    QTest::mouseClick(card->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(view->confirmDelete());
    EXPECT_EQ(store->portfolios().size(), 2);

    QTest::mouseClick(card->deleteButton(), Qt::LeftButton);
    QTest::mouseClick(card->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(store->portfolios().size(), 1);
    EXPECT_EQ(card->portfolioButton()->text(), "Main");
    EXPECT_EQ(card->valueLabel()->text(), "$0.00");
    EXPECT_EQ(card->figureLabel()->text(), QString::fromUtf8("\u2013"));

    entry(card->portfolioMenu(), QString::fromUtf8("New portfolio…"))->trigger();
    ASSERT_TRUE(view->side());
    EXPECT_TRUE(view->side()->isSettings());
}

TEST_F(SummaryCardTest, MenusRefilledOnEveryChangeHoldOnlyTheirEntries) {
    store->addPortfolio("Second");
    add(held("H", 2, 10, store->activePortfolio()), priced(10, 10));
    QMenu* const menus[] = {card->portfolioMenu(), card->metricMenu()};
    QList<qsizetype> held;
    for (QMenu* menu : menus) held << menu->findChildren<QObject*>().size();

    // Each refresh of the prices fills both menus anew.
    for (int i = 0; i < 20; ++i) store->setQuote("H", priced(10 + i, 10));
    for (qsizetype m = 0; m < 2; ++m) EXPECT_EQ(menus[m]->findChildren<QObject*>().size(), held[m]) << "menu " << m;

    // The entries still check one at a time.
    for (QMenu* menu : menus) {
        for (QAction* a : menu->actions())
            if (a->isCheckable() && !a->isChecked()) {
                a->trigger();
                break;
            }
        qsizetype checked = 0;
        for (QAction* a : menu->actions()) checked += a->isChecked();
        EXPECT_EQ(checked, 1);
    }
}

namespace {
// The card while the ECB does not answer: no rate is known but the euro's.
class SummaryCardWithoutRates : public PanelTest {
protected:
    void SetUp() override {
        env.ecb.reply("GET", "/stats/eurofxref/eurofxref-hist-90d.xml", 503,
                      "<html><body><h1>503 Service Unavailable</h1></body></html>", "text/html");
        emptyBar();
        store = makeStore();
        store->setActivePortfolio("main");
        view = std::make_unique<ViewState>(*store);
        card = showInCard(*view, *store, frame, 130);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    void TearDown() override {
        frame.reset();
        view.reset();
        store.reset();
    }
    void add(const Item& item, const Quote& quote) {
        QList<Item> items = store->items();
        items.append(item);
        store->setItems(items);
        store->setQuote(item.symbol, quote);
    }
    // A refresh and its dividend load: the fake EODHD knows none of the
    // listings, so none has dividends to give.
    void answerDividends() {
        awaitTask(store->refresh());
        ASSERT_TRUE(spinUntil([&] { return !store->loadingDividends(); }));
    }

    std::unique_ptr<Store> store;
    std::unique_ptr<ViewState> view;
    std::unique_ptr<Card> frame;
    SummaryCard* card = nullptr;
};
}  // namespace

TEST_F(SummaryCardWithoutRates, DollarsSumInDollarsAndAHoldingLeftOutIsNamed) {
    store->setDisplayCurrency("USD");
    add(held("AAPL", 4), priced(203.21, 200));
    add(held("MSFT", 3), priced(487.20, 480));
    drain();
    ASSERT_FALSE(store->rate("USD"));
    EXPECT_EQ(card->valueLabel()->text(), "$2,274.44");
    EXPECT_NE(card->figureLabel()->text(), QString::fromUtf8("\u2013"));
    // Until their dividends are answered the card says the figures lack them.
    EXPECT_TRUE(card->incompleteLabel()->isVisible());
    EXPECT_EQ(card->incompleteLabel()->text(), "Incomplete: some holdings' dividends are not loaded yet");
    answerDividends();
    EXPECT_FALSE(card->incompleteLabel()->isVisible());

    // In euros the dollar holdings cannot be counted: the card says so.
    store->setDisplayCurrency("EUR");
    add(held("SAP.DE", 1.5), priced(182.60, 180, "EUR"));
    answerDividends();
    drain();
    ASSERT_FALSE(store->rate("USD"));
    EXPECT_EQ(card->valueLabel()->text(), QString::fromUtf8("€273.90"));
    EXPECT_TRUE(card->incompleteLabel()->isVisible());
    EXPECT_EQ(card->incompleteLabel()->text(), "Incomplete: no exchange rate for USD");
    for (const bool dark : {false, true}) {
        Appearance_ look(dark);
        savePanelShot(frame.get(), dark ? "summary-card-incomplete-dark" : "summary-card-incomplete-light");
    }

    // Nothing left to count: no figure rather than €0.00.
    store->setHidden({"SAP.DE"});
    EXPECT_EQ(card->valueLabel()->text(), QString::fromUtf8("\u2013"));
    EXPECT_EQ(card->figureLabel()->text(), QString::fromUtf8("\u2013"));
    EXPECT_TRUE(card->incompleteLabel()->isVisible());

    Languages::setLang("de");
    QApplication::processEvents();
    EXPECT_NE(card->incompleteLabel()->text(), "Incomplete: no exchange rate for USD");
    EXPECT_TRUE(card->incompleteLabel()->text().contains("USD"));
    savePanelShot(frame.get(), "summary-card-incomplete-de");
    Languages::setLang("en");
}
