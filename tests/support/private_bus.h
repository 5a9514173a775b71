#pragma once
// A D-Bus daemon of our own for launching the application as a child process:
// no other client of the test session meets it, and nothing on it is started
// on demand. Beside it, stand-ins for what the application looks for there: a
// tray's StatusNotifierWatcher and services that never answer.
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <memory>

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // False where no dbus-daemon could be started.
    bool ready() const { return bus_ != nullptr; }
    QString address() const { return address_; }
    // The test's own connection; served from the thread that made it.
    QDBusConnection& bus() { return *bus_; }

    // An environment for a child on this bus, with throw-away HOME and XDG
    // folders under `home` (XDG_CONFIG_HOME is home/config) and every service
    // address pointed at nothing.
    QProcessEnvironment childEnvironment(const QString& home) const;

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    QString name_;
    std::unique_ptr<QDBusConnection> bus_;
};

// The tray's side of the StatusNotifierItem protocol: notes each item that
// registers, and says a host is there (Qt's own tray icon asks).
class TrayWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    // Owns "org.kde.StatusNotifierWatcher" on the bus.
    bool serve(QDBusConnection& bus);
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return items_; }
    // When the last item registered, on the clock it was given.
    qint64 registeredAtNs() const { return registeredAtNs_; }
    void setClock(const QElapsedTimer* clock) { clock_ = clock; }
    // Starts the program in `app` (its environment and channels set by the
    // caller) and waits until it registers an item: false when it did not
    // start or no item came within `ms`.
    bool startsItem(QProcess& app, const QString& program, int ms = 30000);

public Q_SLOTS:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& service);
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString&) {}

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& service);

private:
    QStringList items_;
    qint64 registeredAtNs_ = -1;
    const QElapsedTimer* clock_ = nullptr;
};

// Owns a name and an object path (with everything below it) and takes every
// call without ever replying, as a service whose thread hangs would: the
// keyring daemon behind an unlock prompt, a Vendane stuck in its work.
class SilentService : public QDBusVirtualObject {
public:
    SilentService(QString name, QString path) : name_(std::move(name)), path_(std::move(path)) {}
    // A keyring daemon that hangs.
    static SilentService secrets() {
        return {QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets")};
    }
    bool serve(QDBusConnection& bus);
    // Gives up the name and the path, as a daemon that ends.
    void leave(QDBusConnection& bus);
    int calls() const { return calls_.load(); }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override {
        ++calls_;
        return true;  // taken, and left unanswered
    }

private:
    QString name_;
    QString path_;
    std::atomic<int> calls_{0};
};
