#pragma once
// What the header and the other sections read about the shown listing: its
// currency, whether it can be held, its name, kind and meta line, and the
// summary's values.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

#include "records/history.h"
#include "records/quote.h"
#include "records/detail_ref.h"

class StoreView;

namespace ListingFacts {
// The quote's currency (minor units unchanged), else the history's, else "".
QString currency(const std::optional<Quote>& quote, const std::optional<History>& history);
// False only for an index or a currency pair quote; true while no quote is there.
bool isTradable(const std::optional<Quote>& quote);

// summary[module][field]; a wrapped number gives its "raw" entry. None when
// any step is missing.
std::optional<QJsonValue> summaryValue(const QJsonObject& summary, const QString& module, const QString& field);
// The summary's long name, else the quote's name, else the name opened with.
QString displayName(const QJsonObject& summary, const std::optional<Quote>& quote, const DetailRef& ref);
// The kind of listing ("Stock", "ETF", …) from the quote's type, else the
// history's; none for an unknown type.
std::optional<QString> instrumentType(const std::optional<Quote>& quote, const std::optional<History>& history);
// Symbol · exchange · currency · kind, leaving out what is missing or empty.
QString metaLine(const DetailRef& ref, const std::optional<History>& history, const QString& currency,
                 const std::optional<QString>& kind);

// The quote the store holds for a symbol.
std::optional<Quote> quoteOf(const StoreView& store, const QString& symbol);
}  // namespace ListingFacts

// The header's four buttons: icon, tooltip and tint.
namespace HeaderButtons {
enum class Tint { normal, secondary, yellow, orange };
struct Look {
    QString icon;
    QString tip;
    Tint tint = Tint::normal;
    bool operator==(const Look&) const = default;
};
Look star(bool favorite);
Look pin(bool pinned);
Look broker(const QString& brokerName);
Look close();
}  // namespace HeaderButtons
