// Dividend facts of the held listings, loaded once per symbol and run.
#include <QPointer>
#include <QTimeZone>
#include <cmath>
#include <QTimer>

#include "platform/dates.h"
#include "platform/group.h"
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
    // All at once, like the quotes; a failure is tried again next time.
    QStringList symbols;
    QSet<QString> asked;  // a long list of holdings stays linear
    std::vector<QCoro::Task<QJsonObject>> asking;
    for (const Item& item : items_) {
        if (!item.held() || dividends_.contains(item.symbol) || asked.contains(item.symbol)) continue;
        asked.insert(item.symbol);
        symbols.append(item.symbol);
        asking.push_back(access->summary(item.symbol));
    }
    if (symbols.isEmpty()) co_return;
    auto gathering = Group::all(std::move(asking), phaseLimit(symbols.size()));
    const QList<std::optional<QJsonObject>> summaries = co_await gathering;
    if (!self) co_return;
    bool changed = false;
    for (qsizetype i = 0; i < symbols.size(); ++i) {
        if (!summaries[i]) continue;
        dividends_.insert(symbols[i], dividendOf(*summaries[i]));
        changed = true;
    }
    if (changed) Q_EMIT dividendsChanged();
}

void Store::loadDividendsLater() {
    QTimer::singleShot(0, this, [this] { loadDividends(); });
}
