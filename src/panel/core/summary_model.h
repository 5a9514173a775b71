#pragma once
// What the portfolio summary card shows and which portfolio its rename and
// delete address, from the store and the shared "rowMetric" figure.
#include <QList>
#include <QString>
#include <optional>

#include "records/portfolio.h"

class StoreView;
class StoreEdits;

namespace Summary {
// The portfolio rename and delete act on: the active one, or with "all"
// active the only one there is; none otherwise.
std::optional<Portfolio> deleteTarget(const StoreView& store);

// "Today %", "Today EUR", "Since purchase %", "Since purchase EUR".
QString metricName(int metric, const QString& currency);

struct Figure {
    QString text;
    std::optional<double> value;  // chooses the colour; none for "–"
    friend bool operator==(const Figure&, const Figure&) = default;
};
// The chosen figure of the active portfolio in the display currency.
Figure depotMetric(const StoreView& store, int metric);

// The portfolio menu's label.
QString menuLabel(const StoreView& store);
// The choices of the portfolio menu: "all" first, then every portfolio.
struct Choice {
    QString id;
    QString name;
};
QList<Choice> choices(const StoreView& store);

// The value; "–" when every holding is left out for an unknown rate.
QString valueText(const StoreView& store);
// "Incomplete: no exchange rate for …" while a holding is left out of the
// figures for an unknown rate, and a line while a counted holding's
// dividends are not answered yet; nothing when every figure is whole.
std::optional<QString> incompleteText(const StoreView& store);
// "Dividends p.a. ≈ …", or nothing without expected dividends.
std::optional<QString> dividendsText(const StoreView& store);
// The rename field's placeholder.
QString renamePlaceholder(const StoreView& store);

// Commits a typed name: trimmed of spaces and tabs; a blank one or no target
// changes nothing. True when the store was asked to rename.
bool finishRename(StoreEdits& store, const QString& newName);
// Deletes the target, if any.
void deleteTargetPortfolio(StoreEdits& store);
}  // namespace Summary
