// Exchange rates and currency conversion.
#include <QPointer>

#include "store/clean.h"
#include "store/store.h"
#include "text/minor_units.h"

QCoro::Task<> Store::ensureRate(QString code, bool force) {
    // Minor units ("GBp", "GBX", "ZAc", "ILA") live under their major currency.
    const QString major = MinorUnits::major(code).base;
    if (major.isEmpty() || major == QLatin1String("EUR")) co_return;
    if (!force && fx_.contains(major)) co_return;
    QPointer<Store> self(this);
    const auto access = access_;
    std::optional<double> rate;
    try {
        auto asking = access->rate(major);
        rate = co_await asking;
    } catch (...) {
    }
    if (!self) co_return;
    if (!Clean::isRate(rate)) {
        const QString pair = QStringLiteral("EUR") + major + QStringLiteral("=X");
        try {
            auto quoting = access->quote(pair);
            const Quote quote = co_await quoting;
            rate = quote.price;
        } catch (...) {
        }
        if (!self) co_return;
    }
    // A rate of zero or below would turn every figure into nonsense.
    if (!Clean::isRate(rate)) co_return;
    fx_.insert(major, *rate);
    Q_EMIT fxChanged();
}

QCoro::Task<std::optional<double>> Store::convert(double amount, QString from, QString to) {
    if (from == to) co_return amount;
    // Within one base currency ("GBp" and "GBP") no rate is needed; across
    // currencies the rates held serve, and only a missing one is fetched, so
    // a failed download costs no conversion the table can make.
    if (const auto within = MinorUnits::withinBase(amount, from, to)) co_return within;
    QPointer<Store> self(this);
    auto loadingFrom = ensureRate(from, false);
    co_await loadingFrom;
    if (!self) co_return std::nullopt;
    auto loadingTo = ensureRate(to, false);
    co_await loadingTo;
    if (!self) co_return std::nullopt;
    const std::optional<double> r1 = rate(from);
    const std::optional<double> r2 = rate(to);
    co_return convertAt(amount, r1, r2);
}
