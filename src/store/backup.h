#pragma once
// The backup document: the watch list, the bar, the portfolios with their
// positions and the alerts. Manual prices, settings and keys stay out.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "records/item.h"
#include "records/portfolio.h"
#include "records/price_alert.h"

struct Backup {
    QList<Item> items;
    QList<Item> bar;
    QList<Portfolio> portfolios;
    QList<PriceAlert> alerts;

    // Indented JSON with the keys of every object in ascending order; nothing
    // when a record cannot be written.
    std::optional<QByteArray> toJson() const;
    // All four keys required, every record readable; nothing otherwise, and
    // *rejection (when given) the sentence for the user, naming the first
    // element that could not be read.
    static std::optional<Backup> fromJson(const QByteArray& data, QString* rejection = nullptr);
};
