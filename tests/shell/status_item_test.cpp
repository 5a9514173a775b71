#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QIcon>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "bus_thread.h"
#include "platform/gui/notifier_item.h"
#include "shell/shell.h"
#include "text/translation.h"

namespace {
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");

// The tray's side of the protocol: records which items registered.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")

public:
    QStringList registered() {
        std::lock_guard lock(mutex_);
        return items_;
    }

public Q_SLOTS:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& service) {
        std::lock_guard lock(mutex_);
        items_ << service;
    }

private:
    std::mutex mutex_;
    QStringList items_;
};

// Collects the label signal as a tray would see it.
class LabelSignals : public QObject {
    Q_OBJECT

public:
    QStringList labels;

public Q_SLOTS:
    void onLabel(const QString& label, const QString&) { labels << label; }
};

// Collects the menu's signals as a tray would hear them.
class MenuSignals : public QObject {
    Q_OBJECT

public:
    QList<QDBusMessage> heard;
    bool got(const QString& member) const {
        return std::any_of(heard.begin(), heard.end(), [&](const QDBusMessage& m) { return m.member() == member; });
    }

public Q_SLOTS:
    void onSignal(const QDBusMessage& message) { heard << message; }
};

// A D-Bus client in the test's session, on its own connection.
class Client {
public:
    Client() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray-client"))) {}
    ~Client() { QDBusConnection::disconnectFromBus(QStringLiteral("tray-client")); }
    QDBusConnection& bus() { return bus_; }

    // Calls without blocking this thread, which serves the item.
    QDBusMessage call(QDBusMessage message) {
        QDBusPendingCall pending = bus_.asyncCall(message);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 5000));
        return pending.reply();
    }
    QVariantMap properties(const QString& service) {
        QDBusMessage m = QDBusMessage::createMethodCall(service, NotifierItem::itemPath,
                                                        "org.freedesktop.DBus.Properties", "GetAll");
        m << itemInterface;
        const QDBusMessage reply = call(m);
        if (reply.type() != QDBusMessage::ReplyMessage) return {};
        return qdbus_cast<QVariantMap>(reply.arguments().at(0));
    }
    QDBusMessage itemCall(const QString& service, const QString& method, const QVariantList& args) {
        QDBusMessage m = QDBusMessage::createMethodCall(service, NotifierItem::itemPath, itemInterface, method);
        m.setArguments(args);
        return call(m);
    }
    QDBusMessage menuCall(const QString& service, const QString& method, const QVariantList& args) {
        QDBusMessage m = QDBusMessage::createMethodCall(service, NotifierItem::menuPath, menuInterface, method);
        m.setArguments(args);
        return call(m);
    }
    // The menu's entries as a tray reads them, "—" for the separator.
    QStringList menuLabels(const QString& service) {
        const QDBusMessage reply = menuCall(service, "GetLayout", {0, -1, QStringList()});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        if (reply.arguments().size() != 2) return {};
        const auto layout = qdbus_cast<DBusMenuLayout>(reply.arguments().at(1));
        QStringList labels;
        for (const DBusMenuLayout& child : layout.children)
            labels << (child.properties.value("type").toString() == "separator"
                           ? QString::fromUtf8("—")
                           : child.properties.value("label").toString());
        return labels;
    }
    QString menuProperty(const QString& service, const QString& name) {
        QDBusMessage m = QDBusMessage::createMethodCall(service, NotifierItem::menuPath,
                                                        "org.freedesktop.DBus.Properties", "Get");
        m << menuInterface << name;
        const QDBusMessage reply = call(m);
        return reply.arguments().isEmpty() ? QString() : qdbus_cast<QDBusVariant>(reply.arguments().at(0)).variant().toString();
    }

private:
    QDBusConnection bus_;
};

QIcon chart() { return QIcon(QStringLiteral(":/icons/vendane.svg")); }
// Each test program runs its own tray under its own name: they share one bus.
QString trayName() { return QStringLiteral("org.vendane.test.tray.p%1").arg(QCoreApplication::applicationPid()); }
}  // namespace

