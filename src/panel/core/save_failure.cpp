#include "panel/core/save_failure.h"

#include "text/translation.h"

QString SaveFailure::what(const QString& key) {
    if (key == u"items") return t(QStringLiteral("favorites"));
    if (key == u"bar") return t(QStringLiteral("bar tiles"));
    if (key == u"portfolios" || key == u"activePortfolio") return t(QStringLiteral("portfolios"));
    if (key == u"alerts") return t(QStringLiteral("price alerts"));
    if (key == u"manualQuotes") return t(QStringLiteral("manual prices"));
    return t(QStringLiteral("settings"));
}

QString SaveFailure::message(const QStringList& keys) {
    QStringList whats;
    for (const QString& key : keys)
        if (const QString w = what(key); !whats.contains(w)) whats << w;
    return t(QStringLiteral("Could not save your %1: %2"))
        .arg(whats.join(QStringLiteral(", ")), t(QStringLiteral("the preferences file could not be written")));
}
