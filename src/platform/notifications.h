#pragma once
// Desktop notifications through org.freedesktop.Notifications on the session
// bus. Texts come in as plain text; the body is escaped when the server reads
// it as markup. Calls are asynchronous and never block the caller. GUI thread
// only.
#include <QDBusConnection>
#include <QString>
#include <functional>

namespace Notifications {

// Shows a notification now, with the desktop's message sound unless sound is
// false. A later post with the same tag replaces the earlier one while the
// server still shows it.
void post(const QString& tag, const QString& title, const QString& body, bool sound = true);

// Called instead when no notification service answers (the shell shows a
// tray message). None by default: then such a post is dropped.
using Fallback = std::function<void(const QString& title, const QString& body)>;
void setFallback(Fallback fallback);

// The bus to talk on: the session bus unless set (tests use a private bus).
void setConnection(const QDBusConnection& connection);

// Plain text made safe for a server that reads the body as markup.
QString escapeMarkup(const QString& text);

}  // namespace Notifications
