#include "records/broker.h"

const QList<Broker>& Broker::all() {
    static const QList<Broker> list = {
        {QStringLiteral("tr"), QStringLiteral("Trade Republic"),
         QUrl(QStringLiteral("https://app.traderepublic.com/login"))},
        {QStringLiteral("scalable"), QStringLiteral("Scalable Capital"),
         QUrl(QStringLiteral("https://de.scalable.capital/login"))},
        {QStringLiteral("ing"), QStringLiteral("ING"), QUrl(QStringLiteral("https://banking.ing.de/app/obligo"))},
        {QStringLiteral("comdirect"), QStringLiteral("comdirect"),
         QUrl(QStringLiteral("https://www.comdirect.de/lp/wt/login"))},
        {QStringLiteral("flatex"), QStringLiteral("flatex"),
         QUrl(QStringLiteral("https://konto.flatex.de/banking-flatex/loginFormAction.do"))},
    };
    return list;
}

const Broker& Broker::forId(const QString& id) {
    for (const Broker& b : all())
        if (b.id == id) return b;
    return all().front();
}
