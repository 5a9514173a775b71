#include "records/summary.h"

#include <cmath>

namespace {
std::optional<double> numeric(const QJsonValue& v) {
    const QJsonValue inner = v.isObject() ? v.toObject().value(QStringLiteral("raw")) : v;
    if (!inner.isDouble()) return std::nullopt;
    return inner.toDouble();
}
}  // namespace

QJsonObject Market::pack(const Values& values) {
    QJsonObject section;
    for (const auto& [key, value] : values)
        if (value && std::isfinite(*value)) section.insert(key, QJsonObject{{QStringLiteral("raw"), *value}});
    return section;
}

std::optional<double> Market::number(const Summary& summary, const QString& section, const QString& key) {
    return numeric(summary.value(section).toObject().value(key));
}

std::optional<QString> Market::text(const Summary& summary, const QString& section, const QString& key) {
    const QJsonValue v = summary.value(section).toObject().value(key);
    if (!v.isString()) return std::nullopt;
    return v.toString();
}

std::optional<double> Market::expenseRatio(const Summary& summary) {
    const QJsonObject fees = summary.value(QStringLiteral("fundProfile"))
                                 .toObject()
                                 .value(QStringLiteral("feesExpensesInvestment"))
                                 .toObject();
    return numeric(fees.value(QStringLiteral("annualReportExpenseRatio")));
}

namespace {
const QString kUnanswered = QStringLiteral("unanswered");
const QString kDividends = QStringLiteral("dividends");
}  // namespace

void Market::markDividendsUnanswered(Summary& summary) {
    QJsonObject unanswered = summary.value(kUnanswered).toObject();
    unanswered.insert(kDividends, true);
    summary.insert(kUnanswered, unanswered);
}

bool Market::dividendsAnswered(const Summary& summary) {
    return !summary.value(kUnanswered).toObject().value(kDividends).toBool();
}
