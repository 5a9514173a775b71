#pragma once
// Keeps numbers that are not finite out of the store's tables and lists: JSON
// cannot hold them, and one of them would stop the whole list from being
// saved.
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "records/dividend.h"
#include "records/item.h"
#include "records/manual_quote.h"
#include "records/price_alert.h"
#include "records/quote.h"

namespace Clean {
// A position without finite shares is dropped; a buy price that is not
// finite becomes unknown.
Item item(Item item);
QList<Item> items(QList<Item> items);
// Alerts without a finite threshold are dropped.
QList<PriceAlert> alerts(QList<PriceAlert> alerts);
// Entries without a finite price are dropped; a reference price that is not
// finite becomes unknown.
QMap<QString, ManualQuote> manual(QMap<QString, ManualQuote> quotes);
// Nothing when price or previous close is not finite; samples that are not
// finite are dropped.
std::optional<Quote> quote(Quote quote);
Dividend dividend(Dividend dividend);
// A finite number above zero: a usable exchange rate.
bool isRate(std::optional<double> rate);
}  // namespace Clean
