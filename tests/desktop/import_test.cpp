// An import as a user follows it in the real application: the panel names the
// file while it is imported, and an import cut short by a quit or a kill is
// named at the next start with the advice to import the file again.
#include <QFile>
#include <QTemporaryDir>

#include "desktop/desktop_test.h"

namespace {
struct Ending {
    const char* name;
    std::function<bool(DesktopSession&)> end;
};

const Ending endings[] = {
    {"Quit", [](DesktopSession& d) { return d.trayMenuClick(QStringLiteral("Quit")); }},
    {"Kill", [](DesktopSession& d) { return d.killApp(); }},
};

void PrintTo(const Ending& ending, std::ostream* os) { *os << ending.name; }

class ImportCutShort : public DesktopTest, public ::testing::WithParamInterface<Ending> {};
}  // namespace

TEST_P(ImportCutShort, IsNamedAtTheNextStart) {
    // A slow service: each of the ten rows takes a second.
    QByteArray csv = "Symbol;Shares\n";
    for (int i = 0; i < 10; ++i) {
        const QString symbol = QStringLiteral("R%1").arg(i);
        desktop->eodhd().quote(symbol, 10, 9);
        csv += symbol.toLatin1() + ";" + QByteArray::number(i + 1) + "\n";
    }
    desktop->eodhd().delay(1000);
    ASSERT_TRUE(desktop->storeSecret(QStringLiteral("eodhd"), QStringLiteral("test-key")));
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("holdings.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(csv);
    file.close();
    ASSERT_TRUE(startShown(returningUser(), [this] { desktop->clickTray(); }));

    // The file handed over as a file manager hands it: the panel says it is
    // being imported.
    ASSERT_EQ(desktop->runLauncher({file.fileName()}), 0);
    ASSERT_TRUE(desktop->control(QString::fromUtf8("Importing holdings.csv …")));
    desktop->shot(QStringLiteral("ImportCutShort-under-way"));

    ASSERT_TRUE(GetParam().end(*desktop));
    ASSERT_TRUE(desktop->waitFor([this] { return !desktop->appRunning(); }));

    ASSERT_TRUE(desktop->startApp());
    ASSERT_TRUE(desktop->clickTray());
    ASSERT_TRUE(desktop->waitFor([this] { return desktop->panelShown(); }));
    EXPECT_TRUE(desktop->control(QStringLiteral(
        "The import of holdings.csv did not finish: Vendane ended while it ran. Please import the file again.")));
}

INSTANTIATE_TEST_SUITE_P(Endings, ImportCutShort, ::testing::ValuesIn(endings),
                         [](const auto& info) { return std::string(info.param.name); });
