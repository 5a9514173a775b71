// Price alerts: the list, the check after each refresh and the notification.
#include <cmath>

#include "platform/notifications.h"
#include "store/store.h"
#include "text/fmt.h"
#include "text/translation.h"

// Each edit of the alert list works on a copy that goes back through setAlerts, the call that
// saves it. checkAlerts compares the active alerts with the quotes in quotes_, switches off those
// that fire and posts a notification for each under the alert's own id. An alert whose symbol has
// no quote yet stays active and is tried again at the next check.
QList<PriceAlert> Store::alerts(const QString& symbol) const {
    QList<PriceAlert> out;
    for (const PriceAlert& a : alerts_)
        if (a.symbol == symbol) out.append(a);
    return out;
}

void Store::addAlert(const PriceAlert& alert) {
    QList<PriceAlert> list = alerts_;
    list.append(alert);
    setAlerts(std::move(list));
    // Desktop notifications need no permission here.
    fetchQuote(alert.symbol);
}

void Store::removeAlert(const QUuid& id) {
    QList<PriceAlert> list = alerts_;
    list.removeIf([&](const PriceAlert& a) { return a.id == id; });
    setAlerts(std::move(list));
}

void Store::checkAlerts() {
    // setAlerts replaces alerts_ inside the loop, so the walk and its references need a list of
    // their own.
    const QList<PriceAlert> snapshot = alerts_;
    for (qsizetype i = 0; i < snapshot.size(); ++i) {
        const PriceAlert& alert = snapshot[i];
        if (!alert.active) continue;
        const auto q = quotes_.constFind(alert.symbol);
        // An estimate kept from before is no news about the price.
        if (q == quotes_.cend() || q->stale) continue;
        const double price = q->price;
        const double close = q->previousClose;
        // Percent against the previous close: 95 after a close of 100 gives -5, which fires a move
        // alert of 5. A close of zero counts as no change, which avoids dividing by it.
        const double change = close == 0 ? 0 : (price - close) / close * 100;
        bool fires = false;
        switch (alert.kind) {
        case PriceAlert::Kind::above: fires = price >= alert.value; break;
        case PriceAlert::Kind::below: fires = price <= alert.value; break;
        case PriceAlert::Kind::move: fires = std::abs(change) >= alert.value; break;
        }
        if (!fires) continue;

        // Spent before anything is shown: an alert fires once in its life.
        QList<PriceAlert> list = alerts_;
        // The place and the id must both match, so a list changed since the snapshot never gets
        // another alert switched off.
        if (i < list.size() && list[i].id == alert.id) {
            list[i].active = false;
            setAlerts(std::move(list));
        }
        const QString title = alert.name + QStringLiteral(": ") + Fmt::price(price, q->currency, false);
        QString body;
        switch (alert.kind) {
        case PriceAlert::Kind::above:
            body = t(QStringLiteral("Price rose above")) + u' ' + Fmt::price(alert.value, q->currency, false);
            break;
        case PriceAlert::Kind::below:
            body = t(QStringLiteral("Price fell below")) + u' ' + Fmt::price(alert.value, q->currency, false);
            break;
        case PriceAlert::Kind::move: body = t(QStringLiteral("Moved today")) + u' ' + Fmt::percent(change); break;
        }
        Notifications::post(uuidText(alert.id), title, body);
    }
}
