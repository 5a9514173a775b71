#include "platform/hand_over.h"

#include <QDir>
#include <QUrl>
#include <gio/gio.h>

#include <vector>

bool HandOver::forward(const QStringList& files, bool toggle, const QString& name) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    GVariant* parameters = nullptr;
    if (!toggle) {
        std::vector<QByteArray> paths;
        paths.reserve(size_t(files.size()));
        for (const QString& f : files) paths.push_back(f.toUtf8());
        std::vector<const gchar*> strv;
        for (const QByteArray& p : paths) strv.push_back(p.constData());
        strv.push_back(nullptr);
        parameters = g_variant_new("(^as)", strv.data());
    }
    const QByteArray destination = name.toUtf8();
    // No auto-start: with nobody holding the name the call fails at once.
    GVariant* reply = g_dbus_connection_call_sync(bus, destination.constData(), objectPath, interfaceName,
                                                  toggle ? "Toggle" : "Open", parameters, nullptr,
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, &error);
    g_object_unref(bus);
    if (!reply) {
        g_clear_error(&error);
        return false;
    }
    g_variant_unref(reply);
    return true;
}

QStringList HandOver::absolute(const QStringList& args, const QString& cwd) {
    QStringList out;
    for (const QString& arg : args) {
        if (arg.isEmpty()) continue;
        if (arg.startsWith(QLatin1String("file:")) || arg.contains(QLatin1String("://"))) {
            const QUrl url(arg);
            if (url.isLocalFile()) out << QDir::cleanPath(url.toLocalFile());
            continue;
        }
        out << QDir::cleanPath(QDir(cwd).absoluteFilePath(arg));
    }
    return out;
}
