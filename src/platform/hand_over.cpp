#include "platform/hand_over.h"

#include <QDir>
#include <QUrl>

HandOver::Answer HandOver::forward(const QStringList& files, bool toggle, const QString& name, int timeoutMs) {
    std::vector<std::string> paths;
    paths.reserve(size_t(files.size()));
    for (const QString& f : files) paths.push_back(f.toStdString());
    return send(paths, toggle, name.toUtf8().constData(), timeoutMs);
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
