// Dividend facts of the held listings, loaded once per symbol and run.
#include <QPointer>
#include <QTimeZone>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "platform/dates.h"
#include "records/summary.h"
#include "sources/keychain.h"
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

QStringList Store::unansweredDividends(const QSet<QString>& asked) const {
    QStringList symbols;
    QSet<QString> listed;  // a long list of holdings stays linear
    for (const Item& item : items_) {
        if (!item.held() || dividends_.contains(item.symbol) || asked.contains(item.symbol) ||
            listed.contains(item.symbol))
            continue;
        listed.insert(item.symbol);
        symbols.append(item.symbol);
    }
    // A listing whose request keeps failing does not stand before the others.
    std::stable_sort(symbols.begin(), symbols.end(), [this](const QString& a, const QString& b) {
        return dividendFailures_.value(a) < dividendFailures_.value(b);
    });
    return symbols;
}

void Store::forgetDividendsNotOffered() {
    ++dividendSetup_;
    if (dividendsNotOffered_.isEmpty()) return;
    for (const QString& symbol : std::as_const(dividendsNotOffered_)) dividends_.remove(symbol);
    dividendsNotOffered_.clear();
    Q_EMIT dividendsChanged();
}

QCoro::Task<> Store::loadDividends() {
    // One load at a time: one that runs takes in what became held meanwhile.
    if (loadingDividends_) co_return;
    loadingDividends_ = true;
    QPointer<Store> self(this);
    const auto access = access_;
    if (Keychain::readings() != dividendReadings_) {
        dividendReadings_ = Keychain::readings();
        forgetDividendsNotOffered();
    }
    // One summary after another: a provider's per-minute limit then meets
    // one summary's requests at a time, not every holding's at once. The
    // first passing failure (a limit, an outage, a time-out) ends the load:
    // the others wait for the next refresh instead of each costing a time
    // limit now.
    QSet<QString> asked;
    bool failed = false;
    for (QStringList symbols = unansweredDividends(asked); !failed && !symbols.isEmpty();
         symbols = unansweredDividends(asked)) {
        for (const QString& symbol : symbols) {
            if (dividends_.contains(symbol)) continue;
            asked.insert(symbol);
            const quint64 setup = dividendSetup_;
            std::optional<QJsonObject> summary;
            bool notOffered = false;
            try {
                auto asking = access->summary(symbol);
                summary = co_await asking;
            } catch (const MarketError& e) {
                notOffered = e.notOffered();
            } catch (...) {}
            if (!self) co_return;
            if (summary && Market::dividendsAnswered(*summary)) {
                dividends_.insert(symbol, dividendOf(*summary));
                dividendFailures_.remove(symbol);
            } else if (notOffered) {
                // An answer of the setup it was asked under only.
                if (setup != dividendSetup_) continue;
                dividends_.insert(symbol, Dividend{});
                dividendsNotOffered_.insert(symbol);
                dividendFailures_.remove(symbol);
            } else {
                // Whatever came of the summary, its dividends went unanswered.
                dividendFailures_.insert(symbol, ++dividendFailureCount_);
                failed = true;
                break;
            }
            Q_EMIT dividendsChanged();
        }
    }
    loadingDividends_ = false;
}

void Store::loadDividendsLater() {
    QTimer::singleShot(0, this, [this] { loadDividends(); });
}
