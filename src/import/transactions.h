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
// A Trade Republic export names these three columns.
bool isTradeRepublic(const QStringList& header);

// A date cell as "d.m.yyyy", "dd.mm.yyyy" or ISO "yyyy-mm-dd", each with an
// optional time and, after the time, an optional zone ("Z", "+02:00"); in
// UTC, a time without a zone taken as UTC. Nothing for anything else.
std::optional<QDateTime> readDate(const QString& text);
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

struct Replay {
    QStringList order;           // identifiers in order of first accepted row
    QHash<QString, Hold> holds;  // keyed by the identifier cell as written
    int accepted = 0;            // buy and sell rows taken into the holdings
    QStringList refused;         // identifiers of trade rows whose figures leave a double's range
};

// Reads a number cell: Trade Republic files use "." only; others go through
// the tolerant parser that also takes a decimal comma and grouping.
std::optional<double> readNumber(const QString& cell, bool tradeRepublic);

Replay replay(const QList<QStringList>& rows, const Columns& columns, bool tradeRepublic,
              const QString& defaultCurrency);
}  // namespace Tx
