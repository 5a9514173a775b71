// The page's widget-free parts: picker options, bar groups, trimming, the
// menu-bar menu and the backup files.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/prefs.h"
#include "settings/core/backup_files.h"
#include "settings/core/choices.h"
#include "settings/core/menu_bar_choice.h"
#include "settings_fixture.h"
#include "text/translation.h"

namespace {
// Splitting the options into columns lets a test compare the stored codes and the shown texts
// separately, each in list order.
QStringList values(const QList<Choices::Option>& options) {
    QStringList out;
    for (const auto& o : options) out << o.value;
    return out;
}
QStringList texts(const QList<Choices::Option>& options) {
    QStringList out;
    for (const auto& o : options) out << o.text;
    return out;
}
}  // namespace

TEST(Choices, PickerOptionsInTheirOrder) {
    EXPECT_EQ(values(Choices::appearances()), QStringList({"system", "light", "dark"}));
    EXPECT_EQ(texts(Choices::appearances()), QStringList({"System", "Light", "Dark"}));
    EXPECT_EQ(values(Choices::currencies()), QStringList({"USD", "EUR", "CHF", "GBP", "JPY", "CAD", "AUD"}));
    EXPECT_EQ(values(Choices::brokers()), QStringList({"tr", "scalable", "ing", "comdirect", "flatex"}));
    EXPECT_EQ(texts(Choices::brokers()).first(), "Trade Republic");
    EXPECT_EQ(Choices::languages().size(), 16);
    EXPECT_EQ(Choices::languages().at(1), (Choices::Option{"Deutsch", "de"}));
}

TEST(Choices, RefreshIntervalsReadTheSameInEveryLanguage) {
    const QList<QPair<QString, double>> expected{{"15 s", 15}, {"30 s", 30}, {"1 min", 60}, {"5 min", 300}};
    EXPECT_EQ(Choices::refreshIntervals(), expected);
    // The language belongs to the whole process, so the same call is made again under German and
    // must give the same four pairs.
    Languages::setLang("de");
    EXPECT_EQ(Choices::refreshIntervals(), expected);
    // No fixture resets the language for these plain tests. Without this line a later one that
    // expects English, such as "Germany" for the second market, would read German.
    Languages::setLang("en");
}

TEST(Choices, MarketsAreNamedInTheInterfaceLanguageAndStoreTheirCodes) {
    const QStringList codes{"US", "DE", "GB", "FR", "NL", "IT", "ES", "CH", "AT", "CA", "JP"};
    EXPECT_EQ(values(Choices::markets()), codes);
    EXPECT_EQ(Choices::markets().at(1).text, "Germany");
    Languages::setLang("de");
    // Only the texts may follow the language. The codes are what gets stored, so a choice made in
    // English must still be found in German.
    EXPECT_EQ(values(Choices::markets()), codes);
    EXPECT_EQ(Choices::markets().at(1).text, "Deutschland");
    // Position 7 counts from zero in the list above, which makes it "CH".
    EXPECT_EQ(Choices::markets().at(7).text, "Schweiz");
    Languages::setLang("en");
    // A code no locale names stands for itself.
    EXPECT_EQ(Choices::regionName("QQ", "en_US"), "QQ");
}

TEST(Choices, BarGroupsFollowTheSymbolsEnding) {
    struct Case {
        const char* symbol;
        BarKind kind;
    };
    // Index is what remains when no ending matches. "BTC-GBP" lands there because only the dollar
    // and euro endings appear as crypto here, and "x=f" because the ending is compared with its
    // case: "GC=F" is a commodity, a small "f" is not.
    for (const Case& c : {Case{"EURUSD=X", BarKind::fx}, Case{"GC=F", BarKind::commodity},
                          Case{"BTC-USD", BarKind::crypto}, Case{"ETH-EUR", BarKind::crypto},
                          Case{"BTC-GBP", BarKind::index}, Case{"000001.SS", BarKind::index},
                          Case{"^GSPC", BarKind::index}, Case{"x=f", BarKind::index}})
        EXPECT_EQ(BarKinds::of(c.symbol), c.kind) << c.symbol;

    // The sizes and end points pin the offered chips, so adding or moving one means changing these
    // numbers too. Each chip is a pair of symbol first and name second.
    EXPECT_EQ(Choices::barChips(BarKind::index).size(), 18);
    EXPECT_EQ(Choices::barChips(BarKind::fx).size(), 6);
    EXPECT_EQ(Choices::barChips(BarKind::crypto).size(), 4);
    EXPECT_EQ(Choices::barChips(BarKind::commodity).size(), 6);
    EXPECT_EQ(Choices::barChips(BarKind::index).first(), qMakePair(QString("^GSPC"), QString("S&P 500")));
    EXPECT_EQ(Choices::barChips(BarKind::index).last().first, "000001.SS");
    EXPECT_EQ(Choices::barChips(BarKind::commodity).first().first, "GC=F");
}

TEST(Choices, VersionLineAndHotKeyNote) {
    EXPECT_EQ(Choices::versionLine("1.2.0"), "Version 1.2.0");
    // An empty version still gives a full line, with an en dash in the number's place.
    EXPECT_EQ(Choices::versionLine(""), QString("Version \u2013"));

    EXPECT_FALSE(Choices::hotKeyNote(true, true).warning);
    EXPECT_FALSE(Choices::hotKeyNote(false, false).warning);  // off by choice: nothing to warn about
    // The first argument says whether the key is switched on, the second whether it was
    // registered. Only on without registered warns, and the text then names the command that does
    // the same job.
    const Choices::HotKeyNote failed = Choices::hotKeyNote(true, false);
    EXPECT_TRUE(failed.warning);
    EXPECT_TRUE(failed.text.contains("vendane --toggle"));
}

