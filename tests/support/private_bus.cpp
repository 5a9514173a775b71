#include "support/private_bus.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QUuid>

#include "support/spin.h"

PrivateBus::PrivateBus() {
    if (!dir_.isValid()) return;
    // A session bus without service folders: nothing is started on demand.
    const QString config = dir_.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                              "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                              "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                   .arg(dir_.path())
                   .toUtf8());
    file.close();
    daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config,
                                                  QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(5000)) return;
    QByteArray line;
    QDeadlineTimer deadline(10000);
    while (!line.contains('\n') && !deadline.hasExpired()) {
        daemon_.waitForReadyRead(100);
        line += daemon_.readAllStandardOutput();
    }
    address_ = QString::fromUtf8(line).trimmed();
    if (address_.isEmpty()) return;
    name_ = QStringLiteral("private-bus-") + QUuid::createUuid().toString(QUuid::Id128);
    auto bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, name_));
    if (bus->isConnected()) bus_ = std::move(bus);
}

PrivateBus::~PrivateBus() {
    bus_.reset();
    if (!name_.isEmpty()) QDBusConnection::disconnectFromBus(name_);
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) daemon_.kill();
        daemon_.waitForFinished(5000);
    }
}

QProcessEnvironment PrivateBus::childEnvironment(const QString& home) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    env.insert(QStringLiteral("HOME"), home);
    for (const QString& sub : {QStringLiteral("config"), QStringLiteral("data"), QStringLiteral("cache"),
                              QStringLiteral("state")})
        env.insert(QStringLiteral("XDG_%1_HOME").arg(sub.toUpper()), home + QLatin1Char('/') + sub);
    for (const char* svc : {"EODHD", "FINNHUB", "COINGECKO", "ECB", "OPENFIGI", "GOOGLE_AUTH", "GOOGLE_TOKEN",
                            "SHEETS", "UPDATE"})
        env.insert(QStringLiteral("VENDANE_%1_URL").arg(QLatin1String(svc)), QStringLiteral("http://127.0.0.1:9"));
    return env;
}

bool TrayWatcher::serve(QDBusConnection& bus) {
    return bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                              QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAllProperties |
                                  QDBusConnection::ExportScriptableSignals) &&
           bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

bool TrayWatcher::startsItem(QProcess& app, const QString& program, int ms) {
    const qsizetype before = items_.size();
    app.start(program, {});
    if (!app.waitForStarted(10000)) return false;
    return spinUntil([&] { return items_.size() > before; }, ms);
}

void TrayWatcher::RegisterStatusNotifierItem(const QString& service) {
    if (clock_) registeredAtNs_ = clock_->nsecsElapsed();
    items_ << service;
    Q_EMIT StatusNotifierItemRegistered(service);
}

bool SilentService::serve(QDBusConnection& bus) {
    return bus.registerVirtualObject(path_, this, QDBusConnection::SubPath) && bus.registerService(name_);
}

void SilentService::leave(QDBusConnection& bus) {
    bus.unregisterService(name_);
    bus.unregisterObject(path_);
}
