#pragma once
// What one row of the favorites or portfolio list shows, worked out from the
// store alone: texts, the sparkline, the value and the badge, the hover
// buttons and the row menu. The list only paints it.
#include <QList>
#include <QString>
#include <optional>

#include "records/quote.h"
#include "panel/core/sparkline_path.h"
#include "records/item.h"
#include "records/position.h"

class StoreView;

namespace Row {
inline constexpr int height = 56;
inline constexpr int padding = 6;
// The figures of the shared "rowMetric" preference.
enum Metric { todayPercent = 0, todayAmount = 1, sincePercent = 2, sinceAmount = 3 };
inline constexpr int metricCount = 4;

// The figure a badge shows.
struct Badge {
    QString text;
    // Chooses the colour; none when the figure is undefined (grey badge).
    std::optional<double> value;
    // "Today" or "Since purchase", untranslated.
    QString label;
    friend bool operator==(const Badge&, const Badge&) = default;
};

// The metric a row shows: favorites know only today's two figures.
int effectiveMetric(int metric, bool showHolding);
// The metric after a click on a badge.
int nextMetric(int metric, bool showHolding);

// Shares without fraction digits when whole, else with three, grouped.
QString sharesText(double shares);

// Money text of an amount in the quote's currency, converted when possible.
QString money(const StoreView& store, double amount, const QString& currency, bool withSign);

Badge badge(const StoreView& store, const Quote& quote, int metric, bool showHolding,
            const std::optional<Position>& position);

// Which figure stands on the right of the row.
enum class Right {
    value,    // a quote: value text and badge
    noQuote,  // the source answered without a quote: "No quote" and "Enter price"
    loading,  // still being fetched
};

struct Listing {
    QString symbol;
    QString name;
    bool pinned = false;
    bool alert = false;  // an active price alert
    bool hidden = false;  // left out of the portfolio figures (portfolio list only)
    bool held = false;
    QString subtitle;
    QString subtitleTip;  // empty when none
    bool estimated = false;
    // Three or more closes: the line and whether it is drawn as a rise.
    std::optional<Sparkline> spark;
    bool up = true;
    Right right = Right::loading;
    QString value;
    Badge badge;
    QString badgeTip;
    QString noQuoteTip;

    friend bool operator==(const Listing&, const Listing&) = default;
};

// One row. `hasKey`: a key for the current provider is stored (it picks the
// "No quote" explanation).
Listing listing(const StoreView& store, const Item& item, bool showHolding, int metric, bool hasKey);

// ---- hover buttons and the row menu ------------------------------------------

enum class Action { editPrice, pin, hide, position };
enum class Tint { secondary, orange, accent };

struct Button {
    Action action;
    QString icon;  // resources/icons name
    Tint tint;
    QString tip;   // translated
    friend bool operator==(const Button&, const Button&) = default;
};

// The show-again / hide button of a holding.
Button eyeButton(const StoreView& store, const Item& item);
// The hover buttons, left to right.
QList<Button> actions(const StoreView& store, const Item& item, bool portfolioTab);

enum class MenuAction { details, position, pin, openInStocks, remove };
struct MenuEntry {
    MenuAction action;
    QString text;  // translated
    bool separatorBefore = false;
    bool destructive = false;
};
QList<MenuEntry> menu(const Item& item);

// ---- drag reordering ----------------------------------------------------------

// The insert-before index a row at `index` reaches after moving `dy` points
// (negative upwards): half a row passes the neighbour, each further row one
// more; clamped to 0..count.
int insertion(int index, double dy, int count);
// Whether a drop at `insertion` would change the order.
bool moves(int start, int insertion);
}  // namespace Row
