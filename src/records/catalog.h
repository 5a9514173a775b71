#pragma once
// The store's fixed tables: bar entries on offer, display currencies and the
// preferred markets.
#include <QList>
#include <QString>
#include <QStringList>

// A symbol with the name the bar shows for it.
struct CatalogEntry {
    QString symbol;
    QString name;
    friend bool operator==(const CatalogEntry&, const CatalogEntry&) = default;
};

// A preferred market: a country code and the symbol suffixes of its
// exchanges. The single empty suffix stands for the United States.
struct MarketChoice {
    QString code;
    QStringList suffixes;
    friend bool operator==(const MarketChoice&, const MarketChoice&) = default;
};
