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
    const auto uid = connection().interface()->serviceUid(message().service());
    if (uid.isValid() && uid.value() == ::getuid()) return true;
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("not the session's user"));
    return false;
}

void SingleInstance::Toggle() {
    if (fromOurUser()) Q_EMIT toggleRequested();
}

void SingleInstance::Open(const QStringList& paths) {
    if (!fromOurUser()) return;
    QStringList files;
    for (const QString& p : paths)
        if (QFileInfo(p).isAbsolute()) files << QDir::cleanPath(p);
    if (paths.isEmpty())
        Q_EMIT toggleRequested();
    else if (!files.isEmpty())
        Q_EMIT filesOpened(files);
}
