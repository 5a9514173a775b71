#include "platform/notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

struct State {
    Notifications::Fallback fallback;
    std::optional<QDBusConnection> connection;
    // Tag -> the id the server gave its notification, for replacing it.
    QHash<QString, uint> shown;
};

State& state() {
    static State s;
    return s;
}

QDBusConnection bus() {
    return state().connection ? *state().connection : QDBusConnection::sessionBus();
}

void fallBack(const QString& title, const QString& body) {
    if (state().fallback) state().fallback(title, body);
}

// Runs `done` with the finished call on the GUI thread.
template <class F>
void whenDone(const QDBusPendingCall& call, F done) {
    auto* watcher = new QDBusPendingCallWatcher(call);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [done = std::move(done)](QDBusPendingCallWatcher* w) {
                         done(*w);
                         w->deleteLater();
                     });
}

void notify(const QString& tag, const QString& title, const QString& body, bool sound,
            const QStringList& capabilities) {
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("vendane"));
    if (!sound)
        hints.insert(QStringLiteral("suppress-sound"), true);
    else if (capabilities.contains(QStringLiteral("sound")))
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    const bool markup = capabilities.contains(QStringLiteral("body-markup"));

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    call << QStringLiteral("Vendane") << state().shown.value(tag, 0u) << QStringLiteral("vendane") << title
         << (markup ? Notifications::escapeMarkup(body) : body) << QStringList() << hints << qint32(-1);
    whenDone(bus().asyncCall(call), [tag, title, body](const QDBusPendingCallWatcher& w) {
        QDBusPendingReply<uint> reply = w;
        if (reply.isError()) {
            fallBack(title, body);
            return;
        }
        state().shown.insert(tag, reply.value());
    });
}
}  // namespace

void Notifications::post(const QString& tag, const QString& title, const QString& body, bool sound) {
    if (!bus().isConnected()) {
        fallBack(title, body);
        return;
    }
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    whenDone(bus().asyncCall(ask), [tag, title, body, sound](const QDBusPendingCallWatcher& w) {
        QDBusPendingReply<QStringList> reply = w;
        if (reply.isError() && reply.error().type() == QDBusError::ServiceUnknown) {
            fallBack(title, body);
            return;
        }
        // A server that cannot list its capabilities gets plain text.
        notify(tag, title, body, sound, reply.isError() ? QStringList() : reply.value());
    });
}

void Notifications::setFallback(Fallback fallback) {
    state().fallback = std::move(fallback);
}

void Notifications::setConnection(const QDBusConnection& connection) {
    state().connection = connection;
    state().shown.clear();
}

QString Notifications::escapeMarkup(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        default: out += c;
        }
    }
    return out;
}
