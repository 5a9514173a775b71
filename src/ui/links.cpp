#include "ui/links.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

#include "sources/endpoints.h"

namespace {
std::function<void(const QUrl&)>& opener() {
    static std::function<void(const QUrl&)> f;
    return f;
}

// The files that say which application handles which type, most important first.
QStringList associationFiles() {
    QStringList files;
    const auto add = [&](const QStringList& dirs, const QString& name) {
        for (const QString& dir : dirs) files << dir + QLatin1Char('/') + name;
    };
    add(QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation), QStringLiteral("mimeapps.list"));
    const QStringList apps = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    add(apps, QStringLiteral("mimeapps.list"));
    add(apps, QStringLiteral("mimeinfo.cache"));
    return files;
}
}  // namespace

void Links::open(const QUrl& url) {
    if (opener())
        opener()(url);
    else
        QDesktopServices::openUrl(url);
}

void Links::setOpener(std::function<void(const QUrl&)> f) { opener() = std::move(f); }

QUrl Links::stocksURL(const QString& symbol) {
    // The query characters RFC 3986 allows, less the ones that would end or
    // split the value.
    const QByteArray value = symbol.toUtf8().toPercentEncoding("!$'()*,;=:@/?");
    return QUrl::fromEncoded("stocks://?symbol=" + value, QUrl::StrictMode);
}

QUrl Links::financeURL(const std::optional<QString>& symbol) {
    if (!symbol || symbol->isEmpty()) return QUrl(QStringLiteral("https://www.google.com/finance"));
    return QUrl::fromEncoded("https://www.google.com/finance?q=" + Endpoint::encode(*symbol), QUrl::StrictMode);
}

bool Links::schemeHandled(const QString& scheme) {
    const QString key = QStringLiteral("x-scheme-handler/") + scheme.toLower();
    for (const QString& path : associationFiles()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
        QTextStream in(&file);
        QString section;
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (line.startsWith(QLatin1Char('['))) {
                section = line;
                continue;
            }
            if (section == QLatin1String("[Removed Associations]")) continue;
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0 || line.left(eq).trimmed() != key) continue;
            const QString apps = line.mid(eq + 1).trimmed();
            if (!apps.isEmpty() && apps != QLatin1String(";")) return true;
        }
    }
    return false;
}

void Links::openStocks(const std::optional<QString>& symbol) {
    if (schemeHandled(QStringLiteral("stocks"))) {
        const QUrl url = symbol && !symbol->isEmpty() ? stocksURL(*symbol) : QUrl(QStringLiteral("stocks://"));
        if (url.isValid()) {
            open(url);
            return;
        }
    }
    open(financeURL(symbol));
}
