#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>

#include "fake_host.h"
#include "import/portfolio_import.h"
#include "platform/user_file.h"
#include "sources/google_error.h"
#include "sources/symbol_info.h"
#include "support/await.h"
#include "support/temp_prefs.h"

namespace {
const QString kNote = QString::fromUtf8("Added without price – enter it manually:");

class ImportTest : public ::testing::Test {
protected:
    TempPrefs prefs;
    FakeHost host;
    PortfolioImport import{host};

    void SetUp() override { SymbolInfo::reload(); }

    QString csv(const char* text) { return awaitTask(import.importCSV(QByteArray(text), "Depot 2024.csv")); }
    std::optional<Position> position(const QString& symbol, const QString& pid = "main") {
        const Item* item = host.item(symbol);
        if (!item || !item->positions.contains(pid)) return std::nullopt;
        return item->positions.value(pid);
    }
    void hit(const QString& query, const QString& symbol, const QString& type = "EQUITY",
             const QString& name = "Example AG", const QString& exchange = "XETRA") {
        host.searchTable[query].append(SearchResult{symbol, name, type, exchange});
    }
};
}  // namespace

TEST_F(ImportTest, MissingNoteNamesAtMostEight) {
    EXPECT_EQ(PortfolioImport::missingNote({}), "");
    EXPECT_EQ(PortfolioImport::missingNote({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}),
              "\n" + kNote + " A, B, C, D, E, F, G, H");
}

TEST_F(ImportTest, PortfolioIdByNameActiveOrFirst) {
    host.portfolioList.append(Portfolio{"P2", "Depot"});
    QList<Portfolio> added;
    EXPECT_EQ(import.portfolioID(QString("depot"), added), "P2");
    const QString fresh = import.portfolioID(QString("New one"), added);
    EXPECT_EQ(fresh.size(), 36);
    EXPECT_EQ(fresh, fresh.toUpper());
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0].name, "New one");
    EXPECT_EQ(host.portfolioList.size(), 2);  // created only when the import is put in place
    EXPECT_EQ(import.portfolioID(QString("NEW ONE"), added), fresh);
    EXPECT_EQ(import.portfolioID(std::nullopt, added), "main");
    host.active = "all";
    EXPECT_EQ(import.portfolioID(QString(), added), "main");
    host.portfolioList.clear();
    EXPECT_EQ(import.portfolioID(std::nullopt, added), "main");
}

TEST_F(ImportTest, FilesAreImportedOneAfterAnotherIntoOneReport) {
    QTemporaryDir dir;
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    host.quoteTable["AAPL"] = FakeHost::at(190, "USD", "Apple");
    const QString first = write("a.txt", "Symbol,Shares\nAAPL,2\n");
    const QString backup = write("Backup.JSON", "{}");
    const QString missing = dir.filePath("gone.csv");
    const QString report = awaitTask(import.importFiles({first, missing, backup}));
    EXPECT_EQ(report, "Imported positions: 1\ngone.csv was not found.\nImported.");
    EXPECT_EQ(host.reports, QStringList{report});

    host.backupAccepted = false;
    EXPECT_EQ(awaitTask(import.importFiles({backup})), "This file is not a Vendane backup.");
    EXPECT_EQ(awaitTask(import.importFiles({})), "");
    EXPECT_EQ(host.reports.last(), "");
}

TEST_F(ImportTest, UnreadableFilesChangeNothing) {
    EXPECT_EQ(csv(""), "Could not read this file.");
    EXPECT_EQ(csv("\n  \n"), "Could not read this file.");
    EXPECT_EQ(csv("Stück;Kaufkurs\n10;5\n"), "Could not read this file.");
    EXPECT_TRUE(host.itemList.isEmpty());
}

