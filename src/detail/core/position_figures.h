#pragma once
// What the "My position" card shows: the position of the active portfolio,
// the title, the link, and the figures with money in the display currency
// where both rates are known.
#include <QList>
#include <QString>
#include <optional>

#include "records/detail_ref.h"
#include "records/position.h"
#include "records/quote.h"
#include "records/stat.h"

class StoreView;

namespace PositionFigures {
// The holding in the active portfolio ("all" sums them); none for 0 shares.
std::optional<Position> shown(const StoreView& store, const DetailRef& ref);
// "My position", with " · " and the active portfolio's name when there are
// several portfolios.
QString title(const StoreView& store);
// "Edit" for a holding, "Add" otherwise.
QString linkText(bool held);
QString hint();

// An amount in the quote's currency, in the display currency when both
// rates are known, else in its own.
QString money(const StoreView& store, double amount, const QString& currency, bool withSign);
// Whole numbers without fraction digits, others with three, grouped.
QString shares(double shares);

// The grid rows, in their order.
QList<Stat> stats(const StoreView& store, const QString& symbol, const Position& position, const Quote& quote);

struct Gain {
    QString text;
    bool up = true;
    bool operator==(const Gain&) const = default;
};
// The gain since purchase; none without a buy price above zero.
std::optional<Gain> gain(const StoreView& store, const Position& position, const Quote& quote);
}  // namespace PositionFigures
