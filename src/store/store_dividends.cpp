// Dividend facts of the held listings, loaded once per symbol and run.
#include <QPointer>
#include <QTimeZone>
#include <cmath>
#include <QTimer>

#include "platform/dates.h"
#include "records/summary.h"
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
    // One after another: a provider's per-minute limit then meets one
    // summary's requests at a time, not every holding's at once.
    QStringList symbols;
    QSet<QString> listed;  // a long list of holdings stays linear
    for (const Item& item : items_) {
        if (!item.held() || listed.contains(item.symbol)) continue;
        listed.insert(item.symbol);
        symbols.append(item.symbol);
    }
    for (const QString& symbol : symbols) {
        if (dividends_.contains(symbol)) continue;
        std::optional<QJsonObject> summary;
        try {
            auto asking = access->summary(symbol);
            summary = co_await asking;
        } catch (...) {}
        if (!self) co_return;
        // A summary whose dividends went unanswered is a failure for them:
        // nothing stored, asked again next time.
        if (!summary || !Market::dividendsAnswered(*summary)) continue;
        dividends_.insert(symbol, dividendOf(*summary));
        Q_EMIT dividendsChanged();
    }
}

void Store::loadDividendsLater() {
    QTimer::singleShot(0, this, [this] { loadDividends(); });
}
