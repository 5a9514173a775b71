#pragma once
// The "Key statistics" rows and the "About" card from the listing's summary
// (sections of keyed values, numbers plain or wrapped as {"raw": n}).
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "records/quote.h"
#include "records/stat.h"

namespace KeyStats {
// summary[module][field] when it is a number, wrapped or plain.
std::optional<double> num(const QJsonObject& summary, const QString& module, const QString& field);

struct Lists {
    QList<Stat> main;
    QList<Stat> extra;
};
// Every statistic that has a source, in the card's order; the quote stands
// in for a missing previous close.
Lists stats(const QJsonObject& summary, const std::optional<Quote>& quote, const QString& currency);

struct About {
    // Sector · industry · country, those that are there; none without any.
    std::optional<QString> line;
    QString description;
};
// None unless the summary holds a non-empty business description.
std::optional<About> about(const QJsonObject& summary);
}  // namespace KeyStats