// What is no export is refused by name and reason, read or not: the reading
// looks at what the file is before it reads a byte, so a pipe never waits
// for a writer and a device never fills the memory.
TEST_F(ImportTest, FilesThatAreNoExportAreRefusedByNameAndReason) {
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe.csv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.csv"));
    QFile big(dir.filePath("big.json"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(UserFile::maxBytes + 1));
    big.close();
    QFile binary(dir.filePath("photo.csv"));
    ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
    binary.write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    binary.close();

    const struct {
        QString path;
        const char* line;
    } cases[] = {
        {dir.filePath("gone.csv"), "gone.csv was not found."},
        {dir.filePath("folder.csv"), "folder.csv is a folder, not a file."},
        {pipe, "pipe.csv is not a regular file."},
        {"/dev/zero", "zero is not a regular file."},
        {big.fileName(), "big.json is larger than 20 MB, more than a broker export or backup holds."},
        {binary.fileName(), "photo.csv is not a text file."},
    };
    QStringList paths, lines;
    for (const auto& c : cases) {
        paths << c.path;
        lines << c.line;
    }
    EXPECT_EQ(awaitTask(import.importFiles(paths)), lines.join('\n'));
    EXPECT_TRUE(host.itemList.isEmpty());
    EXPECT_EQ(host.refreshes, 0);
}

// Spreadsheet programs save "Unicode text" as UTF-16 with a byte-order mark.
TEST_F(ImportTest, UnicodeTextExportsAreRead) {
    host.quoteTable["AAPL"] = FakeHost::at(190, "USD", "Apple");
    const QString text = QString::fromUtf8("Symbol\tName\tStück\r\nAAPL\tApple\t3\r\n");
    const auto utf16 = [&](QStringConverter::Encoding encoding) {
        QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
        return QByteArray(encoder.encode(text));
    };
    for (auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        host.itemList.clear();
        EXPECT_EQ(awaitTask(import.importCSV(utf16(encoding), "Depot.txt")), "Imported positions: 1");
        ASSERT_TRUE(position("AAPL"));
        EXPECT_EQ(position("AAPL")->shares, 3);
    }
}

TEST_F(ImportTest, GermanHoldingsWithIsinSearch) {
    hit("XY0123456789", "EXA.DE");
    host.quoteTable["EXA.DE"] = FakeHost::at(121);
    EXPECT_EQ(csv("ISIN;Bezeichnung;Stück;Kaufkurs\nXY0123456789;Example AG;10;120,50\n"), "Imported positions: 1");
    ASSERT_TRUE(position("EXA.DE"));
    EXPECT_EQ(position("EXA.DE")->shares, 10);
    EXPECT_EQ(position("EXA.DE")->buyPrice, 120.5);
    EXPECT_EQ(host.item("EXA.DE")->name, "Example AG");
    EXPECT_TRUE(host.stored.contains("EXA.DE"));
    EXPECT_EQ(host.refreshes, 1);
}

TEST_F(ImportTest, HeaderLineIsNeverARow) {
    // "Name" resolves as a search for the header text if the header were a row.
    hit("Name", "NAME");
    host.quoteTable["NAME"] = FakeHost::at(1);
    EXPECT_EQ(csv("Name,Shares\n"), "Imported positions: 0");
    EXPECT_EQ(host.refreshes, 1);
    EXPECT_FALSE(host.log.contains("search Name"));
}

TEST_F(ImportTest, ValueOnlyRowsAreConvertedFromTheDisplayCurrency) {
    host.quoteTable["ABC"] = FakeHost::at(50, "USD");
    host.rates["USD"] = 1.10;
    EXPECT_EQ(csv("Symbol;Wert\nABC;1000\n"), "Imported positions: 1");
    EXPECT_NEAR(position("ABC")->shares, 22, 1e-9);
}

TEST_F(ImportTest, BuyPriceFallsBackToInvested) {
    host.quoteTable["ABC"] = FakeHost::at(50);
    host.quoteTable["DEF"] = FakeHost::at(50);
    csv("Symbol;Shares;Buy price;Invested\nABC;10;;1205\nDEF;10;n/a;1205\n");
    EXPECT_EQ(position("ABC")->buyPrice, 120.5);
    EXPECT_EQ(position("DEF")->buyPrice, 120.5);
}

TEST_F(ImportTest, RowsWithoutPositiveQuantityOrIdentifierAreSkipped) {
    host.quoteTable["A"] = FakeHost::at(1);
    EXPECT_EQ(csv("Symbol,Name,Shares\nA,,0\nA,,-5\nA,,\n,,3\n"), "Imported positions: 0");
    EXPECT_TRUE(host.itemList.isEmpty());
}

TEST_F(ImportTest, TwoRowsOfOneListingAddUp) {
    host.quoteTable["ABC"] = FakeHost::at(50);
    EXPECT_EQ(csv("Symbol,Shares,Buy price\nABC,10,100\nABC,30,120\n"), "Imported positions: 2");
    EXPECT_EQ(position("ABC")->shares, 40);
    EXPECT_EQ(position("ABC")->buyPrice, 115);
    EXPECT_EQ(host.applied, 1);  // both rows in one step
}

TEST_F(ImportTest, RowsWhoseFiguresLeaveTheBoundsAreRefusedAndReported) {
    const QString note = "\n" + QString::fromUtf8("Not imported – figures out of range:") + " ";
    host.quoteTable["ABC"] = FakeHost::at(50);
    host.quoteTable["XYZ"] = FakeHost::at(1);
    // Each alone: shares, a buy price, a value at the quote, a cost.
    struct Case {
        const char* row;
        bool imported;
    } cases[] = {
        {"ABC,1e308,", false},  {"ABC,1e13,", true},  {"ABC,3e13,", false},
        {"ABC,1,1e308", false}, {"ABC,1,1e15", true}, {"ABC,2,1e15", false},
        {"ABC,1e-300,", true},  {"XYZ,1e15,", true},  {"XYZ,2e15,", false},
    };
    for (const Case& c : cases) {
        host.itemList.clear();
        const QString report = csv(QByteArray("Symbol,Shares,Buy price\n") + c.row + "\n");
        const QString label = QString::fromLatin1(c.row).section(u',', 0, 0);
        EXPECT_EQ(report, c.imported ? "Imported positions: 1" : "Imported positions: 0" + note + label) << c.row;
        EXPECT_EQ(host.itemList.size(), c.imported ? 1 : 0) << c.row;
    }

    // Two rows that each fit and together would not: the second is refused.
    host.itemList.clear();
    EXPECT_EQ(csv("Symbol,Shares\nXYZ,6e14\nXYZ,6e14\n"), "Imported positions: 1" + note + "XYZ");
    EXPECT_EQ(position("XYZ")->shares, 6e14);
    // A buy price of invested over a tiny quantity; a row without listing.
    host.itemList.clear();
    EXPECT_EQ(csv("Symbol,Name,Shares,Invested\nABC,,1e-300,1e300\n,Nobody,1e-300,1e300\n,Huge,1e308,\n"),
              "Imported positions: 0" + note + "ABC, Nobody, Huge");
    EXPECT_TRUE(host.itemList.isEmpty());
    EXPECT_FALSE(SymbolInfo::get("NOBODY"));
    EXPECT_FALSE(SymbolInfo::get("HUGE"));

    // Transactions: the row that leaves the bounds is refused, the rest replayed.
    hit("ISIN1", "SAME");
    hit("ISIN2", "SAME");
    host.quoteTable["SAME"] = FakeHost::at(10);
    EXPECT_EQ(csv("type,isin,shares,price\nBuy,ISIN1,3e13,1\nBuy,ISIN1,1e308,1\nBuy,ISIN1,2e13,1\n"
                  "Buy,ISIN2,6e13,1\n"),
              QString::fromUtf8("Depot 2024 – Imported positions: 1") + note + "ISIN1, SAME");
    EXPECT_EQ(position("SAME", host.portfolioList.last().id)->shares, 5e13);
    EXPECT_EQ(csv("type,isin,shares,price\nBuy,ISIN1,1e308,10\n"),
              "This file holds no buy or sell transactions." + note + "ISIN1");
    EXPECT_EQ(csv("type,isin,shares,price\nBuy,ISIN1,1e12,1e4\n"),
              "This file holds no buy or sell transactions." + note + "ISIN1");
}

TEST_F(ImportTest, StrayQuotesKeepEveryRowAndUnreadableRowsAreCounted) {
    for (const char* s : {"AAA", "BBB", "CCC", "DDD"}) host.quoteTable[s] = FakeHost::at(10);
    EXPECT_EQ(csv("Symbol,Name,Shares\nAAA,Monitor 27\" Co,1\nBBB,Plain,2\nCCC,Cable 3\" Co,3\n"),
              "Imported positions: 3");
    EXPECT_EQ(position("AAA")->shares, 1);
    EXPECT_EQ(position("BBB")->shares, 2);
    EXPECT_EQ(position("CCC")->shares, 3);

    host.itemList.clear();
    EXPECT_EQ(csv("Symbol,Name,Shares\nDDD,\"Open Co,4\nBBB,Plain,5\n"),
              "Imported positions: 1\nRows that could not be read: 1");
    EXPECT_FALSE(position("DDD"));
    EXPECT_EQ(position("BBB")->shares, 5);
}

TEST_F(ImportTest, PortfoliosAreMatchedIgnoringCaseAndCreated) {
    host.quoteTable["A"] = FakeHost::at(1);
    host.quoteTable["B"] = FakeHost::at(1);
    csv("Symbol,Shares,Depot\nA,1,Depot A\nB,2,depot a\n");
    ASSERT_EQ(host.portfolioList.size(), 2);
    const QString pid = host.portfolioList[1].id;
    EXPECT_EQ(host.portfolioList[1].name, "Depot A");
    EXPECT_TRUE(position("A", pid));
    EXPECT_TRUE(position("B", pid));
}

TEST_F(ImportTest, RowsWithoutListingAreWrittenUnderTheirIdentifier) {
    EXPECT_EQ(csv("Symbol,ISIN,Name,Shares\nabc,xy0000000001,,5\n,,Solar Co,2\n"),
              "Imported positions: 2\n" + kNote + " abc, Solar Co");
    EXPECT_EQ(position("XY0000000001")->shares, 5);
    EXPECT_EQ(position("SOLAR CO")->shares, 2);
    const auto info = SymbolInfo::get("XY0000000001");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->currency, "EUR");
    EXPECT_EQ(info->type, "EQUITY");
    EXPECT_EQ(info->name, "abc");
}

TEST_F(ImportTest, ResolvePrefersAQuotedSymbolThenTypedHits) {
    host.quoteTable["AAPL"] = FakeHost::at(1);
    auto r = awaitTask(import.resolve(QString("AAPL"), QString("US0378331005"), QString("Apple")));
    EXPECT_EQ(r, (PortfolioImport::Listing{"AAPL", QString("Apple")}));
    EXPECT_FALSE(host.log.contains("search US0378331005"));

    hit("IE00X", "^IDX", "INDEX", "Index");
    hit("IE00X", "ETF1.DE", "ETF", "World ETF");
    r = awaitTask(import.resolve(std::nullopt, QString("IE00X"), std::nullopt));
    EXPECT_EQ(r, (PortfolioImport::Listing{"ETF1.DE", QString("World ETF")}));

    hit("coin", "BTC-USD", "CRYPTOCURRENCY", "Bitcoin");
    hit("coin", "ETH-USD", "CRYPTOCURRENCY", "Ether");
    r = awaitTask(import.resolve(std::nullopt, std::nullopt, QString("coin")));
    EXPECT_EQ(r->symbol, "BTC-USD");
    EXPECT_FALSE(awaitTask(import.resolve(QString("NOPE"), std::nullopt, std::nullopt)));
}

TEST_F(ImportTest, ResolveEuroRules) {
    // In-market identifier hit wins without a quote.
    host.marketCode = "DE";
    hit("I1", "ABC", "EQUITY");
    hit("I1", "ABC.DE", "EQUITY");
    auto r = awaitTask(import.resolveEuro("I1", "", {}, 0, "EUR"));
    EXPECT_EQ(r->symbol, "ABC.DE");
    EXPECT_TRUE(host.log.filter("quote").isEmpty());

    // Market listing built from a foreign hit, suffixes in order.
    hit("I2", "XYZ", "EQUITY");
    host.quoteTable["XYZ.F"] = FakeHost::at(1);
    r = awaitTask(import.resolveEuro("I2", "Given", {}, 0, "EUR"));
    EXPECT_EQ(r, (PortfolioImport::Listing{"XYZ.F", QString("Given")}));

    // Ranking: rank 0 beats rank 1 although it comes second; OTC loses to 50.
    host.marketCode = "GB";
    hit("I3", "XYZ.F");
    hit("I3", "XYZ.DE");
    EXPECT_EQ(awaitTask(import.resolveEuro("I3", "", {}, 0, "EUR"))->symbol, "XYZ.DE");
    hit("I4", "Q.OB", "EQUITY", "Q", "OTC Markets");
    hit("I4", "Q.XX");
    EXPECT_EQ(awaitTask(import.resolveEuro("I4", "", {}, 0, "EUR"))->symbol, "Q.XX");

    // US: no suffix first; equal ranks keep the earlier one.
    host.marketCode = "US";
    hit("I5", "ABC.DE");
    hit("I5", "ABC.F");
    EXPECT_EQ(awaitTask(import.resolveEuro("I5", "", {}, 0, "EUR"))->symbol, "ABC.DE");
}

