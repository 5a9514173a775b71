#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include "platform/prefs.h"
#include "store_fixture.h"
#include "support/fake_notifications.h"

namespace {
class StoreAlerts : public StoreWithoutBar {
protected:
    PriceAlert alert(const QString& symbol, PriceAlert::Kind kind, double value, bool active = true) {
        PriceAlert a;
        a.symbol = symbol;
        a.name = symbol == "GC=F" ? "Gold" : symbol;
        a.kind = kind;
        a.value = value;
        a.active = active;
        return a;
    }
};

// Translation files for one test: line i of en.txt is line i of the language.
class Texts {
public:
    Texts(const QString& lang, const QStringList& english, const QStringList& translated) {
        write("en.txt", english);
        write(lang + ".txt", translated);
        previous_ = Languages::folder();
        Languages::setFolder(dir_.path());
    }
    ~Texts() { Languages::setFolder(previous_); }

private:
    void write(const QString& name, const QStringList& lines) {
        QFile f(dir_.path() + "/" + name);
        f.open(QIODevice::WriteOnly);
        f.write(lines.join('\n').toUtf8() + "\n");
    }
    QTemporaryDir dir_;
    QString previous_;
};
}  // namespace

TEST_F(StoreAlerts, WhenAnAlertFires) {
    struct Case {
        PriceAlert::Kind kind;
        double value;
        double price;
        double previousClose;
        bool active;
        bool fires;
    };
    using K = PriceAlert::Kind;
    const Case cases[] = {
        {K::above, 100, 100, 90, true, true},   {K::above, 100, 99.99, 90, true, false},
        {K::below, 100, 100, 110, true, true},  {K::below, 100, 100.01, 110, true, false},
        {K::move, 2, 97.5, 100, true, true},    {K::move, 2, 101.9, 100, true, false},
        {K::move, 0, 5, 0, true, true},         {K::above, 1, 100, 90, false, false},
    };
    for (const Case& c : cases) {
        store->setAlerts({});
        store->addAlert(alert("S", c.kind, c.value, c.active));
        drain(20);
        store->setQuote("S", quoteOf(c.price, c.previousClose));
        awaitTask(store->refresh());
        ASSERT_EQ(store->alerts().size(), 1);
        EXPECT_EQ(store->alerts()[0].active, c.active && !c.fires) << int(c.kind) << " " << c.value << " at " << c.price;
    }
}

TEST_F(StoreAlerts, TheNotificationsTextInEnglishAndGerman) {
    FakeNotifications server({"body", "body-markup"});
    if (!server.ready()) GTEST_SKIP() << "no dbus-daemon";
    Texts texts("de", {"Price rose above", "Price fell below", "Moved today"},
                {"Kurs stieg über", "Kurs fiel unter", "Heute bewegt"});

    market.quote("GC=F", quoteOf(2345.5, 2400));
    store->setAlerts({alert("GC=F", PriceAlert::Kind::above, 2300), alert("GC=F", PriceAlert::Kind::move, 2)});
    awaitTask(store->refresh());
    ASSERT_TRUE(server.waitFor(2));
    EXPECT_EQ(server.received()[0].summary, "Gold: $2,345.50");
    EXPECT_EQ(server.received()[0].body, "Price rose above $2,300.00");
    EXPECT_EQ(server.received()[1].body, "Moved today -2.27%");
    // Each alert is its own notification, and spent.
    EXPECT_EQ(server.received()[1].replacesId, 0u);
    for (const PriceAlert& a : store->alerts()) EXPECT_FALSE(a.active);
    EXPECT_FALSE(Prefs::shared().json("alerts")->toArray().at(0).toObject().value("active").toBool());

    store->setLanguage("de");
    market.quote("BMW.DE", quoteOf(80, 80, "EUR"));
    market.quote("SAP.DE", quoteOf(97.5, 100, "EUR"));
    store->setAlerts({alert("BMW.DE", PriceAlert::Kind::below, 85.5), alert("BMW.DE", PriceAlert::Kind::move, 0),
                      alert("SAP.DE", PriceAlert::Kind::move, 2)});
    awaitTask(store->refresh());
    ASSERT_TRUE(server.waitFor(5));
    EXPECT_EQ(server.received()[2].summary, QString::fromUtf8("BMW.DE: 80,00\u00A0€"));
    EXPECT_EQ(server.received()[2].body, QString::fromUtf8("Kurs fiel unter 85,50\u00A0€"));
    EXPECT_EQ(server.received()[3].body, "Heute bewegt +0,00 %");
    // A fall carries its own minus and no plus.
    EXPECT_EQ(server.received()[4].body, "Heute bewegt -2,50 %");
}

TEST_F(StoreAlerts, ListOperations) {
    market.quote("A", quoteOf(1, 1));
    const PriceAlert a1 = alert("A", PriceAlert::Kind::above, 5);
    const PriceAlert b1 = alert("B", PriceAlert::Kind::below, 5);
    const PriceAlert a2 = alert("A", PriceAlert::Kind::move, 5, false);
    store->addAlert(a1);
    ASSERT_TRUE(spinUntil([&] { return store->quotes().contains("A"); }));  // its quote is fetched
    store->addAlert(b1);
    store->addAlert(a2);
    EXPECT_EQ(store->alerts("A"), (QList<PriceAlert>{a1, a2}));
    EXPECT_TRUE(store->alerts("Z").isEmpty());

    store->removeAlert(b1.id);
    EXPECT_EQ(store->alerts(), (QList<PriceAlert>{a1, a2}));
    Prefs::shared().remove("alerts");
    store->removeAlert(QUuid::createUuid());  // unknown: unchanged, still saved
    EXPECT_EQ(store->alerts().size(), 2);
    EXPECT_TRUE(Prefs::shared().contains("alerts"));
}
