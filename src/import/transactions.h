#pragma once
// Recognising a broker's transaction export and replaying its buys and sells
// into one running holding per security. Pure functions: no store, no network.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Tx {
// Upper-case words that mark a row as a buy or a sell (substring match).
const QStringList& buyWords();
const QStringList& sellWords();

struct Columns {
    int typeColumn = -1;
    int idColumn = -1;
    int sharesColumn = -1;
    std::optional<int> priceColumn;
    std::optional<int> amountColumn;
    std::optional<int> nameColumn;
    std::optional<int> dateColumn;
    std::optional<int> currencyColumn;
    std::optional<int> assetClassColumn;
    std::optional<int> descriptionColumn;
    std::optional<int> feeColumn;
};

// The columns when the header has type, identifier and quantity columns;
// says nothing yet about whether any row is a buy or a sell.
std::optional<Columns> columns(const QStringList& header);
// True when some row's type cell holds a buy or a sell word.
bool hasTrades(const QList<QStringList>& rows, int typeColumn);
// True when some row's type cell names a booking (a trade, a dividend, a
// deposit, interest, a fee…): a transaction export, not a holdings list
// whose type column names the kind of instrument (Stock, ETF, Aktie).
bool hasBookings(const QList<QStringList>& rows, int typeColumn);
// A Trade Republic export names these three columns.
bool isTradeRepublic(const QStringList& header);

// Which field of a slash date ("01/02/2024") is the day. One file keeps one
// order, so it is decided from all of its rows.
enum class SlashDates { undecided, dayFirst, monthFirst };
// Day first when some row's first field is above 12, month first when some
// row's second field is; undecided when neither or both show.
SlashDates slashOrder(const QList<QStringList>& rows, std::optional<int> dateColumn);

// A date cell as "d.m.yyyy", "d-m-yyyy", ISO "yyyy-mm-dd", "yyyymmdd" or a
// slash date in the given order, each with an optional time ("hh:mm",
// "hh:mm:ss" or "hhmmss" after a space, "T", ";" or ",") and, after the time,
// an optional zone ("Z", "+02:00"); in UTC, a time without a zone taken as
// UTC. Nothing for anything else, and for slash dates while their order is
// undecided.
std::optional<QDateTime> readDate(const QString& text, SlashDates slashes = SlashDates::undecided);
// Rows with a readable date are put in date order within the places they
// occupy; rows without one keep their places. Stable for equal dates.
QList<QStringList> inDateOrder(const QList<QStringList>& rows, std::optional<int> dateColumn);

struct Hold {
    QString name;
    bool crypto = false;
    double shares = 0;
    double cost = 0;
    QString currency;
    QStringList longNames;
    double lastPrice = 0;
};

// A buy or sell row with a figure that could not be read: its holding's
// figures are unsure.
struct Doubt {
    QString id;
    QString name;  // the row's name cell, may be empty
};

struct Replay {
    QStringList order;           // identifiers in order of first accepted row
    QHash<QString, Hold> holds;  // keyed by the identifier cell as written
    int accepted = 0;            // buy and sell rows taken into the holdings
    QStringList refused;         // identifiers of trade rows whose figures leave a position's bounds
    QList<Doubt> unsure;         // one per holding, in file order
};

// Reads a number cell: Trade Republic files use "." only; others go through
// the tolerant parser that also takes a decimal comma and grouping.
std::optional<double> readNumber(const QString& cell, bool tradeRepublic);
// True when the cell holds something that readNumber cannot read.
bool unreadable(const QString& cell, bool tradeRepublic);

Replay replay(const QList<QStringList>& rows, const Columns& columns, bool tradeRepublic,
              const QString& defaultCurrency);
}  // namespace Tx
