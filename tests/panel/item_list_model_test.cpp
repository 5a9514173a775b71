/*
 * Checks the list model behind the item rows by changing a small priced store and comparing the
 * model's rows, badge figures, signals and stored order. Signal spies tell one changed row, a
 * moved row and a full reset apart, which matters because a view keeps its place on the first two
 * and starts over on a reset. A store change reaches an existing model in a later event turn, so
 * the tests call drain() before looking at it. Calls on the model itself, such as moveRows,
 * setPortfolio and drop, are checked at once.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "panel/core/item_list_model.h"
#include "priced_store.h"

using namespace Qt::StringLiterals;

namespace {
QStringList symbols(const ItemListModel& model) {
    QStringList out;
    for (const Item& i : model.shown()) out << i.symbol;
    return out;
}

// Gives the position in the full item list, not among the favorites, and -1 for an unknown symbol,
// so the result may index items() only when the symbol is known to be there.
qsizetype indexOfSymbol(const Store& store, const QString& symbol) {
    const QList<Item> items = store.items();
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i].symbol == symbol) return i;
    return -1;
}

QStringList stored(const Store& store) {
    QStringList out;
    for (const Item& i : store.favorites()) out << i.symbol;
    return out;
}

// Collects what the model tester finds wrong while it lives.
class TesterFindings {
public:
    TesterFindings() {
        found().clear();
        // Everything above debug and info level is collected and not passed on, so such messages
        // are not printed while this object lives. The former handler is kept for the destructor
        // to put back.
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type != QtDebugMsg && type != QtInfoMsg) found() << text;
        });
    }
    ~TesterFindings() { qInstallMessageHandler(previous_); }
    // A Qt message handler is a plain function pointer, so the lambda cannot capture the object
    // and needs static storage. The constructor empties the list because it outlives each
    // instance.
    static QStringList& found() {
        static QStringList list;
        return list;
    }

private:
    QtMessageHandler previous_;
};

class ItemListModelTest : public PricedStoreTest {
protected:
    void SetUp() override {
        PricedStoreTest::SetUp();
        // Price and reference are both 10, so the rows start at +0.00% and a different figure
        // comes from a test's own quote.
        for (const char* s : {"A", "B", "C", "D"}) add(fav(s), priced(10, 10));
    }
};
}  // namespace

TEST_F(ItemListModelTest, AQuoteTellsOnlyItsOwnRow) {
    ItemListModel model(*store);
    ASSERT_EQ(model.rowCount(), 4);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    store->setQuote("C", priced(11, 10));
    store->setQuote("C", priced(12, 10));  // gathered into one pass
    drain();
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 2);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 2);
    // (12 - 10) / 10 is 20%: the later of the two gathered quotes is the one shown.
    EXPECT_EQ(model.listing(2).badge.text, "+20.00%");
    EXPECT_EQ(reset.size(), 0);

    // An unchanged quote changes nothing.
    store->setQuote("C", priced(12, 10));
    drain();
    EXPECT_EQ(changed.size(), 1);

    // A new entry rebuilds the list; pinned entries come first.
    store->togglePin(store->items()[3]);
    drain();
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(symbols(model), (QStringList{"D", "A", "B", "C"}));
}

TEST_F(ItemListModelTest, HoldingsOfTheActivePortfolioAndTheSharedMetric) {
    add(held("H1", 2, 5), priced(10, 8));
    // H2 lies in another portfolio, so it stays out of the rows until "all" is active.
    add(held("H2", 1, std::nullopt, "other"), priced(3, 3));
    ItemListModel model(*store);
    model.setPortfolio(true);
    EXPECT_EQ(symbols(model), (QStringList{"H1"}));
    store->setActivePortfolio("all");
    drain();
    EXPECT_EQ(symbols(model), (QStringList{"H1", "H2"}));

    model.setMetric(3);
    // Two shares bought at 5 and now worth 10 give 2 * (10 - 5) = $10.00.
    EXPECT_EQ(model.listing(0).badge.text, "+$10.00");
    EXPECT_EQ(model.listing(0).badge.label, "Since purchase");
}

TEST_F(ItemListModelTest, ADraggedOrderHoldsUntilTheDrop) {
    ItemListModel model(*store);
    model.freeze();
    // Something else reorders and removes while the row is under the pointer.
    store->togglePin(store->items()[3]);
    // Pinning D leaves items() in its order, so index 0 is still A.
    store->remove(store->items()[0]);
    store->setQuote("B", priced(20, 10));
    drain();
    // The frozen rows keep even the removed A, while figures still come through: B shows (20 - 10)
    // / 10 = +100.00%.
    EXPECT_EQ(symbols(model), (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(model.listing(1).badge.text, "+100.00%");

    // Drop B before D: the vanished A does not come back.
    model.drop("B", 3);
    EXPECT_FALSE(model.frozen());
    QStringList stored;
    for (const Item& i : store->items()) stored << i.symbol;
    EXPECT_FALSE(stored.contains("A"));
    EXPECT_EQ(symbols(model), (QStringList{"D", "C", "B"}));
}

TEST_F(ItemListModelTest, StaysAWellFormedModelAcrossRefreshesMovesAndTabs) {
    ItemListModel model(*store);
    // Declared before the tester so that it also catches what the tester reports while being
    // built, and is destroyed after it. Warning mode turns a finding into a message instead of
    // ending the program.
    TesterFindings findings;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);

    store->setQuote(u"B"_s, priced(12, 10));  // one row changes
    drain();
    store->togglePin(store->items()[2]);  // the order changes: a reset
    drain();
    ASSERT_EQ(symbols(model), (QStringList{u"C"_s, u"A"_s, u"B"_s, u"D"_s}));
    // C, A, B, D becomes C, D, A, B. Destinations name the row to insert before, so the next move
    // uses 4, one past the last row, for the end.
    EXPECT_TRUE(model.moveRows({}, 3, 1, {}, 1));  // D up into the middle
    EXPECT_TRUE(model.moveRows({}, 0, 1, {}, 4));  // the first row to the end
    add(fav(u"E"_s), std::nullopt);                // a row without a quote yet
    store->remove(store->items()[0]);
    drain();
    model.setPortfolio(true);  // no holdings: empty
    EXPECT_EQ(model.rowCount(), 0);
    model.setPortfolio(false);
    model.freeze();
    store->setQuote(u"A"_s, priced(8, 10));
    drain();
    model.drop(u"A"_s, 0);
    EXPECT_TRUE(findings.found().isEmpty()) << findings.found().join(u'\n').toStdString();
}

TEST_F(ItemListModelTest, MoveRowsStoresTheOrderAndRefusesMovesThatChangeNothing) {
    ItemListModel model(*store);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // A down to before D: insert-before indices, as a drag counts them.
    ASSERT_TRUE(model.moveRows({}, 0, 1, {}, 3));
    ASSERT_EQ(moved.size(), 1);
    // Arguments 1 and 4 of rowsMoved are the first source row and the destination. The destination
    // is counted before A is taken out, so 3 puts A in row 2.
    EXPECT_EQ(moved[0][1].toInt(), 0);
    EXPECT_EQ(moved[0][4].toInt(), 3);
    EXPECT_EQ(symbols(model), (QStringList{u"B"_s, u"C"_s, u"A"_s, u"D"_s}));
    EXPECT_EQ(stored(*store), (QStringList{u"B"_s, u"C"_s, u"A"_s, u"D"_s}));
    EXPECT_EQ(model.listing(2).symbol, u"A"_s);
    drain();
    // The model has already made the move itself, so the store write that follows must not lead to
    // a reset.
    EXPECT_EQ(reset.size(), 0);

    // With four rows, destinations 1 and 2 leave row 1 where it is, sources -1 and 4 and
    // destination 5 are out of range, and the last entry asks for two rows at once.
    const struct {
        int source, count, destination;
    } refused[] = {{1, 1, 1}, {1, 1, 2}, {-1, 1, 0}, {4, 1, 0}, {0, 1, 5}, {0, 2, 3}};
    for (const auto& c : refused)
        EXPECT_FALSE(model.moveRows({}, c.source, c.count, {}, c.destination)) << c.source << " " << c.destination;
    EXPECT_EQ(moved.size(), 1);
    EXPECT_EQ(stored(*store), (QStringList{u"B"_s, u"C"_s, u"A"_s, u"D"_s}));

    // Below the pinned block unpins: the Store's rule stands and the rows follow it.
    store->togglePin(store->items()[3]);
    drain();
    ASSERT_EQ(symbols(model), (QStringList{u"D"_s, u"B"_s, u"C"_s, u"A"_s}));
    ASSERT_TRUE(model.moveRows({}, 0, 1, {}, 4));
    drain();
    EXPECT_EQ(symbols(model), stored(*store));
    EXPECT_FALSE(store->items()[indexOfSymbol(*store, u"D"_s)].pinned);
}

TEST_F(ItemListModelTest, EachRowCarriesItsListingAndASpokenName) {
    add(fav(u"NOPE"_s, u"Unlisted"_s), std::nullopt);
    awaitTask(store->refresh());
    ItemListModel model(*store);
    model.sync();
    ASSERT_EQ(model.rowCount(), 5);
    const QModelIndex first = model.index(0);
    EXPECT_EQ(first.data(ItemListModel::ListingRole).value<Row::Listing>(), model.listing(0));
    EXPECT_EQ(first.data(Qt::DisplayRole).toString(), u"A"_s);
    // Name and symbol once when they are the same, then the price and the change.
    EXPECT_EQ(first.data(Qt::AccessibleTextRole).toString(), u"A, $10.00, +0.00%"_s);
    ASSERT_EQ(model.listing(4).right, Row::Right::noQuote);
    // Name and symbol differ here, so both are spoken, and "No quote" stands in for price and
    // change.
    EXPECT_EQ(model.index(4).data(Qt::AccessibleTextRole).toString(), u"Unlisted, NOPE, No quote"_s);
}
