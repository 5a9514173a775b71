#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include "platform/prefs.h"
#include "store_fixture.h"
#include "support/fake_notifications.h"

namespace {
using StoreImportTest = StoreTest;
}

TEST_F(StoreImportTest, DroppedFilesEndInTheStoreTheBannerAndAnEscapedNotice) {
    FakeNotifications server({"body", "body-markup"});
    if (!server.ready()) GTEST_SKIP() << "no dbus-daemon";
    Prefs::shared().setJson("bar", QJsonArray());
    auto store = makeStore();
    market.quote("SAP.DE", quoteOf(120, 118, "EUR"));

    QTemporaryDir dir;
    QFile file(dir.filePath("holdings.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Symbol;Name;Shares\nSAP.DE;SAP;10\n;<b>Fish & Chips</b>;2\n");
    file.close();

    store->importFiles({file.fileName()});
    ASSERT_TRUE(spinUntil([&] { return store->importMessage().has_value(); }));
    const QString note = QString::fromUtf8("Added without price – enter it manually:");
    EXPECT_EQ(*store->importMessage(), "Imported positions: 2\n" + note + " <b>Fish & Chips</b>");
    const auto sap = store->position(store->item(DetailRef{"SAP.DE", "SAP"}), QString("main"));
    ASSERT_TRUE(sap);
    EXPECT_EQ(sap->shares, 10);
    EXPECT_TRUE(store->position(store->item(DetailRef{"<B>FISH & CHIPS</B>", ""}), QString("main")));

    // Text from the file must not become markup in the notice.
    ASSERT_TRUE(server.waitFor(1));
    EXPECT_EQ(server.received()[0].body,
              "Imported positions: 2\n" + note + " &lt;b&gt;Fish &amp; Chips&lt;/b&gt;");
}
