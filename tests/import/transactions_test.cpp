/*
 * Feeds small hand-written tables of strings to the Tx functions and checks the positions that
 * come out. Tx::columns maps header names to cell indexes, and Tx::replay then reads each row
 * through that map, so the cells of a row must follow the header's order. The replay books rows by
 * date, not by their place in the list, and its result gives the positions by identifier, the
 * order in which identifiers were first booked, the number of rows accepted and the identifiers
 * with refused rows. Other tests call the steps before a replay directly: recognising trades and
 * bookings, reading dates and settling the order of day and month.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "import/csv_table.h"
#include "import/transactions.h"

namespace {
// type;isin;shares;price;fee;date;currency;name
Tx::Columns basic() {
    // The order here fixes the cell positions for each row passed to run(). A row may stop early,
    // as most do without fee or date, but an inner cell left out needs an empty string to keep the
    // later ones in place.
    auto c = Tx::columns({"type", "isin", "shares", "price", "fee", "date", "currency", "name"});
    EXPECT_TRUE(c);
    return *c;
}

// With tr set, the rows are read by Trade Republic's number rules, which changes how a comma in a
// quantity is taken.
Tx::Replay run(const QList<QStringList>& rows, bool tr = false) {
    return Tx::replay(rows, basic(), tr, "EUR");
}
}  // namespace

TEST(Transactions, RecognisesTheRequiredColumns) {
    EXPECT_FALSE(Tx::columns({"isin", "anzahl"}));
    const auto c = Tx::columns({"typ", "symbol", "isin", "anzahl", "kurs"});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->idColumn, 1);  // leftmost of symbol and isin
    EXPECT_EQ(c->priceColumn, 4);
    EXPECT_FALSE(c->dateColumn);
}

TEST(Transactions, TradeRowsAreFoundByWord) {
    EXPECT_FALSE(Tx::hasTrades({{"Dividende", "X", "1"}, {"Einzahlung", "X", "1"}}, 0));
    EXPECT_TRUE(Tx::hasTrades({{"Dividende", "X", "1"}, {"Kauf", "X", "1"}}, 0));
    EXPECT_TRUE(Tx::hasTrades({{QString::fromUtf8("Sparplanausführung"), "X", "1"}}, 0));
    EXPECT_FALSE(Tx::hasTrades({}, 0));
    // The two headers differ only in counterparty_iban, so that column decides the answer.
    EXPECT_TRUE(Tx::isTradeRepublic({"transaction_id", "asset_class", "counterparty_iban", "isin"}));
    EXPECT_FALSE(Tx::isTradeRepublic({"transaction_id", "asset_class", "isin"}));
}

TEST(Transactions, BookingsAreTransactionsInstrumentTypesAreNot) {
    const struct {
        const char* type;
        bool booking;
    } cases[] = {
        {"Dividende", true}, {"Einzahlung", true},   {"Zinsen", true},  {"Deposit", true},
        {"Withdrawal", true}, {"Interest", true},    {"Tax", true},     {"Kauf", true},
        {"Stock", false},    {"ETF", false},         {"Aktie", false},  {"Fonds", false},
        {"Anleihe", false},  {"Action", false},      {"Crypto", false}, {"", false},
    };
    // The first row's type cell holds "X", which is no booking, so the result rests on the second
    // row and shows that rows after the first are looked at too.
    for (const auto& c : cases)
        EXPECT_EQ(Tx::hasBookings({{"X", "1"}, {QString::fromUtf8(c.type), "X", "1"}}, 0), c.booking) << c.type;
}

TEST(Transactions, CostBasisWithFeesPartialAndFullSells) {
    // Buy fees are part of the cost: 3 * (10 * 100 + 1) = 3003.
    auto r = run({{"Kauf", "A", "10", "100", "1"}, {"Kauf", "A", "10", "100", "1"}, {"Kauf", "A", "10", "100", "1"}});
    EXPECT_DOUBLE_EQ(r.holds["A"].shares, 30);
    EXPECT_DOUBLE_EQ(r.holds["A"].cost, 3003);

    // A sale takes out shares at average cost, whatever its own price and fee. The buy costs 1001,
    // or 100.1 a share; selling 4 removes 400.4 and leaves 600.6 for 6 shares, still 100.1 each.
    r = run({{"Kauf", "A", "10", "100", "1"}, {"Verkauf", "A", "4", "120", "9"}});
    EXPECT_DOUBLE_EQ(r.holds["A"].shares, 6);
    EXPECT_NEAR(r.holds["A"].cost / r.holds["A"].shares, 100.1, 1e-9);

    // Selling more than is held empties the position instead of making it negative, and no cost
    // stays behind.
    r = run({{"Buy", "A", "10", "100"}, {"Sell", "A", "15", "100"}});
    EXPECT_EQ(r.holds["A"].shares, 0);
    EXPECT_EQ(r.holds["A"].cost, 0);

    // Some files give sold quantities with a minus sign, so only the size counts. The position
    // drops to 0, and the next buy starts from a fresh cost of 5 * 50 = 250.
    r = run({{"Buy", "A", "10", "100"}, {"Sell", "A", "-10", "100"}, {"Buy", "A", "5", "50"}});
    EXPECT_DOUBLE_EQ(r.holds["A"].shares, 5);
    EXPECT_DOUBLE_EQ(r.holds["A"].cost, 250);
}

TEST(Transactions, ClassifiesTypesSellWordsFirst) {
    // "Verkauf" contains "kauf", so sell words have to be tried before buy words. The sale of S
    // has nothing to sell, yet it still counts as accepted and puts S in the order; only the
    // dividend is left out.
    const auto r = run({{"Verkauf", "S", "1", "1"},
                        {"Kauf", "B", "1", "1"},
                        {"Sparplan", "P", "1", "1"},
                        {"Savings plan execution", "V", "1", "1"},
                        {"Dividende", "D", "1", "1"}});
    EXPECT_EQ(r.order, (QStringList{"S", "B", "P", "V"}));
    EXPECT_EQ(r.accepted, 4);

    // Sales in French, Spanish and Italian take shares away.
    for (const char* sale : {"Vente", "Venta", "Vendita", "Abgang"}) {
        // The result tells the failures apart: a sale read as a buy would give 14 shares, and an
        // unknown word would leave 10.
        const auto sold = run({{"Achat", "A", "10", "1"}, {sale, "A", "4", "1"}});
        EXPECT_DOUBLE_EQ(sold.holds["A"].shares, 6) << sale;
    }
}

TEST(Transactions, PriceFallsBackToAmountOverQuantity) {
    const auto c = Tx::columns({"type", "isin", "shares", "price", "amount"});
    // The price cell is empty, so the price comes from the amount. "-1.500,00" is read with a
    // decimal comma and without its sign, giving 1500 / 10 = 150.
    const auto r = Tx::replay({{"Kauf", "A", "10", "", "-1.500,00"}}, *c, false, "EUR");
    EXPECT_DOUBLE_EQ(r.holds["A"].cost, 1500);
    EXPECT_DOUBLE_EQ(r.holds["A"].lastPrice, 150);
}

TEST(Transactions, TradeRepublicReadsOnlyDecimalPoints) {
    // "10,5" is not taken as 10.5 or 105 here; the row is dropped and A gets no position.
    const auto r = run({{"BUY", "A", "10,5", "1"}, {"BUY", "B", "10.5", "2"}}, true);
    EXPECT_FALSE(r.holds.contains("A"));
    EXPECT_DOUBLE_EQ(r.holds["B"].shares, 10.5);
}

TEST(Transactions, RowsSkippedWithoutIdOrQuantity) {
    // One row each for an empty identifier, a zero quantity and a quantity that is not a number.
    const auto r = run({{"Kauf", "", "1", "1"}, {"Kauf", "A", "0", "1"}, {"Kauf", "A", "x", "1"}});
    EXPECT_TRUE(r.order.isEmpty());
    EXPECT_EQ(r.accepted, 0);
}

TEST(Transactions, RowsBeyondTheBoundsOfAPositionAreRefused) {
    // Only the first and third rows pass. The sale of 1e308 is refused, not cut down to the shares
    // held, so A keeps its 1e14. For C, price plus fee is 2e308, which overflows a double; for D
    // each factor is moderate, but the product is 1e16.
    const auto r = run({{"Kauf", "A", "1e14", "1"},
                        {"Kauf", "A", "1e15", "1"},
                        {"Kauf", "B", "1e-3", "1000"},
                        {"Verkauf", "A", "1e308", "1"},
                        {"Kauf", "C", "1", "1e308", "1e308"},
                        {"Kauf", "D", "1e12", "1e4"}});
    // A had two rows refused but is listed once, and its accepted buy still stands.
    EXPECT_EQ(r.refused, (QStringList{"A", "C", "D"}));
    EXPECT_EQ(r.accepted, 2);
    EXPECT_EQ(r.holds["A"].shares, 1e14);
    EXPECT_EQ(r.holds["A"].cost, 1e14);
    EXPECT_EQ(r.holds["B"].cost, 1);
    EXPECT_FALSE(r.holds.contains("C"));
    EXPECT_FALSE(r.holds.contains("D"));
}

TEST(Transactions, DatesAreReadInEachForm) {
    using enum Tx::SlashDates;
    // A slashed date is read only once its order is known, and "12/31/2023" under dayFirst gives
    // no date instead of swapping the parts. Two-digit years are turned down as well.
    const struct {
        const char* text;
        Tx::SlashDates slashes;
        const char* iso;  // empty: no date
    } cases[] = {
        {"31.12.2023", undecided, "2023-12-31T00:00:00"},
        {"5.1.2023", undecided, "2023-01-05T00:00:00"},
        {"02.01.2024 14:30", undecided, "2024-01-02T14:30:00"},
        {"2023-12-31", undecided, "2023-12-31T00:00:00"},
        {"2023-12-31T10:00:00", undecided, "2023-12-31T10:00:00"},
        {"2023-12-31 10:00:05", undecided, "2023-12-31T10:00:05"},
        {"31-12-2023", undecided, "2023-12-31T00:00:00"},
        {"05-01-2024 09:15", undecided, "2024-01-05T09:15:00"},
        {"20231231", undecided, "2023-12-31T00:00:00"},
        {"20231231;143000", undecided, "2023-12-31T14:30:00"},
        {"20231231, 14:30:15", undecided, "2023-12-31T14:30:15"},
        {"05/01/2024", dayFirst, "2024-01-05T00:00:00"},
        {"05/01/2024 16:45:00", dayFirst, "2024-01-05T16:45:00"},
        {"05/01/2024", monthFirst, "2024-05-01T00:00:00"},
        {"12/31/2023 8:05", monthFirst, "2023-12-31T08:05:00"},
        {"05/01/2024", undecided, ""},
        {"12/31/2023", dayFirst, ""},
        {"20231331", undecided, ""},
        {"2023123", undecided, ""},
        {"31.12.23", undecided, ""},
        {"yesterday", undecided, ""},
        {"", undecided, ""},
        {"32.01.2023", undecided, ""},
        // A zone moves the time to UTC, across midnight too.
        {"2024-03-01T23:30:00+02:00", undecided, "2024-03-01T21:30:00"},
        {"2024-03-01T00:30:00+02:00", undecided, "2024-02-29T22:30:00"},
        {"2024-03-01T22:00:00-05:00", undecided, "2024-03-02T03:00:00"},
        {"2024-03-01T10:00:00.250+0530", undecided, "2024-03-01T04:30:00"},
        {"2024-03-01T10:00:00Z", undecided, "2024-03-01T10:00:00"},
        {"2024-03-01 10:00+01", undecided, "2024-03-01T09:00:00"},
        {"05/01/2024 16:45:00+01:00", dayFirst, "2024-01-05T15:45:00"},
    };
    for (const auto& c : cases) {
        // The format prints neither zone nor milliseconds, so the fraction in the ".250+0530" case
        // is accepted but its value is not compared.
        const auto d = Tx::readDate(c.text, c.slashes);
        if (*c.iso)
            EXPECT_EQ(d ? d->toString("yyyy-MM-ddTHH:mm:ss") : QString(), c.iso) << c.text;
        else
            EXPECT_FALSE(d) << c.text;
    }
}

TEST(Transactions, SlashOrderIsDecidedByTheWholeFile) {
    using enum Tx::SlashDates;
    // A number above 12 can only be a day, so one such date settles the order for all rows. With
    // no such date, or with two that contradict each other, it stays undecided; dates without
    // slashes have no say.
    const struct {
        QStringList dates;
        Tx::SlashDates expected;
    } cases[] = {
        {{"01/02/2024", "13/02/2024"}, dayFirst},
        {{"01/02/2024", "02/13/2024 10:00"}, monthFirst},
        {{"01/02/2024", "03/04/2024"}, undecided},
        {{"13/02/2024", "02/13/2024"}, undecided},
        {{"2024-02-13", "13.02.2024"}, undecided},
    };
    for (const auto& c : cases) {
        QList<QStringList> rows;
        for (const QString& date : c.dates) rows.append({"Kauf", date});
        EXPECT_EQ(Tx::slashOrder(rows, 1), c.expected) << c.dates.join(", ").toStdString();
    }
}

// Broker files often list the newest row first: a sale above its buy must
// not be lost, whatever form the dates take.
TEST(Transactions, NewestFirstFilesAreReplayedInDateOrderInEveryForm) {
    const struct {
        const char* newer;
        const char* older;
        double shares;  // 10 bought, 4 sold
    } cases[] = {
        {"03.01.2024", "02.01.2024", 6},
        {"2024-01-03", "2024-01-02 09:00", 6},
        {"03-01-2024", "02-01-2024", 6},
        {"20240103", "20240102", 6},
        {"20240102;150000", "20240102;093000", 6},
        {"15/01/2024", "02/01/2024", 6},   // day first: 15 Jan after 2 Jan
        {"02/01/2024", "01/20/2024", 6},   // month first: 1 Feb after 20 Jan
        {"02/01/2024", "01/02/2024", 10},  // undecided: the file's order stands
    };
    for (const auto& c : cases) {
        // In date order the result is 10 - 4 = 6. In file order the sale would meet an empty
        // position and the buy would then leave 10. The empty string holds the fee's place before
        // the date.
        const auto r = run({{"Verkauf", "A", "4", "100", "", c.newer}, {"Kauf", "A", "10", "100", "", c.older}});
        EXPECT_DOUBLE_EQ(r.holds["A"].shares, c.shares) << c.newer << " / " << c.older;
    }
}

TEST(Transactions, RowsAreReplayedInDateOrder) {
    // A sell listed before its buy in the file must not be lost.
    const auto r = run({{"Verkauf", "A", "4", "100", "", "03.01.2024"},
                        {"Kauf", "A", "10", "100", "", "2024-01-02"},
                        {"Kauf", "B", "1", "1", "", "5.1.2023"},
                        {"Kauf", "C", "1", "1", "", "31.12.2023"}});
    EXPECT_DOUBLE_EQ(r.holds["A"].shares, 6);
    // Dates in different forms are sorted on one timeline: January 2023, December 2023, then
    // January 2024.
    EXPECT_EQ(r.order, (QStringList{"B", "C", "A"}));

    // A sale dated before its buy sells nothing: the later buy stands alone.
    const auto early = run({{"Kauf", "E", "10", "100", "1", "2024-03-01"},
                            {"Verkauf", "E", "4", "100", "", "2024-02-01"}});
    EXPECT_DOUBLE_EQ(early.holds["E"].shares, 10);
    EXPECT_DOUBLE_EQ(early.holds["E"].cost, 1001);
}

TEST(Transactions, UndatedRowsKeepTheirPlacesAndEqualDatesTheirOrder) {
    // Rows 2 and 5 have no readable date and stay in the second and last places. The dated rows 1,
    // 3 and 4 sort to 3, 4, 1 and fill the remaining places, which gives 3, 2, 4, 1, 5. Rows 3 and
    // 4 share a date, so the sort must be stable.
    const QList<QStringList> rows{{"1", "2024-02-01"}, {"2", "?"}, {"3", "2024-01-01"}, {"4", "2024-01-01"}, {"5"}};
    const auto ordered = Tx::inDateOrder(rows, 1);
    QStringList ids;
    for (const auto& row : ordered) ids.append(row[0]);
    EXPECT_EQ(ids, (QStringList{"3", "2", "4", "1", "5"}));
}

TEST(Transactions, CurrencyAndLongNames) {
    const auto c = Tx::columns({"type", "isin", "shares", "price", "currency", "description", "asset_class"});
    // The long name is the text between the identifier and the comma. The second row changes
    // nothing already learnt: "EURO" does not replace USD, "AB" is not added as a name, and the
    // missing asset class does not clear the crypto flag.
    const auto r = Tx::replay({{"Buy", "XY0123456789", "1", "1", "USD",
                                "Buy trade XY0123456789 Example Holdings AG, quantity: 10", "CRYPTO"},
                               {"Buy", "XY0123456789", "1", "1", "EURO", "XY0123456789 AB, x"},
                               {"Buy", "Z", "1", "1", "US$", ""}},
                              *c, false, "EUR");
    const auto& h = r.holds["XY0123456789"];
    EXPECT_EQ(h.currency, "USD");
    EXPECT_EQ(h.longNames, QStringList{"Example Holdings AG"});
    EXPECT_TRUE(h.crypto);
    EXPECT_EQ(r.holds["Z"].currency, "US$");
}

TEST(Transactions, IdentifiersDifferingInCaseAreSeparate) {
    // Folding case would merge the two into one position and give a size of 1.
    const auto r = run({{"Buy", "abc", "1", "1"}, {"Buy", "ABC", "1", "1"}});
    EXPECT_EQ(r.order.size(), 2);
}
