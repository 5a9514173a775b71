#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>

#include "bus_thread.h"
#include "platform/gui/dbus_types.h"
#include "platform/gui/portal.h"

namespace {
const QString desktopPath = QString::fromLatin1(Portal::path);
// Each test program runs its own portal under its own name: they share one bus.
QString portalName() { return QStringLiteral("org.vendane.test.portal.p%1").arg(QCoreApplication::applicationPid()); }

class FakeSettings : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit FakeSettings(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    std::atomic<uint> scheme{1};
    std::atomic<bool> doubleWrapped{false};

public Q_SLOTS:
    QDBusVariant Read(const QString&, const QString&) {
        QVariant v = QVariant::fromValue(uint(scheme));
        if (doubleWrapped) v = QVariant::fromValue(QDBusVariant(v));
        return QDBusVariant(v);
    }
};

// The portal's global-shortcut side: answers each request with a Response
// signal on the request's own path, as the real one does.
class FakeShortcuts : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)

public:
    FakeShortcuts(QObject* parent, QDBusConnection bus) : QDBusAbstractAdaptor(parent), bus_(bus) {}
    uint version() const { return 1; }

    std::atomic<bool> userAgrees{true};
    QString session;

    void press(const QString& id) {
        QDBusMessage signal = QDBusMessage::createSignal(desktopPath, "org.freedesktop.portal.GlobalShortcuts", "Activated");
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1) << QVariantMap();
        bus_.send(signal);
    }

public Q_SLOTS:
    QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& call) {
        const QString request = requestPath(call, options);
        session = desktopPath + "/session/" + sender(call) + "/" + options.value("session_handle_token").toString();
        respond(request, 0, {{"session_handle", QVariant::fromValue(QDBusObjectPath(session))}});
        return QDBusObjectPath(request);
    }
    QDBusObjectPath BindShortcuts(const QDBusObjectPath&, const PortalShortcutList& shortcuts, const QString&,
                                  const QVariantMap& options, const QDBusMessage& call) {
        const QString request = requestPath(call, options);
        if (userAgrees)
            respond(request, 0, {{"shortcuts", QVariant::fromValue(shortcuts)}});
        else
            respond(request, 1, {});
        return QDBusObjectPath(request);
    }

private:
    static QString sender(const QDBusMessage& call) { return call.service().mid(1).replace('.', '_'); }
    static QString requestPath(const QDBusMessage& call, const QVariantMap& options) {
        return desktopPath + "/request/" + sender(call) + "/" + options.value("handle_token").toString();
    }
    void respond(const QString& path, uint code, const QVariantMap& results) {
        QTimer::singleShot(0, this, [this, path, code, results] {
            QDBusMessage signal = QDBusMessage::createSignal(path, "org.freedesktop.portal.Request", "Response");
            signal << code << results;
            bus_.send(signal);
        });
    }

    QDBusConnection bus_;
};

// The desktop portal on its own thread and connection.
class FakePortal {
public:
    FakePortal() : thread_(QStringLiteral("portal")) {
        thread_.run([this] {
            registerDBusTypes();
            object_ = new QObject();
            settings = new FakeSettings(object_);
            shortcuts = new FakeShortcuts(object_, thread_.bus());
        });
        thread_.bus().registerObject(desktopPath, object_, QDBusConnection::ExportAdaptors);
        thread_.bus().registerService(portalName());
    }
    ~FakePortal() {
        thread_.bus().unregisterService(portalName());
        thread_.bus().unregisterObject(desktopPath);
        thread_.destroy(object_);
    }
    void changeSetting(const QString& group, const QString& key, uint value) {
        QDBusMessage signal = QDBusMessage::createSignal(desktopPath, "org.freedesktop.portal.Settings", "SettingChanged");
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        thread_.bus().send(signal);
    }
    template <class F>
    void onPortalThread(F f) {
        thread_.run(std::move(f));
    }