TEST(NotifierItem, ShowsTheTextAsLabelAndTooltipAndTheChartIconAlways) {
    if (!haveSessionBus()) GTEST_SKIP() << "no session bus";
    NotifierItem item(chart(), QDBusConnection::sessionBus());
    ASSERT_TRUE(item.publish());
    Client client;
    LabelSignals seen;
    ASSERT_TRUE(client.bus().connect(item.serviceName(), NotifierItem::itemPath, itemInterface, "XAyatanaNewLabel",
                                     &seen, SLOT(onLabel(QString, QString))));

    QVariantMap props = client.properties(item.serviceName());
    EXPECT_EQ(props.value("Id").toString(), "vendane");
    EXPECT_EQ(props.value("Title").toString(), "Vendane");
    EXPECT_EQ(props.value("Status").toString(), "Active");
    EXPECT_EQ(props.value("Category").toString(), "ApplicationStatus");
    EXPECT_EQ(props.value("XAyatanaLabel").toString(), "");  // no text yet: the icon alone
    EXPECT_FALSE(props.value("ItemIsMenu").toBool());
    EXPECT_EQ(qdbus_cast<QDBusObjectPath>(props.value("Menu")).path(), NotifierItem::menuPath);
    const auto pixmaps = qdbus_cast<IconPixmapList>(props.value("IconPixmap"));
    ASSERT_FALSE(pixmaps.isEmpty());
    for (const IconPixmap& p : pixmaps) EXPECT_EQ(p.data.size(), p.width * p.height * 4);

    const QString text = QString::fromUtf8("DAX 18.234 +0,52 %   BTC 61.020 −1,2 %");
    item.setText(text);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !seen.labels.isEmpty(); }, 5000));
    EXPECT_EQ(seen.labels, QStringList{text});
    props = client.properties(item.serviceName());
    EXPECT_EQ(props.value("XAyatanaLabel").toString(), text);
    EXPECT_EQ(props.value("XAyatanaLabelGuide").toString(), text);
    const auto tip = qdbus_cast<ToolTip>(props.value("ToolTip"));
    EXPECT_EQ(tip.title, "Vendane");
    EXPECT_EQ(tip.description, text);
    EXPECT_FALSE(qdbus_cast<IconPixmapList>(props.value("IconPixmap")).isEmpty());

    item.setText(QString());  // no quote any more: back to the icon alone
    props = client.properties(item.serviceName());
    EXPECT_EQ(props.value("XAyatanaLabel").toString(), "");
}

