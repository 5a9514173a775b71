// Dividend facts of the held listings, loaded once per symbol and run.
#include <QPointer>
#include <QTimeZone>
#include <cmath>
#include <QTimer>
#include <qcoro/qcorofuture.h>

#include "platform/dates.h"
#include "platform/pool.h"
#include "store/clean.h"
#include "store/store.h"

namespace {
// summary[section][key]["raw"] as a number; nothing for any other shape.
std::optional<double> raw(const QJsonObject& summary, const char* section, const char* key) {
    const QJsonValue s = summary.value(QLatin1String(section));
    if (!s.isObject()) return std::nullopt;
    const QJsonValue field = s.toObject().value(QLatin1String(key));
    if (!field.isObject()) return std::nullopt;
    const QJsonValue number = field.toObject().value(QLatin1String("raw"));
    if (!number.isDouble()) return std::nullopt;
    return number.toDouble();
}

template <class... Keys>
std::optional<double> firstRaw(const QJsonObject& summary, const char* section, Keys... keys) {
    std::optional<double> found;
    ((found = found ? found : raw(summary, section, keys)), ...);
    return found;
}

Dividend dividendOf(const QJsonObject& summary) {
    Dividend d;
    if (const auto ex = raw(summary, "summaryDetail", "exDividendDate")) {
        if (const QDateTime date = Dates::fromUnix(*ex); date.isValid()) d.exDate = date;
    }
    d.rate = firstRaw(summary, "summaryDetail", "dividendRate", "trailingAnnualDividendRate");
    d.yield = firstRaw(summary, "summaryDetail", "dividendYield", "yield");
    return Clean::dividend(d);
}
}  // namespace

QCoro::Task<> Store::loadDividends() {
    QPointer<Store> self(this);
    const auto access = access_;
    const QList<Item> list = items_;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!list[i].held() || dividends_.contains(list[i].symbol)) continue;
        const QString symbol = list[i].symbol;
        auto fetching = Pool::run([access, symbol]() -> std::optional<QJsonObject> {
            try {
                return access->summary(symbol);
            } catch (...) {
                return std::nullopt;  // tried again next time
            }
        });
        const std::optional<QJsonObject> summary = co_await fetching;
        if (!self) co_return;
        if (!summary) continue;
        dividends_.insert(symbol, dividendOf(*summary));
        Q_EMIT dividendsChanged();
    }
}

void Store::loadDividendsLater() {
    QTimer::singleShot(0, this, [this] { loadDividends(); });
}