// The lists overlap on purpose. "^GDAXI" is both a favorite and a bar entry under two names, SAP
// is the only pinned favorite though it is second, and BMW is held in a portfolio without being a
// favorite.
class MenuBarChoiceTest : public SettingsTest {
protected:
    void SetUp() override {
        store = makeStore();
        store->setItems({Item{"AAPL", "Apple", true, false, {}}, Item{"SAP.DE", "SAP", true, true, {}},
                         Item{"^GDAXI", "DAX Index", true, false, {}},
                         Item{"BMW.DE", "BMW", false, false, {{"main", Position{1, std::nullopt}}}}});
        store->setIndices({Item{"^GDAXI", "DAX", true, false, {}}, Item{"GC=F", "Gold", true, false, {}}});
    }
    std::unique_ptr<Store> store;
};

TEST_F(MenuBarChoiceTest, FavoritesPinnedFirstThenBarEntriesOnce) {
    // SAP moves ahead of Apple because it is pinned. "^GDAXI" comes once, at its favorite's place
    // and with the favorite's name "DAX Index", so only Gold is left to add from the bar.
    const QList<MenuBarChoice::Candidate> expected{
        {"SAP.DE", "SAP"}, {"AAPL", "Apple"}, {"^GDAXI", "DAX Index"}, {"GC=F", "Gold"}};
    EXPECT_EQ(MenuBarChoice::candidates(*store), expected);
}

TEST_F(MenuBarChoiceTest, LabelNamesNoneOneOrCounts) {
    struct Case {
        QStringList symbols;
        QString label;
    };
    // A single symbol is named even when the menu would not offer it: BMW is found among the
    // items, and TSLA, known nowhere, stands as its own symbol. From several on, only the number
    // counts, unknown symbols included.
    for (const Case& c : {Case{{}, "Icon only"}, Case{{"GC=F"}, "Gold"}, Case{{"^GDAXI"}, "DAX Index"},
                          Case{{"BMW.DE"}, "BMW"}, Case{{"TSLA"}, "TSLA"},
                          Case{{"AAPL", "GC=F", "TSLA"}, "3 selected"}}) {
        store->setMenuBarSymbols(c.symbols);
        EXPECT_EQ(MenuBarChoice::label(*store), c.label) << c.symbols.join(',').toStdString();
    }
}

class BackupFilesTest : public SettingsTest {
protected:
    void SetUp() override { store = makeStore(); }
    // Only builds the path; the file need not exist, which the tests for missing files rely on.
    QString path(const QString& name) const { return dir.filePath(name); }
    std::unique_ptr<Store> store;
    QTemporaryDir dir;
};

TEST_F(BackupFilesTest, ExportThenImportRestoresTheLists) {
    store->addPortfolio("Trade Republic");
    store->toggleFavorite("AAPL", "Apple");
    EXPECT_EQ(BackupFiles::exportTo(*store, path("backup.json")), "Exported.");
    // Emptying the items first means the favorite found after the import can only have come from
    // the file.
    store->setItems({});
    EXPECT_EQ(BackupFiles::importFrom(*store, path("backup.json")), "Imported.");
    EXPECT_TRUE(store->isFavorite("AAPL"));
    // The portfolios were not cleared before the import, so two shows that the imported ones are
    // not appended to those already there.
    EXPECT_EQ(store->portfolios().size(), 2);
    // After an import the active portfolio is "all", not the id of one of the restored ones.
    EXPECT_EQ(store->activePortfolio(), "all");
}

TEST_F(BackupFilesTest, ExportToAPlaceThatCannotBeWrittenFails) {
    // A file in the folder's place fails for every user, while a folder without write permission
    // would still let root write.
    QFile plain(path("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // A folder can never be made where a file stands.
    EXPECT_EQ(BackupFiles::exportTo(*store, path("plain/backup.json")), "Export failed.");
}

TEST_F(BackupFilesTest, AFileThatIsNoBackupChangesNothing) {
    // This favorite is the witness: it must survive all three refused imports below.
    store->toggleFavorite("AAPL", "Apple");
    QFile other(path("other.json"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // Two of the lists are present and readable, so the message has to name the first one that is
    // absent, "portfolios".
    other.write(R"({"items": [], "bar": []})");
    other.close();
    // The store's reason: which list could not be read, in the user's language.
    EXPECT_EQ(BackupFiles::importFrom(*store, path("other.json")),
              "This file is not a Vendane backup (portfolios: missing).");
    store->setLanguage("de");
    EXPECT_EQ(BackupFiles::importFrom(*store, path("other.json")),
              "Diese Datei ist keine Vendane-Sicherung (portfolios: fehlt).");
    store->setLanguage("en");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // An array at the top level has no lists to look for, so the message comes without a reason in
    // brackets.
    other.write("[1, 2, 3]");
    other.close();
    EXPECT_EQ(BackupFiles::importFrom(*store, path("other.json")), "This file is not a Vendane backup.");
    EXPECT_TRUE(store->isFavorite("AAPL"));
}

TEST_F(BackupFilesTest, AFileThatCannotBeReadSaysWhy) {
    const QString missing = BackupFiles::importFrom(*store, path("gone.json"));
    EXPECT_TRUE(missing.startsWith("Could not read this file: ")) << missing.toStdString();
    // Something must follow the prefix, but its wording is left open because it may differ between
    // systems.
    EXPECT_GT(missing.size(), QString("Could not read this file: ").size());

    // A folder exists under its name and still cannot be read as a file, which is a different
    // failure from a missing one.
    QDir(dir.path()).mkdir("folder.json");
    const QString folder = BackupFiles::importFrom(*store, path("folder.json"));
    EXPECT_TRUE(folder.startsWith("Could not read this file: ")) << folder.toStdString();
}
