#include "platform/gui/portal.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>

#include "platform/gui/dbus_types.h"

namespace {
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

QString portalPath() { return QString::fromLatin1(Portal::path); }

// Older portals wrap the value of Read in a second variant.
QVariant unwrap(QVariant v) {
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    if (v.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument arg = v.value<QDBusArgument>();
        if (arg.currentType() == QDBusArgument::VariantType) {
            QDBusVariant inner;
            arg >> inner;
            return unwrap(inner.variant());
        }
    }
    return v;
}

std::optional<uint> schemeOf(const QVariant& value) {
    const QVariant v = unwrap(value);
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    if (!ok || scheme > 2) return std::nullopt;
    return scheme;
}
}  // namespace

std::optional<uint> Portal::colorScheme(QDBusConnection bus, int timeoutMs, const QString& service) {
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, portalPath(), settingsInterface, QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return schemeOf(reply.arguments().first());
}

PortalColorScheme::PortalColorScheme(QDBusConnection bus, const QString& service, QObject* parent)
    : QObject(parent) {
    // Read whole: QtDBus 6.4 may refuse a slot with a QDBusVariant parameter
    // before that type is registered.
    bus.connect(service, portalPath(), settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QDBusMessage)));
}

void PortalColorScheme::onSettingChanged(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (args.size() < 3 || args[0].toString() != QLatin1String("org.freedesktop.appearance") ||
        args[1].toString() != QLatin1String("color-scheme"))
        return;
    if (const auto scheme = schemeOf(args[2])) Q_EMIT changed(*scheme);
}

PortalHotKey::PortalHotKey(QDBusConnection bus, QString description, std::function<void()> pressed, QString service,
                           QObject* parent)
    : QObject(parent),
      bus_(std::move(bus)),
      service_(std::move(service)),
      description_(std::move(description)),
      pressed_(std::move(pressed)) {
    registerDBusTypes();
    // Read whole: QtDBus 6.4 refuses a slot taking an object path and more.
    bus_.connect(service_, portalPath(), shortcutsInterface, QStringLiteral("Activated"), this,
                 SLOT(onActivated(QDBusMessage)));
}

PortalHotKey::~PortalHotKey() { disable(); }

bool PortalHotKey::available() {
    if (!bus_.isConnected()) return false;
    QDBusMessage get = QDBusMessage::createMethodCall(service_, portalPath(),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << shortcutsInterface << QStringLiteral("version");
    const QDBusMessage reply = bus_.call(get, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

QString PortalHotKey::expectResponse(const QString& token, const char* slot) {
    // The portal names the request after our unique name and the token; listen
    // before asking, so a quick answer is not missed.
    QString sender = bus_.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString request = portalPath() + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    bus_.connect(service_, request, requestInterface, QStringLiteral("Response"), this, slot);
    pendingRequest_ = request;
    return request;
}

bool PortalHotKey::enable() {
    if (!session_.isEmpty() || !pendingRequest_.isEmpty()) return true;
    if (!available()) return false;
    const QString token = QStringLiteral("vendane%1").arg(++tokens_);
    expectResponse(token, SLOT(onSessionResponse(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(service_, portalPath(), shortcutsInterface,
                                                       QStringLiteral("CreateSession"));
    call << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), QStringLiteral("vendane_session%1").arg(tokens_)}};
    const QDBusMessage reply = bus_.call(call, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        pendingRequest_.clear();
        return false;
    }
    return true;
}

void PortalHotKey::onSessionResponse(uint code, const QVariantMap& results) {
    if (pendingRequest_.isEmpty()) return;  // given up meanwhile
    bus_.disconnect(service_, pendingRequest_, requestInterface, QStringLiteral("Response"), this,
                    SLOT(onSessionResponse(uint, QVariantMap)));
    pendingRequest_.clear();
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    session_ = handle.userType() == qMetaTypeId<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path()
                                                                    : handle.toString();
    if (code != 0 || session_.isEmpty()) {
        session_.clear();
        fail();
        return;
    }
    const QString token = QStringLiteral("vendane%1").arg(++tokens_);
    expectResponse(token, SLOT(onBindResponse(uint, QVariantMap)));
    const PortalShortcutList shortcuts = {
        {QString::fromLatin1(shortcutId),
         {{QStringLiteral("description"), description_}, {QStringLiteral("preferred_trigger"), QStringLiteral("CTRL+ALT+s")}}}};
    QDBusMessage call = QDBusMessage::createMethodCall(service_, portalPath(), shortcutsInterface,
                                                       QStringLiteral("BindShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(session_)) << QVariant::fromValue(shortcuts) << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token}};
    const QDBusMessage reply = bus_.call(call, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        pendingRequest_.clear();
        fail();
    }
}

void PortalHotKey::onBindResponse(uint code, const QVariantMap& results) {
    if (pendingRequest_.isEmpty()) return;
    bus_.disconnect(service_, pendingRequest_, requestInterface, QStringLiteral("Response"), this,
                    SLOT(onBindResponse(uint, QVariantMap)));
    pendingRequest_.clear();
    // The answer lists the shortcuts that are bound; an empty list means the user declined.
    const QDBusArgument list = results.value(QStringLiteral("shortcuts")).value<QDBusArgument>();
    PortalShortcutList bound;
    if (list.currentType() == QDBusArgument::ArrayType) list >> bound;
    const bool ours = std::any_of(bound.begin(), bound.end(),
                                  [](const PortalShortcut& s) { return s.id == QLatin1String(shortcutId); });
    if (code != 0 || !ours) {
        fail();
        return;
    }
    bound_ = true;
    Q_EMIT boundChanged(true);
}

void PortalHotKey::onActivated(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (args.size() < 2) return;
    const QString session = args[0].value<QDBusObjectPath>().path();
    if (!bound_ || session != session_ || args[1].toString() != QLatin1String(shortcutId)) return;
    if (pressed_) pressed_();
}

void PortalHotKey::fail() {
    disable();
    Q_EMIT failed();
}

void PortalHotKey::disable() {
    if (!session_.isEmpty() && bus_.isConnected()) {
        bus_.asyncCall(QDBusMessage::createMethodCall(service_, session_, sessionInterface,
                                                      QStringLiteral("Close")));
    }
    session_.clear();
    pendingRequest_.clear();
    if (bound_) {
        bound_ = false;
        Q_EMIT boundChanged(false);
    }
}