    FakeSettings* settings = nullptr;
    FakeShortcuts* shortcuts = nullptr;

private:
    BusThread thread_;
    QObject* object_ = nullptr;
};
}  // namespace

TEST(Portal, ReadsTheDesktopsColourSchemePlainOrDoublyWrapped) {
    if (!haveSessionBus()) GTEST_SKIP() << "no session bus";
    EXPECT_EQ(Portal::colorScheme(QDBusConnection::sessionBus(), 500, portalName()), std::nullopt);  // no portal yet
    FakePortal portal;
    EXPECT_EQ(Portal::colorScheme(QDBusConnection::sessionBus(), 1000, portalName()), 1u);
    portal.settings->doubleWrapped = true;
    portal.settings->scheme = 2;
    EXPECT_EQ(Portal::colorScheme(QDBusConnection::sessionBus(), 1000, portalName()), 2u);
    portal.settings->scheme = 7;  // not a scheme
    EXPECT_EQ(Portal::colorScheme(QDBusConnection::sessionBus(), 1000, portalName()), std::nullopt);
}

TEST(Portal, FollowsChangesOfTheColourScheme) {
    if (!haveSessionBus()) GTEST_SKIP() << "no session bus";
    FakePortal portal;
    PortalColorScheme watcher(QDBusConnection::sessionBus(), portalName());
    QSignalSpy changed(&watcher, &PortalColorScheme::changed);
    portal.changeSetting("org.freedesktop.appearance", "color-scheme", 1u);
    portal.changeSetting("org.gnome.desktop.interface", "color-scheme", 2u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.size() >= 1; }, 5000));
    QTest::qWait(50);
    ASSERT_EQ(changed.size(), 1);  // other groups are not ours
    EXPECT_EQ(changed[0][0].toUInt(), 1u);
}

TEST(Portal, BindsTheShortcutAndReportsItsPresses) {
    if (!haveSessionBus()) GTEST_SKIP() << "no session bus";
    FakePortal portal;
    int presses = 0;
    PortalHotKey key(QDBusConnection::sessionBus(), "Open or close the Vendane panel", [&] { ++presses; }, portalName());
    QSignalSpy failed(&key, &PortalHotKey::failed);
    ASSERT_TRUE(key.enable());
    EXPECT_TRUE(QTest::qWaitFor([&] { return key.bound(); }, 5000));
    EXPECT_TRUE(failed.isEmpty());

    portal.onPortalThread([&] { portal.shortcuts->press(PortalHotKey::shortcutId); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return presses == 1; }, 5000));
    portal.onPortalThread([&] { portal.shortcuts->press("someone-else"); });
    QTest::qWait(50);
    EXPECT_EQ(presses, 1);

    key.disable();
    EXPECT_FALSE(key.bound());
    portal.onPortalThread([&] { portal.shortcuts->press(PortalHotKey::shortcutId); });
    QTest::qWait(50);
    EXPECT_EQ(presses, 1);
}

TEST(Portal, ADeclinedShortcutIsReportedNotPretended) {
    if (!haveSessionBus()) GTEST_SKIP() << "no session bus";
    FakePortal portal;
    portal.shortcuts->userAgrees = false;
    PortalHotKey key(QDBusConnection::sessionBus(), "Open or close the Vendane panel", [] {}, portalName());
    QSignalSpy failed(&key, &PortalHotKey::failed);
    ASSERT_TRUE(key.enable());
    EXPECT_TRUE(QTest::qWaitFor([&] { return failed.size() == 1; }, 5000));
    EXPECT_FALSE(key.bound());
}

TEST(Portal, WithoutAPortalThereIsNoShortcut) {
    if (!haveSessionBus()) GTEST_SKIP() << "no session bus";
    PortalHotKey key(QDBusConnection::sessionBus(), "Open or close the Vendane panel", [] {}, portalName());
    EXPECT_FALSE(key.available());
    EXPECT_FALSE(key.enable());
}

#include "portal_test.moc"
