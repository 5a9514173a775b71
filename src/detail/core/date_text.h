#pragma once
// Dates of chart points and quote times, formatted from localized templates.
#include <QDateTime>
#include <QString>

#include "market/chart_range.h"

namespace DateText {
// The template of a range: "jj:mm", "EEE d MMM jj:mm", "d MMM yyyy", "MMM yyyy".
QString skeleton(ChartRange range);
// A chart point's date in the interface language's number locale, in local time.
QString point(const QDateTime& date, ChartRange range);
// A date by a template in an ICU locale, in local time.
QString format(const QDateTime& date, const QString& skeleton, const QString& locale);
// A quote's time in the system locale: hour and minute on `now`'s calendar
// day, else with day and abbreviated month.
QString quoteTime(const QDateTime& time, const QDateTime& now);
}  // namespace DateText