TEST_F(ImportTest, NameSearchChecksPlausibilityAgainstThePricePaid) {
    host.marketCode = "GB";
    hit("Pence Plc", "PEN.L", "EQUITY", "Pence Plc");
    host.quoteTable["PEN.L"] = FakeHost::at(8000, "GBp");
    host.rates["GBP"] = 0.8;  // 80 GBP = 100 EUR
    // Exactly twice or half the converted price is not plausible.
    for (const double ref : {50.0, 200.0}) {
        const auto r = awaitTask(import.resolveEuro("NONE", "Pence Plc", {}, ref, "EUR"));
        // Falls through to the name match ranking, which still finds it.
        EXPECT_EQ(r->symbol, "PEN.L") << ref;
    }
    host.log.clear();
    EXPECT_EQ(awaitTask(import.resolveEuro("NONE", "Pence Plc", {}, 100, "EUR"))->symbol, "PEN.L");
    EXPECT_TRUE(host.log.contains("quote PEN.L"));

    // Nothing typed anywhere: the holdings fallback answers.
    EXPECT_FALSE(awaitTask(import.resolveEuro("NOTHING", "", {}, 0, "EUR")));
    // ...and without a name from the file the hit names the listing.
    hit("IX1", "^IX", "INDEX", "Index One");
    EXPECT_EQ(awaitTask(import.resolveEuro("IX1", "", {}, 0, "EUR")),
              (PortfolioImport::Listing{"^IX", QString("Index One")}));
}

TEST_F(ImportTest, TransactionsReplaceTheDepotInOneStep) {
    host.portfolioList.append(Portfolio{"D", "Depot 2024"});
    Item old;
    old.symbol = "OLD";
    old.name = "Old";
    old.favorite = false;
    old.positions.insert("D", Position{5, 1.0});
    Item fav;
    fav.symbol = "FAV";
    fav.name = "Fav";
    fav.favorite = true;
    fav.positions.insert("D", Position{1, 1.0});
    host.itemList = {old, fav};
    hit("DE0001", "AAA.DE", "EQUITY", "Alpha AG");
    host.quoteTable["AAA.DE"] = FakeHost::at(12);

    const QString report = csv(
        "Datum;Typ;ISIN;Name;Anzahl;Kurs;Gebühr\n"
        "03.01.2024;Verkauf;DE0001;Alpha AG;4;12;0\n"
        "02.01.2024;Kauf;DE0001;Alpha AG;10;10;1\n"
        "02.01.2024;Kauf;XX0002;Unknown SE;3;7;0\n"
        "04.01.2024;Dividende;DE0001;Alpha AG;6;0,5;0\n");
    EXPECT_EQ(report, QString::fromUtf8("Depot 2024 – Imported positions: 2\n") + kNote + " Unknown SE");
    EXPECT_FALSE(host.item("OLD"));
    ASSERT_TRUE(host.item("FAV"));
    EXPECT_TRUE(host.item("FAV")->positions.isEmpty());
    EXPECT_EQ(position("AAA.DE", "D")->shares, 6);
    EXPECT_NEAR(*position("AAA.DE", "D")->buyPrice, 10.1, 1e-9);
    EXPECT_EQ(position("XX0002", "D")->shares, 3);
    EXPECT_EQ(position("XX0002", "D")->buyPrice, 7);
    EXPECT_EQ(host.active, "D");
    EXPECT_EQ(host.refreshes, 1);
    EXPECT_EQ(host.applied, 1);
}

TEST_F(ImportTest, ADepotSoldToNothingIsEmptiedAndShown) {
    host.portfolioList.append(Portfolio{"D", "Depot 2024"});
    Item old;
    old.symbol = "OLD";
    old.favorite = false;
    old.positions.insert("D", Position{5, 1.0});
    old.positions.insert("main", Position{2, 1.0});
    host.itemList = {old};
    const QString report = csv("Date,Type,ISIN,Shares,Price\n2024-01-02,Buy,A1,3,10\n2024-02-02,Sell,A1,3,12\n");
    EXPECT_EQ(report, QString::fromUtf8("Depot 2024 – Imported positions: 0"));
    ASSERT_EQ(host.itemList.size(), 1);
    EXPECT_EQ(host.itemList[0].positions.keys(), QStringList{"main"});
    EXPECT_EQ(host.active, "D");
    EXPECT_EQ(host.refreshes, 1);
}

TEST_F(ImportTest, FilesWithoutTradesChangeNothing) {
    Item kept;
    kept.symbol = "K";
    kept.favorite = false;
    kept.positions.insert("main", Position{1, std::nullopt});
    host.itemList = {kept};
    const QString none = "This file holds no buy or sell transactions.";
    EXPECT_EQ(csv("Type,ISIN,Quantity\nDividend,X,1\n"), none);
    EXPECT_EQ(csv("Typ;ISIN;Anzahl\nEinzahlung;X;1\nAktie;Y;2\n"), none);
    EXPECT_EQ(csv("Type,ISIN,Quantity\nBuy,,1\nSell,X,0\n"), none);
    EXPECT_EQ(host.itemList, QList<Item>{kept});
    EXPECT_EQ(host.refreshes, 0);
}

TEST_F(ImportTest, AnInstrumentTypeColumnMakesNoTransactionExport) {
    host.quoteTable["AAA"] = FakeHost::at(10);
    host.quoteTable["BBB"] = FakeHost::at(20);
    EXPECT_EQ(csv("Type,Symbol,Shares,Buy price\nStock,AAA,3,8\nETF,BBB,2,\n"), "Imported positions: 2");
    EXPECT_EQ(position("AAA"), (Position{3, 8.0}));
    EXPECT_EQ(position("BBB"), (Position{2, std::nullopt}));

    host.itemList.clear();
    hit("DE0001", "AAA");
    EXPECT_EQ(csv("Art;ISIN;Stück;Kaufkurs\nAktie;DE0001;4;9,5\n"), "Imported positions: 1");
    EXPECT_EQ(position("AAA"), (Position{4, 9.5}));
}

TEST_F(ImportTest, TransactionWordsInSeveralLanguages) {
    const char* files[] = {
        "type,isin,quantity,price\nBuy,A1,2,10\n",
        "type;isin;quantity;price\nACHAT;A1;2;10\n",
        "type\tisin\tquantity\tprice\nCOMPRA\tA1\t2\t10\n",
        "type;isin;quantity;price\nAcquisto;A1;2;10\n",
        "Typ;ISIN;Stück;Kurs\nKauf;A1;2;10\n",
    };
    for (const char* file : files) {
        host.itemList.clear();
        EXPECT_EQ(csv(file), QString::fromUtf8("Depot 2024 – Imported positions: 1\n") + kNote + " A1") << file;
    }
}

TEST_F(ImportTest, TradeRepublicSwapsToACloseListing) {
    const char* header = "transaction_id,date,type,asset_class,isin,name,shares,price,currency,counterparty_iban\n";
    hit("DE0001", "AAA.DE");
    host.quoteTable["AAA.DE"] = FakeHost::at(100);
    host.currency = "USD";
    const struct {
        double sg;
        const char* sgCurrency;
        double du;
        const char* expected;
    } cases[] = {
        {103, "EUR", 0, "AAA.SG"},
        {106, "EUR", 101, "AAA.DU"},
        {101, "USD", 0, "AAA.DE"},
        {105, "EUR", 0, "AAA.DE"},
    };
    for (const auto& c : cases) {
        // Each a first import: no listing found before for the ISIN.
        host.itemList.clear();
        host.listingTable.clear();
        host.quoteTable.remove("AAA.SG");
        host.quoteTable.remove("AAA.DU");
        host.quoteTable["AAA.SG"] = FakeHost::at(c.sg, c.sgCurrency);
        if (c.du > 0) host.quoteTable["AAA.DU"] = FakeHost::at(c.du);
        const QString report = csv((QByteArray(header) + "1,2024-01-02,BUY,STOCK,DE0001,Alpha,2,100.5,EUR,DE00\n")
                                       .constData());
        EXPECT_EQ(report, QString::fromUtf8("Trade Republic – Imported positions: 1")) << c.sg;
        EXPECT_EQ(host.itemList.size(), 1);
        EXPECT_EQ(host.itemList.first().symbol, c.expected) << c.sg;
    }
    EXPECT_EQ(host.currency, "EUR");
    EXPECT_EQ(host.portfolioList.last().name, "Trade Republic");
}

TEST_F(ImportTest, CryptoHoldingsTryTheirPairFirst) {
    host.quoteTable["BTC-EUR"] = FakeHost::at(40000);
    csv("type,isin,shares,price,currency,asset_class\nBuy,BTC,0.5,40000,EUR,crypto\n");
    EXPECT_TRUE(position("BTC-EUR", host.portfolioList.last().id));
}

TEST_F(ImportTest, TwoIdentifiersEndingOnOneListingAddUp) {
    hit("ISIN1", "SAME");
    hit("ISIN2", "SAME");
    host.quoteTable["SAME"] = FakeHost::at(10);
    csv("type,isin,shares,price\nBuy,ISIN1,10,10\nBuy,ISIN2,30,20\n");
    const auto p = position("SAME", host.portfolioList.last().id);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->shares, 40);
    EXPECT_EQ(p->buyPrice, 17.5);
}