TEST(NotifierItem, ActivationTogglesAndRemembersWhereTheClickWas) {
    if (!haveSessionBus()) GTEST_SKIP() << "no session bus";
    NotifierItem item(chart(), QDBusConnection::sessionBus());
    ASSERT_TRUE(item.publish());
    QSignalSpy activated(&item, &StatusItem::activated);
    Client client;
    EXPECT_EQ(client.itemCall(item.serviceName(), "Activate", {12, 34}).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(QTest::qWaitFor([&] { return activated.size() == 1; }, 5000));
    EXPECT_EQ(item.anchor(), QRectF(12, 34, 0, 0));
    client.itemCall(item.serviceName(), "Activate", {0, 0});  // the host does not know
    EXPECT_TRUE(QTest::qWaitFor([&] { return activated.size() == 2; }, 5000));
    EXPECT_EQ(item.anchor(), QRectF());
}

TEST(NotifierItem, TheMenuOffersOpenImportAndQuit) {
    if (!haveSessionBus()) GTEST_SKIP() << "no session bus";
    NotifierItem item(chart(), QDBusConnection::sessionBus());
    item.setMenuTexts("Open", QString::fromUtf8("Import…"), "Quit");
    ASSERT_TRUE(item.publish());
    Client client;

    EXPECT_EQ(client.menuLabels(item.serviceName()),
              (QStringList{"Open", QString::fromUtf8("Import…"), QString::fromUtf8("—"), "Quit"}));

    QSignalSpy triggered(&item, &StatusItem::triggered);
    const QList<std::pair<int, StatusItem::Entry>> entries = {
        {NotifierItem::openId, StatusItem::Entry::open},
        {NotifierItem::importId, StatusItem::Entry::import},
        {NotifierItem::quitId, StatusItem::Entry::quit},
    };
    for (const auto& [id, entry] : entries) {
        client.menuCall(item.serviceName(), "Event",
                        {id, QString("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !triggered.isEmpty(); }, 5000));
        EXPECT_EQ(triggered.takeFirst().at(0).value<StatusItem::Entry>(), entry);
    }
    client.menuCall(item.serviceName(), "Event", {NotifierItem::importId, QString("hovered"),
                                                  QVariant::fromValue(QDBusVariant(QString())), 0u});
    QTest::qWait(50);
    EXPECT_TRUE(triggered.isEmpty());  // only clicks act
}

TEST(NotifierItem, ANewLanguageRelabelsTheMenuAndTellsTheTray) {
    if (!haveSessionBus()) GTEST_SKIP() << "no session bus";
    auto* item = new NotifierItem(chart(), QDBusConnection::sessionBus());
    ASSERT_TRUE(item->publish());
    const QString service = item->serviceName();
    Shell shell(item, nullptr);
    Client client;
    MenuSignals tray;
    for (const char* name : {"LayoutUpdated", "ItemsPropertiesUpdated"})
        ASSERT_TRUE(client.bus().connect(service, NotifierItem::menuPath, menuInterface, name, &tray,
                                         SLOT(onSignal(QDBusMessage))));
    const QString dash = QString::fromUtf8("—");
    EXPECT_EQ(client.menuLabels(service), (QStringList{"Open", QString::fromUtf8("Import…"), dash, "Quit"}));
    EXPECT_EQ(client.menuProperty(service, "TextDirection"), "ltr");

    for (const QString lang : {"de", "ar", "en"}) {
        tray.heard.clear();
        Languages::setLang(lang);
        const QStringList expected{t("Open"), t(QString::fromUtf8("Import…")), dash, t("Quit")};
        EXPECT_EQ(expected[0] == "Open", lang == "en");
        ASSERT_TRUE(QTest::qWaitFor([&] { return tray.got("LayoutUpdated") && tray.got("ItemsPropertiesUpdated"); },
                                    5000))
            << lang.toStdString();
        EXPECT_EQ(client.menuLabels(service), expected) << lang.toStdString();
        // The labels come along with the announcement.
        for (const QDBusMessage& m : tray.heard) {
            if (m.member() != "ItemsPropertiesUpdated") continue;
            const auto updated = qdbus_cast<DBusMenuItemList>(m.arguments().at(0));
            ASSERT_FALSE(updated.isEmpty());
            EXPECT_EQ(updated.first().properties.value("label").toString(), expected[0]);
        }
        EXPECT_EQ(client.menuProperty(service, "TextDirection"), lang == "ar" ? "rtl" : "ltr");
    }
}

TEST(StatusItem, AWatcherGetsOurNotifierItem) {
    if (!haveSessionBus()) GTEST_SKIP() << "no session bus";
    BusThread tray(QStringLiteral("tray"));
    auto* watcher = tray.make<FakeWatcher>();
    ASSERT_TRUE(tray.bus().registerObject("/StatusNotifierWatcher", watcher, QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(tray.bus().registerService(trayName()));

    std::unique_ptr<StatusItem> item(StatusItem::create(chart(), nullptr, trayName()));
    auto* notifier = dynamic_cast<NotifierItem*>(item.get());
    ASSERT_NE(notifier, nullptr);
    EXPECT_EQ(watcher->registered(), QStringList{notifier->serviceName()});

    tray.bus().unregisterService(trayName());
    tray.destroy(watcher);
}

TEST(StatusItem, WithoutAWatcherItFallsBackToTheTrayIconOrNothing) {
    const QString nobody = trayName() + "none";
    std::unique_ptr<StatusItem> item(StatusItem::create(chart(), nullptr, nobody));
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        ASSERT_NE(dynamic_cast<TrayIconItem*>(item.get()), nullptr);
        item->setText("DAX 18.234");
        EXPECT_EQ(item->text(), "DAX 18.234");
    } else {
        EXPECT_EQ(item, nullptr);  // no tray at all: the shell opens the panel as a window
    }
}

#include "status_item_test.moc"
