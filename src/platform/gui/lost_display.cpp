#include "platform/gui/lost_display.h"

#include <QGuiApplication>
#include <QThread>
#include <xcb/xcb.h>

#include "platform/ending.h"

namespace {
QtMessageHandler earlier = nullptr;
xcb_connection_t* display = nullptr;

// What Qt says just before it calls exit(); only its event processing says
// it, so the connection is still there to ask.
bool brokenConnection(const QString& text) { return text.startsWith(QLatin1String("The X11 connection broke")); }

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    earlier(type, context, text);  // the report stays in the log
    if (type != QtWarningMsg || !brokenConnection(text)) return;
    if (!qGuiApp || QThread::currentThread() != qGuiApp->thread() || !xcb_connection_has_error(display)) return;
    // The session is over, as with SIGHUP: an ordinary end.
    Ending::endNow(0);
}
}  // namespace

void LostDisplay::watch() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || earlier) return;
    display = x11->connection();
    // Set before ours is in place, so that no thread finds it unset.
    earlier = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(onMessage);
}