namespace {
const QString kLimitNote = QString::fromUtf8("Added without price – the data source's request limit was reached:");
const QString kOutageNote = QString::fromUtf8("Added without price – the data source did not answer:");
const QString kLimitLeftOut = QString::fromUtf8("Not imported – the data source's request limit was reached:");
const QString kOutageLeftOut = QString::fromUtf8("Not imported – the data source did not answer:");
const QString kLeftAsItWas = "Left as it was. Import the file again once the data source answers.";

template <class E>
std::exception_ptr failing(E e) {
    return std::make_exception_ptr(e);
}
MarketError limited(std::optional<std::chrono::seconds> retryAfter = std::nullopt) {
    return MarketError(MarketError::limit, retryAfter);
}

// The two ways no source answers that last through an import.
struct NoAnswer {
    const char* what;
    std::exception_ptr failure;
    bool limit;
};
const NoAnswer kNoAnswers[] = {
    {"refused", failing(TransportError(TransportError::connection, "refused")), false},
    {"a lasting limit", failing(limited(std::chrono::hours(10))), true},
};
}  // namespace

// A rate limit that lasts or an outage says nothing about the symbol: the row
// is named with the reason, and neither a coin of the same ticker nor a
// position the user holds takes it. While the portfolio holds a position no
// row ties, the row may stand for it: it is left out, not written beside it.
TEST_F(ImportTest, APassingFailureIsNeverReadAsNothingFound) {
    using namespace std::chrono_literals;
    const struct {
        const char* what;
        std::exception_ptr failure;
        QString note;
    } cases[] = {
        {"a daily limit", failing(limited(10h)), kLimitLeftOut},
        {"no connection", failing(TransportError(TransportError::connection, "refused")), kOutageLeftOut},
        {"a time-out", failing(TransportError(TransportError::timeout, "no data")), kOutageLeftOut},
        {"a server error", failing(ParseError("502 Bad Gateway")), kOutageLeftOut},
        {"no source answering", failing(MarketError(MarketError::unreachable)), kOutageLeftOut},
        {"the sheet refusing a range", failing(GoogleError(GoogleError::badServerResponse, 400)), kOutageLeftOut},
        {"the sheet refusing its maker", failing(GoogleError(GoogleError::badServerResponse, 403)), kOutageLeftOut},
        {"a body that is no object", failing(GoogleError(GoogleError::badServerResponse)), kOutageLeftOut},
        {"the Google connection ended", failing(MarketError(MarketError::googleLost)), kOutageLeftOut},
        {"a rejected key", failing(MarketError(MarketError::invalidKey)), kOutageLeftOut},
        {"a failure of any other type", failing(std::runtime_error("anything")), kOutageLeftOut},
    };
    for (const auto& c : cases) {
        FakeHost host;
        PortfolioImport import{host};
        Item bitcoin;
        bitcoin.symbol = "BTC-USD";
        bitcoin.favorite = false;
        bitcoin.positions.insert("main", Position{2, 10.5});
        host.itemList = {bitcoin};
        host.quoteTable["ROKU-USD"] = FakeHost::at(0.01, "USD", "Roku Token");
        host.quoteTable["BTC-USD"] = FakeHost::at(60000, "USD", "Bitcoin");
        host.searchTable["ROKU"] = {SearchResult{"ROKU-USD", "Roku Token", "CRYPTOCURRENCY", "CoinGecko"}};
        host.searchTable["BTC"] = {SearchResult{"BTC-USD", "Bitcoin", "CRYPTOCURRENCY", "CoinGecko"}};
        for (const char* symbol : {"ROKU", "BTC"}) host.quoteFailures[symbol] = {c.failure, c.failure};

        const QString report =
            awaitTask(import.importCSV("Symbol,Shares,Buy price\nROKU,29,\nBTC,327,100\n", "holdings.csv"));
        EXPECT_EQ(report, "Imported positions: 0\n" + c.note + " ROKU, BTC") << c.what;
        EXPECT_FALSE(host.item("ROKU")) << c.what;
        EXPECT_FALSE(host.item("BTC")) << c.what;
        EXPECT_EQ(host.itemList, QList<Item>{bitcoin}) << c.what;
        EXPECT_FALSE(host.item("ROKU-USD")) << c.what;
        EXPECT_TRUE(host.log.filter("search").isEmpty()) << c.what;
        EXPECT_TRUE(host.pauses.isEmpty()) << c.what;
    }
}

// A short limit is waited out for as long as the source asks (a minute
// when it does not say) and the symbol asked again; a limit still there
// after that holds for the rest of the import, without more waiting.
TEST_F(ImportTest, AShortRateLimitIsWaitedOutAndAskedAgain) {
    using namespace std::chrono_literals;
    using Waits = QList<std::chrono::milliseconds>;
    const struct {
        const char* what;
        QList<std::exception_ptr> failures;
        Waits waits;
        bool priced;
    } cases[] = {
        {"asks for 7 s", {failing(limited(7s))}, {7s}, true},
        {"says nothing", {failing(limited())}, {60s}, true},
        {"a reset just passed", {failing(limited(0s))}, {1s}, true},
        {"three short waits", {failing(limited(5s)), failing(limited(5s)), failing(limited(5s))}, {5s, 5s, 5s}, true},
        {"four short waits", QList<std::exception_ptr>(4, failing(limited(5s))), {5s, 5s, 5s}, false},
        {"still there after a minute", {failing(limited()), failing(limited())}, {60s}, false},
        {"a busy price source", {failing(MarketError(MarketError::sourceBusy))}, {60s}, true},
    };
    for (const auto& c : cases) {
        FakeHost host;
        PortfolioImport import{host};
        host.quoteTable["AAPL"] = FakeHost::at(190, "USD", "Apple");
        host.quoteTable["MSFT"] = FakeHost::at(400, "USD", "Microsoft");
        host.quoteFailures["AAPL"] = c.failures;
        // The next row meets the limit too: once it holds, no more waiting.
        host.quoteFailures["MSFT"] = {failing(limited())};
        const QString report = awaitTask(import.importCSV("Symbol,Shares\nAAPL,2\nMSFT,3\n", "holdings.csv"));
        if (c.priced) {
            EXPECT_EQ(report, "Imported positions: 2") << c.what;
            EXPECT_TRUE(host.stored.contains("AAPL")) << c.what;
            EXPECT_EQ(host.pauses, c.waits + Waits{60s}) << c.what;
        } else {
            EXPECT_EQ(report, "Imported positions: 2\n" + kLimitNote + " AAPL, MSFT") << c.what;
            EXPECT_FALSE(host.stored.contains("AAPL")) << c.what;
            EXPECT_EQ(host.pauses, c.waits) << c.what;
        }
        EXPECT_EQ(host.item("AAPL")->positions.value("main").shares, 2) << c.what;
    }

    // A search meets a limit too: waited out, then the ISIN is found.
    host.searchFailures["US0378331005"] = {failing(limited(3s))};
    hit("US0378331005", "AAPL");
    host.quoteTable["AAPL"] = FakeHost::at(190, "USD", "Apple");
    EXPECT_EQ(csv("ISIN,Shares\nUS0378331005,4\n"), "Imported positions: 1");
    EXPECT_EQ(host.pauses, Waits{3s});
    EXPECT_EQ(position("AAPL")->shares, 4);
}

// The answer that found a row's listing serves its position: a file asks
// one quote a row, not two, and a transaction holding one a symbol.
TEST_F(ImportTest, EachSymbolIsQuotedOncePerRow) {
    for (const char* s : {"AAA", "BBB", "CCC"}) host.quoteTable[s] = FakeHost::at(10);
    EXPECT_EQ(csv("Symbol,Shares\nAAA,1\nBBB,2\nCCC,3\n"), "Imported positions: 3");
    EXPECT_EQ(host.log.filter("quote "), (QStringList{"quote AAA", "quote BBB", "quote CCC"}));
    EXPECT_EQ(host.stored.size(), 3);

    host.log.clear();
    hit("DE0001", "AAA.DE");
    host.quoteTable["AAA.DE"] = FakeHost::at(12);
    host.marketCode = "DE";
    EXPECT_EQ(csv("type,isin,shares,price\nBuy,AAA,2,10\nBuy,DE0001,3,12\n"),
              QString::fromUtf8("Depot 2024 – Imported positions: 2"));
    EXPECT_EQ(host.log.filter("quote "), (QStringList{"quote AAA", "quote DE0001", "quote AAA.DE"}));
}

