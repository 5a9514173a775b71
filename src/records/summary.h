#pragma once
// The summary of a listing: section name ("summaryDetail",
// "defaultKeyStatistics", "price", "assetProfile", "fundProfile") to a
// section of keyed values. Every number is wrapped as {"raw": number}; texts
// are plain; a few entries may be JSON null; "feesExpensesInvestment" nests
// one level deeper.
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace Market {
using Summary = QJsonObject;
using Values = QList<QPair<QString, std::optional<double>>>;

// A section with {"raw": value} for every key that has a finite value; keys
// without one are left out.
QJsonObject pack(const Values& values);

// Reads section → key: the "raw" entry of a wrapped number, or a plain
// number. Absent when missing or not numeric.
std::optional<double> number(const Summary& summary, const QString& section, const QString& key);
// Reads section → key as text; absent when missing or not text.
std::optional<QString> text(const Summary& summary, const QString& section, const QString& key);
// "fundProfile" → "feesExpensesInvestment" → "annualReportExpenseRatio".
std::optional<double> expenseRatio(const Summary& summary);

// Marks a summary whose source did not answer for the dividends (a limit, an
// outage, an error): their figures are missing, which says nothing about
// whether the listing pays any. The mark is an entry of its own
// ("unanswered" → "dividends": true) that no reader of the figures looks at.
void markDividendsUnanswered(Summary& summary);
bool dividendsAnswered(const Summary& summary);
}  // namespace Market
