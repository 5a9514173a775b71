#include "platform/gui/single_instance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <unistd.h>

SingleInstance::SingleInstance(QDBusConnection bus, QString name, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), name_(std::move(name)) {}

bool SingleInstance::claim() {
    if (!bus_.isConnected()) return false;
    if (!bus_.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportScriptableSlots))
        return false;
    const auto reply = bus_.interface()->registerService(name_, QDBusConnectionInterface::DontQueueService,
                                                         QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) return true;
    bus_.unregisterObject(QString::fromLatin1(objectPath));
    return false;
}

bool SingleInstance::fromOurUser() {
    if (!calledFromDBus()) return true;
    QDBusConnectionInterface* bus = connection().interface();
    // A bus daemon of our own user admits no other user's connection: every
    // call on it is our user's, also one whose caller has left by the time it
    // is served (it gave up waiting while this instance was busy, and told
    // its user the request would be taken). Asked once, so that a call costs
    // no round trip to the daemon.
    if (!busIsOurs_) {
        const auto daemon = bus->serviceUid(QStringLiteral("org.freedesktop.DBus"));
        busIsOurs_ = daemon.isValid() && daemon.value() == ::getuid();
    }
    if (*busIsOurs_) return true;
    const auto uid = bus->serviceUid(message().service());
    if (uid.isValid() && uid.value() == ::getuid()) return true;
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("not the session's user"));
    return false;
}

// Both answer the call at once and act from the event loop: the caller
// waits for nothing the panel or the import does.
void SingleInstance::Toggle() {
    if (fromOurUser()) QMetaObject::invokeMethod(this, &SingleInstance::toggleRequested, Qt::QueuedConnection);
}

void SingleInstance::Open(const QStringList& paths) {
    if (!fromOurUser()) return;
    QStringList files;
    for (const QString& p : paths)
        if (QFileInfo(p).isAbsolute()) files << QDir::cleanPath(p);
    if (paths.isEmpty())
        QMetaObject::invokeMethod(this, &SingleInstance::toggleRequested, Qt::QueuedConnection);
    else if (!files.isEmpty())
        QMetaObject::invokeMethod(this, [this, files] { Q_EMIT filesOpened(files); }, Qt::QueuedConnection);
}