// The replay follows the same rule: a holding whose look-up meets a lasting
// limit or an outage keeps its identifier and its cost in the file's
// currency, and the report names it with the reason.
TEST_F(ImportTest, TransactionHoldingsKeepTheirIdentifierWhenNoSourceCouldSay) {
    using namespace std::chrono_literals;
    hit("A1", "ALPHA.DE");
    host.quoteTable["ALPHA.DE"] = FakeHost::at(10);
    host.quoteFailures["A1"] = {failing(TransportError(TransportError::timeout, "no data"))};
    // B2 is no symbol; its search meets a limit that names no end, twice.
    hit("B2", "BETA.DE");
    host.quoteTable["BETA.DE"] = FakeHost::at(10);
    host.searchFailures["B2"] = {failing(limited()), failing(limited())};
    host.quoteTable["C3-EUR"] = FakeHost::at(10);
    host.quoteTable["C3"] = FakeHost::at(10);
    host.quoteFailures["C3-EUR"] = {failing(ParseError("502"))};

    const QString report =
        csv("type,isin,name,shares,price,currency,asset_class\n"
            "Buy,A1,Alpha AG,2,11,EUR,stock\nBuy,B2,,3,12,EUR,stock\nBuy,C3,Coin,4,13,EUR,crypto\n");
    EXPECT_EQ(report, QString::fromUtf8("Depot 2024 – Imported positions: 3\n") + kLimitNote + " B2\n" + kOutageNote +
                          " Alpha AG, Coin");
    const QString depot = host.portfolioList.last().id;
    EXPECT_EQ(position("A1", depot), (Position{2, 11.0}));
    EXPECT_EQ(position("B2", depot), (Position{3, 12.0}));
    EXPECT_EQ(position("C3-EUR", depot), (Position{4, 13.0}));
    EXPECT_FALSE(host.item("ALPHA.DE"));
    EXPECT_FALSE(host.item("BETA.DE"));
    EXPECT_FALSE(host.item("C3"));
    EXPECT_FALSE(host.stored.contains("C3-EUR"));
    EXPECT_FALSE(host.log.contains("search A1"));
    EXPECT_FALSE(host.log.contains("quote C3"));
    EXPECT_EQ(host.pauses.size(), 1);
}

// A negative or unreadable buy price or amount reads as none (the amount
// stands in for the price, else there is none); the row is stored and named
// for what it lacks, never as not imported.
TEST_F(ImportTest, NegativeOrUnreadableBuyFiguresAreNamedForWhatTheRowLacks) {
    const QString withoutBuyPrice =
        "\n" + QString::fromUtf8("Added without buy price – a figure could not be read:") + " IBM";
    const QString check = "\n" + QString::fromUtf8("Added, but a figure could not be read – please check:") + " IBM";
    host.quoteTable["IBM"] = FakeHost::at(150, "USD");
    const struct {
        const char* row;
        std::optional<double> buyPrice;
        QString note;
    } cases[] = {
        {"IBM,5,-3,", std::nullopt, withoutBuyPrice},
        {"IBM,5,-3,100", 20.0, check},
        {"IBM,5,,-100", std::nullopt, withoutBuyPrice},
        {"IBM,5,-3,-100", std::nullopt, withoutBuyPrice},
        {"IBM,5,n/a,", std::nullopt, withoutBuyPrice},
        {"IBM,5,(3),100", 20.0, check},
        {"IBM,5,3,-100", 3.0, {}},
        {"IBM,5,0,", 0.0, {}},
    };
    for (const auto& c : cases) {
        host.itemList.clear();
        const QString report = csv(QByteArray("Symbol,Shares,Buy price,Invested\n") + c.row + "\n");
        EXPECT_EQ(report, "Imported positions: 1" + c.note) << c.row;
        EXPECT_EQ(position("IBM"), (Position{5, c.buyPrice})) << c.row;
    }
}

