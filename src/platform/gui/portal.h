#pragma once
// The xdg-desktop-portal pieces the shell uses: the desktop's colour scheme
// (org.freedesktop.portal.Settings) and, where there is no X11, the global
// shortcut (org.freedesktop.portal.GlobalShortcuts).
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace Portal {
inline constexpr const char* service = "org.freedesktop.portal.Desktop";
inline constexpr const char* path = "/org/freedesktop/portal/desktop";

// The colour scheme the desktop asks for: 0 no preference, 1 dark, 2 light;
// absent when no portal answers within the time-out.
// `service` is the portal's bus name (tests run their own).
std::optional<uint> colorScheme(QDBusConnection bus = QDBusConnection::sessionBus(), int timeoutMs = 1000,
                                const QString& service = QString::fromLatin1(Portal::service));
}  // namespace Portal

// Reports changes of the desktop's colour scheme.
class PortalColorScheme : public QObject {
    Q_OBJECT

public:
    explicit PortalColorScheme(QDBusConnection bus = QDBusConnection::sessionBus(),
                               const QString& service = QString::fromLatin1(Portal::service), QObject* parent = nullptr);

Q_SIGNALS:
    void changed(uint scheme);

private Q_SLOTS:
    void onSettingChanged(const QDBusMessage& message);
};

// The global shortcut through the portal. Binding runs in two asynchronous
// steps (a session, then the shortcut, which the desktop may ask the user to
// confirm); enable() answers whether the portal took the request, and
// failed() reports a later refusal.
class PortalHotKey : public QObject {
    Q_OBJECT

public:
    static constexpr const char* shortcutId = "toggle-panel";

    // `description` is shown by the desktop's shortcut settings, translated.
    PortalHotKey(QDBusConnection bus, QString description, std::function<void()> pressed,
                 QString service = QString::fromLatin1(Portal::service), QObject* parent = nullptr);
    ~PortalHotKey() override;

    // Whether the portal offers global shortcuts at all.
    bool available();
    bool enable();
    void disable();
    bool bound() const { return bound_; }

Q_SIGNALS:
    void failed();
    void boundChanged(bool bound);

private Q_SLOTS:
    void onSessionResponse(uint code, const QVariantMap& results);
    void onBindResponse(uint code, const QVariantMap& results);
    void onActivated(const QDBusMessage& message);

private:
    // Subscribes `slot` to the Response of the request with this token.
    QString expectResponse(const QString& token, const char* slot);
    void fail();

    QDBusConnection bus_;
    QString service_;
    QString description_;
    std::function<void()> pressed_;
    QString session_;
    QString pendingRequest_;
    bool bound_ = false;
    int tokens_ = 0;
};
