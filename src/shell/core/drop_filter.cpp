#include "shell/core/drop_filter.h"

#include <QFileInfo>

bool StatusDrop::accepts(const QUrl& url) {
    if (!url.isLocalFile()) return false;
    const QString name = QFileInfo(url.toLocalFile()).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) return false;  // no extension, or a hidden file's bare name
    const QString ext = name.mid(dot + 1).toLower();
    for (const char* accepted : extensions)
        if (ext == QLatin1String(accepted)) return true;
    return false;
}

QList<QUrl> StatusDrop::urls(const QList<QUrl>& dragged) {
    QList<QUrl> kept;
    for (const QUrl& url : dragged)
        if (accepts(url)) kept.append(url);
    return kept;
}