// Which files an import has yet to do, told as it goes and emptied at its
// end; each import a run of its own.
TEST_F(ImportTest, AnImportTellsWhichFileItIsDoing) {
    QTemporaryDir dir;
    QStringList paths;
    for (const char* name : {"a.csv", "b.csv"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Symbol,Shares\n");
        paths << f.fileName();
    }
    awaitTask(import.importFiles(paths));
    ASSERT_EQ(host.progress.size(), 3);
    const quint64 run = host.progress[0].first;
    EXPECT_EQ(host.progress,
              (QList<QPair<quint64, QStringList>>{{run, {"a.csv", "b.csv"}}, {run, {"b.csv"}}, {run, {}}}));
    awaitTask(import.importFiles({paths[1]}));
    ASSERT_EQ(host.progress.size(), 5);
    EXPECT_NE(host.progress[3].first, run);
    EXPECT_EQ(host.progress[4].second, QStringList());
}

// A holding the file marks as crypto stays a coin whatever its price source
// says: without a quote for its pair it is kept under the pair, without
// price, and named; its ticker is never looked up as a share's (a fund
// listed as BTC would take it).
TEST_F(ImportTest, ACoinWithoutQuoteStaysACoin) {
    using namespace std::chrono_literals;
    const struct {
        const char* what;
        QList<std::exception_ptr> failures;
        QString note;
    } cases[] = {
        {"refused", {failing(ParseError("403 Forbidden"))}, kOutageNote},
        {"rate-limited",
         {failing(MarketError(MarketError::sourceBusy)), failing(MarketError(MarketError::sourceBusy))},
         kLimitNote},
        {"unknown to it", {}, kNote},
    };
    for (const auto& c : cases) {
        FakeHost host;
        PortfolioImport import{host};
        host.quoteTable["BTC"] = FakeHost::at(107.68, "USD", "Listed Fund");
        host.searchTable = {{"BTC", {SearchResult{"BTC", "Listed Fund", "ETF", "NYSE"}}},
                            {"Bitcoin", {SearchResult{"BTC", "Listed Fund", "ETF", "NYSE"}}}};
        if (!c.failures.isEmpty()) host.quoteTable["BTC-EUR"] = FakeHost::at(36439.05);
        host.quoteFailures["BTC-EUR"] = c.failures;
        const QString report = awaitTask(import.importCSV(
            "type,symbol,name,shares,price,currency,asset_class\nBuy,BTC,Bitcoin,0.5,40000,EUR,crypto\n", "Depot.csv"));
        EXPECT_EQ(report, QString::fromUtf8("Depot – Imported positions: 1\n") + c.note + " Bitcoin") << c.what;
        const QString depot = host.portfolioList.last().id;
        const Item* coin = host.item("BTC-EUR");
        ASSERT_TRUE(coin) << c.what;
        EXPECT_EQ(coin->name, "Bitcoin") << c.what;
        EXPECT_EQ(coin->positions.value(depot), (Position{0.5, 40000.0})) << c.what;
        EXPECT_FALSE(host.item("BTC")) << c.what;
        EXPECT_FALSE(host.log.contains("quote BTC")) << c.what;
        EXPECT_TRUE(host.log.filter("search").isEmpty()) << c.what;
        const auto info = SymbolInfo::get("BTC-EUR");
        ASSERT_TRUE(info) << c.what;
        EXPECT_EQ(info->type, "CRYPTOCURRENCY") << c.what;
        EXPECT_EQ(info->currency, "EUR") << c.what;
        SymbolInfo::reload();
    }
}

// Without an exchange rate a buy price in the file's currency cannot be
// given in the listing's: the holding is added without it and named, and a
// buy price the depot already holds is kept, never erased.
TEST_F(ImportTest, TransactionsWithoutARateNameTheHoldingAndKeepTheBuyPriceHeld) {
    const QString withoutRate = "\n" + QString::fromUtf8("Added without buy price – no exchange rate:");
    const QString notImported = "\n" + QString::fromUtf8("Not imported – no exchange rate:");
    host.quoteTable["AAPL"] = FakeHost::at(190, "USD", "Apple Inc.");
    host.quoteTable["TSLA"] = FakeHost::at(250, "USD", "Tesla Inc.");
    const char* file = "type,symbol,name,shares,price,currency\nBuy,AAPL,Apple,2,150,EUR\nBuy,TSLA,Tesla,1,200,EUR\n";
    EXPECT_EQ(csv(file), QString::fromUtf8("Depot 2024 – Imported positions: 2") + withoutRate + " Apple, Tesla");
    const QString depot = host.active;
    EXPECT_EQ(position("AAPL", depot), (Position{2, std::nullopt}));
    EXPECT_EQ(position("TSLA", depot), (Position{1, std::nullopt}));

    // The depot holds Apple's buy price from before: the same file again
    // during the outage leaves that position as it was.
    host.itemList[0].positions.insert(depot, Position{2, 165.0});
    EXPECT_EQ(csv(file), QString::fromUtf8("Depot 2024 – Imported positions: 1") + withoutRate + " Tesla" +
                             notImported + " Apple");
    EXPECT_EQ(position("AAPL", depot), (Position{2, 165.0}));
    EXPECT_EQ(position("TSLA", depot), (Position{1, std::nullopt}));

    // With the rate back, the file's figures replace it.
    host.rates["USD"] = 1.10;
    EXPECT_EQ(csv(file), QString::fromUtf8("Depot 2024 – Imported positions: 2"));
    EXPECT_NEAR(*position("AAPL", depot)->buyPrice, 165, 1e-9);
    EXPECT_NEAR(*position("TSLA", depot)->buyPrice, 220, 1e-9);
}

// A holding given by its value needs a rate and a price to become shares:
// a row that has neither is named with the reason.
TEST_F(ImportTest, ValueOnlyRowsThatCannotBecomeSharesAreNamed) {
    host.quoteTable["ABC"] = FakeHost::at(50, "USD");
    host.quoteTable["EUR1"] = FakeHost::at(50, "EUR");
    host.quoteTable["FREE"] = FakeHost::at(0, "EUR");
    EXPECT_EQ(csv("Symbol;Wert\nABC;1000\nEUR1;1000\nNOPE;500\nFREE;100\nODD;(1000)\n"),
              "Imported positions: 1\n" + QString::fromUtf8("Not imported – a figure could not be read:") + " ODD\n" +
                  QString::fromUtf8("Not imported – no exchange rate:") + " ABC\n" +
                  QString::fromUtf8("Not imported – no price to turn its value into shares:") + " NOPE, FREE");
    EXPECT_EQ(position("EUR1")->shares, 20);
    EXPECT_FALSE(position("ABC"));
    EXPECT_FALSE(position("NOPE"));
}

// Quantities in forms the number reading refuses (a sign in brackets or
// after the digits, the typographic minus, a no-break space as thousands
// group): the row of a holdings list is named as not imported; the holding
// of a transaction export is named, as added with unsure figures or as not
// imported.
TEST_F(ImportTest, FiguresThatCannotBeReadAreNamed) {
    const QString unread = QString::fromUtf8("Not imported – a figure could not be read:");
    const QString check = QString::fromUtf8("Added, but a figure could not be read – please check:");
    for (const char* s : {"AAA", "BBB", "CCC"}) host.quoteTable[s] = FakeHost::at(10);
    EXPECT_EQ(csv("Symbol,Shares\nAAA,1\u00A0000\nBBB,(3)\nCCC,5\n"), "Imported positions: 1\n" + unread + " AAA, BBB");
    EXPECT_EQ(position("CCC")->shares, 5);
    EXPECT_FALSE(position("AAA"));
    EXPECT_FALSE(host.log.contains("quote AAA"));

    const char* sells[] = {"(3)", "3-", "\u22123"};
    for (const char* sell : sells) {
        host.itemList.clear();
        const QByteArray file = QByteArray("type;symbol;name;shares;price\nBuy;AAA;Alpha;10;10\nSell;AAA;Alpha;") +
                                sell + ";12\nBuy;BBB;Beta;1\u202F000;5\n";
        EXPECT_EQ(csv(file.constData()),
                  QString::fromUtf8("Depot 2024 – Imported positions: 1\n") + unread + " Beta\n" + check + " Alpha")
            << sell;
        EXPECT_EQ(position("AAA", host.active)->shares, 10) << sell;
        EXPECT_FALSE(host.item("BBB")) << sell;
    }

    // A price or fee that cannot be read leaves the buy price unsure.
    host.itemList.clear();
    EXPECT_EQ(csv("type;symbol;name;shares;price;fee\nBuy;AAA;Alpha;10;10;1\nBuy;BBB;Beta;2;12 EUR;0\n"
                  "Buy;CCC;Gamma;3;10;1,50 EUR\n"),
              QString::fromUtf8("Depot 2024 – Imported positions: 3\n") + check + " Beta, Gamma");

    // Nothing readable at all: the depot stays as it was, and the rows are named.
    host.itemList = {Item{"OLD", "Old", false, false, {{host.active, Position{4, 2.0}}}}};
    EXPECT_EQ(csv("type,symbol,name,shares\nBuy,AAA,Alpha,(3)\n"),
              QString::fromUtf8("Depot 2024 – Imported positions: 0\n") + unread + " Alpha");
    EXPECT_EQ(position("OLD", host.active), (Position{4, 2.0}));
}

// A transaction export the sources cannot answer, imported into a depot whose
// positions no identifier ties to its rows: a name is no proof, so the depot
// is left as it was, never replaced in part, and the report says why.
TEST_F(ImportTest, ADepotNoRowOfTheExportCanBeTiedToIsLeftAsItWas) {
    const QString depot = "D1";
    host.portfolioList.append(Portfolio{depot, "Depot 2024"});
    const QList<Item> before{Item{"AAPL", "Apple", false, false, {{depot, Position{3, 150.0}}}},
                             Item{"MSFT", "Microsoft", false, false, {{depot, Position{2, 300.0}}}},
                             Item{"TSLA", "Tesla Inc.", false, false, {{depot, Position{1, 200.0}}}}};
    host.itemList = before;
    host.stored["AAPL"] = FakeHost::at(190, "USD", "Apple");
    host.stored["MSFT"] = FakeHost::at(410, "USD", "Microsoft");
    const char* file =
        "type,isin,name,shares,price,currency\n"
        "Buy,US0378331005,Apple,3,150,USD\nBuy,US5949181045,Microsoft,2,300,USD\n"
        "Buy,US88160R1014,Tesla,1,200,USD\n";
    for (const NoAnswer& c : kNoAnswers) {
        for (const char* id : {"US0378331005", "US5949181045", "US88160R1014"}) host.quoteFailures[id] = {c.failure};
        EXPECT_EQ(csv(file), QString::fromUtf8("Depot 2024 – ") + kLeftAsItWas + "\n" +
                                 (c.limit ? kLimitLeftOut : kOutageLeftOut) + " Apple, Microsoft, Tesla")
            << c.what;
        EXPECT_EQ(host.itemList, before) << c.what;
        EXPECT_EQ(host.applied, 0) << c.what;
        EXPECT_EQ(host.refreshes, 0) << c.what;
        EXPECT_TRUE(host.log.filter("search").isEmpty()) << c.what;
    }
}

// An ISIN a source resolved once is matched to its listing without asking
// any source again; when its quote cannot be had, the position is written
// all the same, never moved onto the ISIN.
TEST_F(ImportTest, AnIsinResolvedBeforeIsNotLookedUpAgain) {
    hit("US0378331005", "AAPL", "EQUITY", "Apple Inc.", "NASDAQ");
    host.quoteTable["AAPL"] = FakeHost::at(190, "USD", "Apple");
    const char* file = "ISIN,Name,Shares,Buy price\nUS0378331005,Apple,3,150\n";
    EXPECT_EQ(csv(file), "Imported positions: 1");
    EXPECT_EQ(host.listingTable, (QHash<QString, QString>{{"US0378331005", "AAPL"}}));

    host.log.clear();
    host.quoteFailures["AAPL"] = {failing(TransportError(TransportError::timeout, "no data"))};
    EXPECT_EQ(csv("ISIN,Name,Shares,Buy price\nUS0378331005,Apple,4,150\n"), "Imported positions: 1");
    EXPECT_EQ(position("AAPL"), (Position{4, 150.0}));
    EXPECT_FALSE(host.item("US0378331005"));
    EXPECT_EQ(host.log, QStringList{"quote AAPL"});
}

// A row found on its listing takes away what an import without answers left
// under its identifier: an ISIN whatever its shares, a name in capitals
// only when it holds the same shares; a listing that only shares the name's
// letters keeps its position.
TEST_F(ImportTest, AFoundRowTakesAwayOnlyItsOwnLeftover) {
    hit("US0378331005", "AAPL");
    hit("Apple", "AAPL");
    hit("SAP", "SAP.DE");
    host.quoteTable["AAPL"] = FakeHost::at(190, "USD");
    host.quoteTable["SAP.DE"] = FakeHost::at(120);
    const struct {
        const char* csv;
        Item before;
        bool left;
    } cases[] = {
        {"ISIN,Shares\nUS0378331005,3\n", Item{"US0378331005", "Apple", false, false, {{"main", Position{2, 150.0}}}},
         false},
        {"Name,Shares\nApple,3\n", Item{"APPLE", "Apple", false, false, {{"main", Position{3, 150.0}}}}, false},
        {"Name,Shares\nSAP,3\n", Item{"SAP", "SAP SE ADR", false, false, {{"main", Position{5, 130.0}}}}, true},
    };
    for (const auto& c : cases) {
        host.itemList = {c.before};
        EXPECT_EQ(csv(c.csv), "Imported positions: 1") << c.csv;
        EXPECT_EQ(position(c.before.symbol).has_value(), c.left) << c.csv;
        EXPECT_EQ(host.item(c.before.symbol) != nullptr, c.left) << c.csv;
    }
}

namespace {
// The user holds GOOGL as "Alphabet Inc"; GOOG's rows carry the same name.
const QString kGoogIsin = "US02079K1079";
const QString kGooglIsin = "US02079K3059";
Item alphabetA(const QString& pid) { return Item{"GOOGL", "Alphabet Inc", false, false, {{pid, Position{10, 100.0}}}}; }
void failEverything(FakeHost& host, std::exception_ptr failure) {
    for (const QString& s : QStringList{"GOOG", "GOOGL", kGoogIsin, kGooglIsin}) {
        host.quoteFailures[s] = QList<std::exception_ptr>(4, failure);
        host.searchFailures[s] = QList<std::exception_ptr>(4, failure);
    }
    host.searchFailures["Alphabet Inc"] = QList<std::exception_ptr>(4, failure);
}
}  // namespace

// While no source answers, a name is no proof: a row of another security
// that shares a held listing's name is left out and named, the held
// position stays as it was, also when the same file comes again. A row
// that its own identifier ties to a position is written onto it; one that
// cannot be anything held is written under its identifier.
TEST_F(ImportTest, ARowTakesAHeldListingOnlyByAnIdentifier) {
    const QByteArray goog = "Symbol;ISIN;Name;Shares;Buy price\nGOOG;US02079K1079;Alphabet Inc;5;140\n";
    for (const NoAnswer& c : kNoAnswers) {
        const QString leftOut = c.limit ? kLimitLeftOut : kOutageLeftOut;
        const QString withoutPrice = c.limit ? kLimitNote : kOutageNote;
        FakeHost host;
        PortfolioImport import{host};
        host.itemList = {alphabetA("main")};
        failEverything(host, c.failure);
        for (int time = 1; time <= 2; ++time) {
            EXPECT_EQ(awaitTask(import.importCSV(goog, "holdings.csv")), "Imported positions: 0\n" + leftOut + " GOOG")
                << c.what << " #" << time;
            EXPECT_EQ(host.itemList, QList<Item>{alphabetA("main")}) << c.what << " #" << time;
        }

        // The held symbol's own row ties GOOGL: GOOG cannot be it.
        EXPECT_EQ(awaitTask(import.importCSV(
                      "Symbol;ISIN;Name;Shares;Buy price\nGOOGL;US02079K3059;Alphabet Inc;12;100\n" + goog.mid(33),
                      "holdings.csv")),
                  "Imported positions: 2\n" + withoutPrice + " GOOG")
            << c.what;
        ASSERT_TRUE(host.item("GOOGL")) << c.what;
        EXPECT_EQ(host.item("GOOGL")->positions.value("main"), (Position{12, 100.0})) << c.what;
        ASSERT_TRUE(host.item(kGoogIsin)) << c.what;
        EXPECT_EQ(host.item(kGoogIsin)->positions.value("main"), (Position{5, 140.0})) << c.what;

        // What an earlier import left under GOOG's ISIN is GOOG's own.
        EXPECT_EQ(awaitTask(import.importCSV(QByteArray(goog).replace(";5;", ";6;"), "holdings.csv")),
                  "Imported positions: 1\n" + withoutPrice + " GOOG")
            << c.what;
        EXPECT_EQ(host.item(kGoogIsin)->positions.value("main"), (Position{6, 140.0})) << c.what;
        EXPECT_EQ(host.item("GOOGL")->positions.value("main"), (Position{12, 100.0})) << c.what;
    }

    // Once the sources answer, GOOG lands on its listing and its leftover goes.
    host.itemList = {alphabetA("main"), Item{kGoogIsin, "Alphabet Inc", false, false, {{"main", Position{5, 140.0}}}}};
    host.quoteTable["GOOG"] = FakeHost::at(170, "USD", "Alphabet Inc Class C");
    EXPECT_EQ(csv(goog), "Imported positions: 1");
    EXPECT_EQ(position("GOOG"), (Position{5, 140.0}));
    EXPECT_EQ(position("GOOGL"), (Position{10, 100.0}));
    EXPECT_FALSE(host.item(kGoogIsin));
}

// The replay follows the same rule: GOOGL's ISIN, resolved by an earlier
// import, stays on GOOGL; GOOG's, which no source can answer, never joins
// it by its name but stays under its ISIN, also when imported again.
TEST_F(ImportTest, AnExportNeverJoinsTwoSecuritiesOfOneName) {
    const QByteArray file =
        "Date;Type;ISIN;Name;Shares;Price;Currency\n"
        "2024-01-02;Buy;US02079K3059;Alphabet Inc;10;100;USD\n"
        "2024-02-02;Buy;US02079K1079;Alphabet Inc;5;140;USD\n";
    for (const NoAnswer& c : kNoAnswers) {
        FakeHost host;
        PortfolioImport import{host};
        host.currency = "USD";
        host.portfolioList.append(Portfolio{"K", "konto"});
        host.itemList = {alphabetA("K")};
        host.listingTable[kGooglIsin] = "GOOGL";
        host.stored["GOOGL"] = FakeHost::at(170, "USD", "Alphabet Inc");
        failEverything(host, c.failure);
        for (int time = 1; time <= 2; ++time) {
            EXPECT_EQ(awaitTask(import.importCSV(file, "konto.csv")),
                      QString::fromUtf8("konto – Imported positions: 2\n") + (c.limit ? kLimitNote : kOutageNote) +
                          " Alphabet Inc")
                << c.what << " #" << time;
            ASSERT_EQ(host.itemList.size(), 2) << c.what << " #" << time;
            EXPECT_EQ(host.item("GOOGL")->positions.value("K"), (Position{10, 100.0})) << c.what << " #" << time;
            EXPECT_EQ(host.item(kGoogIsin)->positions.value("K"), (Position{5, 140.0})) << c.what << " #" << time;
        }
    }
}

// A depot re-imported while no source answers: the export shows MSFT sold.
// Without a listing remembered for its ISINs (positions from a holdings
// list, a backup or typed by hand) nothing ties the depot's positions to
// the rows, and the depot stays exactly as it was; with the listings an
// earlier export resolved, the depot becomes the file's result.
TEST_F(ImportTest, ADepotIsTheFilesResultOrAsItWasNeverAMix) {
    const QByteArray file =
        "Date;Type;ISIN;Name;Shares;Price;Currency\n"
        "2024-01-02;Buy;US0378331005;Apple;3;150;USD\n"
        "2024-01-03;Buy;US5949181045;Microsoft;2;300;USD\n"
        "2024-03-01;Sell;US5949181045;Microsoft;2;320;USD\n"
        "2024-04-01;Buy;XS0000000001;Neu AG;4;10;USD\n";
    const QList<Item> before{Item{"AAPL", "Apple", false, false, {{"K", Position{3, 150.0}}}},
                             Item{"MSFT", "Microsoft", false, false, {{"K", Position{2, 300.0}}}}};
    for (const bool remembered : {false, true}) {
        FakeHost host;
        PortfolioImport import{host};
        host.currency = "USD";
        host.portfolioList.append(Portfolio{"K", "konto"});
        host.itemList = before;
        if (remembered) host.listingTable = {{"US0378331005", "AAPL"}, {"US5949181045", "MSFT"}};
        host.stored["AAPL"] = FakeHost::at(190, "USD", "Apple");
        host.stored["MSFT"] = FakeHost::at(410, "USD", "Microsoft");
        const auto refused = failing(TransportError(TransportError::connection, "refused"));
        for (const char* s : {"AAPL", "MSFT", "US0378331005", "US5949181045", "XS0000000001"}) {
            host.quoteFailures[s] = QList<std::exception_ptr>(4, refused);
            host.searchFailures[s] = QList<std::exception_ptr>(4, refused);
        }
        const QString report = awaitTask(import.importCSV(file, "konto.csv"));
        if (!remembered) {
            EXPECT_EQ(report, QString::fromUtf8("konto – ") + kLeftAsItWas + "\n" + kOutageLeftOut + " Apple, Neu AG");
            EXPECT_EQ(host.itemList, before);
            EXPECT_EQ(host.applied, 0);
            continue;
        }
        EXPECT_EQ(report, QString::fromUtf8("konto – Imported positions: 2\n") + kOutageNote + " Neu AG");
        ASSERT_TRUE(host.item("AAPL"));
        EXPECT_EQ(host.item("AAPL")->positions.value("K"), (Position{3, 150.0}));
        EXPECT_FALSE(host.item("MSFT"));
        ASSERT_TRUE(host.item("XS0000000001"));
        EXPECT_EQ(host.item("XS0000000001")->positions.value("K"), (Position{4, 10.0}));
    }
}

namespace {
// IBM typed by hand in Main; an earlier export into "konto" found that
// IBM's ISIN is IBM.DE, the listing of the preferred market.
const QString kIbmIsin = "US4592001014";
const QByteArray kIbmRow = "Symbol;ISIN;Name;Shares;Buy price\nIBM;US4592001014;IBM;5;190\n";
void failIbm(FakeHost& host, std::exception_ptr failure) {
    for (const QString& s : QStringList{"IBM", "IBM.DE", kIbmIsin}) {
        host.quoteFailures[s] = QList<std::exception_ptr>(8, failure);
        host.searchFailures[s] = QList<std::exception_ptr>(8, failure);
    }
}
void healIbm(FakeHost& host) {
    host.quoteFailures.clear();
    host.searchFailures.clear();
    host.quoteTable["IBM"] = FakeHost::at(200, "USD", "IBM");
    host.quoteTable["IBM.DE"] = FakeHost::at(185, "EUR", "IBM");
}
Item ibm(const QString& symbol, const QString& pid, Position p) {
    return Item{symbol, "IBM", false, false, {{pid, p}}};
}
}  // namespace

// A row that gives its symbol lands where an answered import puts it, on
// that symbol, also while no source answers: the listing remembered for its
// ISIN proves only rows that give no symbol. Healed, the same file leaves
// the security on one listing of Main, and what an earlier build put on the
// remembered listing there goes.
TEST_F(ImportTest, ASymbolTheRowGivesWinsOverTheListingRememberedForItsIsin) {
    const Item konto = ibm("IBM.DE", "K", Position{3, 170.0});
    const struct {
        const char* what;
        QString remembered;
        QList<Item> before;
        QString outage;  // the report while no source answers
        QList<Item> duringOutage;
    } cases[] = {
        {"the symbol held by hand",
         "IBM.DE",
         {konto, ibm("IBM", "main", Position{4, 180.0})},
         "Imported positions: 1",
         {konto, ibm("IBM", "main", Position{5, 190.0})}},
        {"what an earlier build left",
         "IBM.DE",
         {Item{"IBM.DE", "IBM", false, false, {{"K", Position{3, 170.0}}, {"main", Position{5, 190.0}}}},
          ibm("IBM", "main", Position{4, 180.0})},
         "Imported positions: 1",
         {konto, ibm("IBM", "main", Position{5, 190.0})}},
        {"the symbol not held, the remembered listing in Main",
         "IBM.DE",
         {Item{"IBM.DE", "IBM", false, false, {{"K", Position{3, 170.0}}, {"main", Position{5, 190.0}}}}},
         "",
         {Item{"IBM.DE", "IBM", false, false, {{"K", Position{3, 170.0}}, {"main", Position{5, 190.0}}}}}},
        {"the remembered listing is the symbol",
         "IBM",
         {konto},
         "Imported positions: 1",
         {konto, Item{"IBM", "IBM", false, false, {{"main", Position{5, 190.0}}}}}},
    };
    for (const auto& c : cases) {
        for (const NoAnswer& n : kNoAnswers) {
            const std::string what = std::string(c.what) + ", " + n.what;
            FakeHost host;
            PortfolioImport import{host};
            host.marketCode = "DE";
            host.portfolioList.append(Portfolio{"K", "konto"});
            host.listingTable[kIbmIsin] = c.remembered;
            host.itemList = c.before;
            failIbm(host, n.failure);
            const QString outage =
                !QString(c.outage).isEmpty()
                    ? c.outage
                    : "Imported positions: 0\n" + (n.limit ? kLimitLeftOut : kOutageLeftOut) + " IBM";
            for (int time = 1; time <= 2; ++time) {
                EXPECT_EQ(awaitTask(import.importCSV(kIbmRow, "holdings.csv")), outage) << what << " #" << time;
                EXPECT_EQ(host.itemList, c.duringOutage) << what << " #" << time;
            }
            healIbm(host);
            EXPECT_EQ(awaitTask(import.importCSV(kIbmRow, "holdings.csv")), "Imported positions: 1") << what;
            ASSERT_TRUE(host.item("IBM")) << what;
            EXPECT_EQ(host.item("IBM")->positions, (QMap<QString, Position>{{"main", Position{5, 190.0}}})) << what;
            const Item* de = host.item("IBM.DE");
            EXPECT_FALSE(de && de->positions.contains("main")) << what;
            if (c.remembered == "IBM.DE") {
                ASSERT_TRUE(de) << what;
                EXPECT_EQ(de->positions.value("K"), (Position{3, 170.0})) << what;
            }
        }
    }
}

// A listing whose suffix names no exchange we know: its currency comes from
// the source that states it before any figure is converted into it. Where
// no source states it, or the source does not answer, a listing found just
// now leaves the row one no source answered; a listing remembered from
// before keeps the holding, without the buy price it cannot convert.
TEST_F(ImportTest, AFigureIsConvertedOnlyIntoACurrencyASourceNames) {
    const QByteArray buy =
        "Date;Type;ISIN;Name;Shares;Price;Currency\n"
        "2024-01-02;Buy;SG1L01001701;DBS Group;10;20;EUR\n";
    const QByteArray value = "ISIN;Name;Value\nSG1L01001701;DBS Group;360\n";
    const QString isin = "SG1L01001701";
    const struct {
        const char* what;
        std::optional<QString> stated;  // by the source, asked
        std::exception_ptr failure;     // the source's answer to that question
        bool remembered;                // the ISIN's listing found before
        QString buyReport;
        std::optional<Position> onListing;
        std::optional<Position> underIsin;
        QString valueReport;
    } cases[] = {
        {"stated", "SGD", nullptr, false, "", Position{10, 29.0}, std::nullopt, "Imported positions: 1"},
        {"stated nowhere", std::nullopt, nullptr, false, "\n" + kOutageNote + " DBS Group", std::nullopt,
         Position{10, 20.0},
         "Imported positions: 0\n" + QString::fromUtf8("Not imported – no price to turn its value into shares:") +
             " SG1L01001701"},
        {"refused", std::nullopt, failing(TransportError(TransportError::connection, "refused")), false,
         "\n" + kOutageNote + " DBS Group", std::nullopt, Position{10, 20.0},
         "Imported positions: 0\n" + QString::fromUtf8("Not imported – no price to turn its value into shares:") +
             " SG1L01001701"},
        {"a lasting limit", std::nullopt, failing(limited(std::chrono::hours(10))), false,
         "\n" + kLimitNote + " DBS Group", std::nullopt, Position{10, 20.0},
         "Imported positions: 0\n" + QString::fromUtf8("Not imported – no price to turn its value into shares:") +
             " SG1L01001701"},
        {"remembered, stated nowhere", std::nullopt, nullptr, true,
         "\n" + QString::fromUtf8("Added without buy price – no exchange rate:") + " DBS Group",
         Position{10, std::nullopt}, std::nullopt,
         "Imported positions: 0\n" + QString::fromUtf8("Not imported – no price to turn its value into shares:") +
             " SG1L01001701"},
    };
    for (const auto& c : cases) {
        SymbolInfo::reload();
        FakeHost host;
        PortfolioImport import{host};
        host.rates["SGD"] = 1.45;
        host.searchTable[isin] = {SearchResult{"D05.SI", "Dbs Group Holdings", "EQUITY", "SI"}};
        host.quoteTable["D05.SI"] = FakeHost::at(36, "EUR", "Dbs Group Holdings");
        if (c.stated) host.currencyTable["D05.SI"] = *c.stated;
        if (c.failure) host.currencyFailures["D05.SI"] = QList<std::exception_ptr>(4, c.failure);
        if (c.remembered) host.listingTable[isin] = "D05.SI";
        EXPECT_EQ(awaitTask(import.importCSV(buy, "Depot 2024.csv")),
                  QString::fromUtf8("Depot 2024 – Imported positions: 1") + c.buyReport)
            << c.what;
        const auto on = [&host](const QString& symbol) -> std::optional<Position> {
            const Item* item = host.item(symbol);
            if (!item || !item->positions.contains(host.active)) return std::nullopt;
            return item->positions.value(host.active);
        };
        EXPECT_EQ(on("D05.SI"), c.onListing) << c.what;
        EXPECT_EQ(on(isin), c.underIsin) << c.what;
        if (c.stated) {
            EXPECT_EQ(host.stored.value("D05.SI").currency, *c.stated) << c.what;
        }

        SymbolInfo::reload();
        if (c.failure) host.currencyFailures["D05.SI"] = QList<std::exception_ptr>(4, c.failure);
        host.active = "main";
        host.currency = "SGD";
        EXPECT_EQ(awaitTask(import.importCSV(value, "holdings.csv")), c.valueReport) << c.what;
        const Item* item = host.item("D05.SI");
        EXPECT_EQ(item && item->positions.contains("main"), bool(c.stated)) << c.what;
        if (c.stated) {
            EXPECT_DOUBLE_EQ(item->positions.value("main").shares, 10) << c.what;
        }
    }
}
