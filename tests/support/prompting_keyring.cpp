#include "support/prompting_keyring.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>

namespace {
const QString kName = QStringLiteral("org.freedesktop.secrets");
const QString kPath = QStringLiteral("/org/freedesktop/secrets");

QVariant paths(const QList<QDBusObjectPath>& list) { return QVariant::fromValue(list); }
}  // namespace

bool PromptingKeyring::serve(QDBusConnection& bus) {
    qDBusRegisterMetaType<QList<QDBusObjectPath>>();
    return bus.registerVirtualObject(kPath, this, QDBusConnection::SubPath) && bus.registerService(kName);
}

void PromptingKeyring::leave(QDBusConnection& bus) {
    bus.unregisterService(kName);
    bus.unregisterObject(kPath);
}

bool PromptingKeyring::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    const QString member = message.member();
    QDBusMessage reply;
    if (member == QLatin1String("GetAll")) {
        reply = message.createReply(QVariant::fromValue(QVariantMap()));
    } else if (member == QLatin1String("OpenSession")) {
        // Only the plain algorithm: the client falls back to it.
        if (message.arguments().value(0).toString() != QLatin1String("plain"))
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                                             QStringLiteral("plain only"));
        else
            reply = message.createReply({QVariant::fromValue(QDBusVariant(QString())),
                                         QVariant::fromValue(QDBusObjectPath(kPath + QStringLiteral("/session/s1")))});
    } else if (member == QLatin1String("SearchItems")) {
        reply = message.createReply({paths({}), paths({})});
    } else if (member == QLatin1String("ReadAlias")) {
        reply = message.createReply(QVariant::fromValue(QDBusObjectPath(kPath + QStringLiteral("/collection/login"))));
    } else if (member == QLatin1String("CreateItem")) {
        reply = message.createReply({QVariant::fromValue(QDBusObjectPath(QStringLiteral("/"))),
                                     QVariant::fromValue(QDBusObjectPath(kPath + QStringLiteral("/prompt/p1")))});
    } else if (member == QLatin1String("Prompt") || member == QLatin1String("Dismiss")) {
        // Taken; the Completed signal never follows.
        if (member == QLatin1String("Prompt")) ++prompts_;
        reply = message.createReply();
    } else {
        reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member);
    }
    return connection.send(reply);
}
