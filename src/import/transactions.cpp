#include "import/transactions.h"

#include <QTimeZone>
#include <algorithm>
#include <cmath>

#include "import/csv_table.h"
#include "records/position.h"
#include "text/decimal.h"
#include "text/number_parse.h"
#include "text/trim.h"

using namespace Qt::StringLiterals;

const QStringList& Tx::buyWords() {
    static const QStringList words{u"BUY"_s,   u"KAUF"_s,   u"SPARPLAN"_s, u"SAVINGS"_s, u"PURCHASE"_s,
                                   u"ACHAT"_s, u"COMPRA"_s, u"ACQUISTO"_s, u"ZUGANG"_s,  u"EINBUCHUNG"_s};
    return words;
}

const QStringList& Tx::sellWords() {
    static const QStringList words{u"SELL"_s,  u"VERKAUF"_s, u"SALE"_s,   u"VENTE"_s,
                                   u"VENTA"_s, u"VENDITA"_s, u"ABGANG"_s, u"AUSBUCHUNG"_s};
    return words;
}

namespace {
bool containsAny(const QString& text, const QStringList& words) {
    return std::any_of(words.begin(), words.end(), [&](const QString& w) { return text.contains(w); });
}

// Upper-case words of bookings that are neither a buy nor a sell. None of
// them is part of an instrument type's name.
const QStringList& otherBookingWords() {
    static const QStringList words{u"DIVIDEND"_s,
                                   u"DEPOSIT"_s,
                                   u"WITHDRAW"_s,
                                   u"INTEREST"_s,
                                   u"FEE"_s,
                                   u"TAX"_s,
                                   u"TRANSFER"_s,
                                   u"PAYOUT"_s,
                                   u"PAYMENT"_s,
                                   u"DISTRIBUTION"_s,
                                   u"COUPON"_s,
                                   u"SPLIT"_s,
                                   u"CORPORATE ACTION"_s,
                                   u"EINZAHLUNG"_s,
                                   u"AUSZAHLUNG"_s,
                                   u"ZINSEN"_s,
                                   u"STEUER"_s,
                                   QString::fromUtf8("GEBÜHR"),
                                   u"ENTGELT"_s,
                                   QString::fromUtf8("ÜBERTRAG"),
                                   QString::fromUtf8("ÜBERWEISUNG"),
                                   QString::fromUtf8("AUSSCHÜTTUNG"),
                                   u"ERTRAG"_s,
                                   u"GUTSCHRIFT"_s,
                                   u"LASTSCHRIFT"_s,
                                   u"VORABPAUSCHALE"_s,
                                   u"KUPON"_s,
                                   QString::fromUtf8("DÉPÔT"),
                                   u"RETRAIT"_s,
                                   QString::fromUtf8("INTÉRÊT"),
                                   u"FRAIS"_s,
                                   QString::fromUtf8("IMPÔT"),
                                   u"VIREMENT"_s,
                                   u"VERSEMENT"_s,
                                   QString::fromUtf8("DEPÓSITO"),
                                   u"DEPOSITO"_s,
                                   u"RETIRADA"_s,
                                   u"RETIRO"_s,
                                   u"PRELIEVO"_s,
                                   u"INTERES"_s,
                                   u"IMPUESTO"_s,
                                   u"IMPOSTA"_s,
                                   u"TRANSFERENCIA"_s,
                                   u"BONIFICO"_s};
    return words;
}

bool typeCellHolds(const QList<QStringList>& rows, int typeColumn, const QList<const QStringList*>& lists) {
    return std::any_of(rows.begin(), rows.end(), [&](const QStringList& row) {
        if (typeColumn >= row.size()) return false;
        const QString type = row[typeColumn].toUpper();
        return std::any_of(lists.begin(), lists.end(),
                           [&](const QStringList* words) { return containsAny(type, *words); });
    });
}
}  // namespace

std::optional<Tx::Columns> Tx::columns(const QStringList& header) {
    using Csv::find;
    const auto type =
        find(header, {u"type"_s, u"typ"_s, u"transaktionsart"_s, u"buchungsart"_s, u"art"_s, u"transaction type"_s,
                      u"transaktion"_s, u"action"_s, u"aktion"_s, QString::fromUtf8("geschäftsart"), u"orderart"_s});
    if (!type) return std::nullopt;
    const auto id = find(header, {u"isin"_s, u"wkn"_s, u"symbol"_s, u"ticker"_s});
    if (!id) return std::nullopt;
    const auto shares = find(header, {u"shares"_s, u"quantity"_s, u"qty"_s, QString::fromUtf8("stück"), u"stueck"_s,
                                      u"anzahl"_s, u"menge"_s, u"units"_s, u"nominal"_s, QString::fromUtf8("stücke")});
    if (!shares) return std::nullopt;

    Columns c;
    c.typeColumn = *type;
    c.idColumn = *id;
    c.sharesColumn = *shares;
    c.priceColumn = find(header, {u"price"_s, u"kurs"_s, u"preis"_s, QString::fromUtf8("ausführungskurs"),
                                  u"buy price"_s, u"buyprice"_s, u"kaufkurs"_s, u"einstandskurs"_s, u"avg price"_s,
                                  u"average price"_s, u"purchase price"_s, QString::fromUtf8("ø kaufkurs")});
    c.amountColumn =
        find(header, {u"amount"_s, u"betrag"_s, u"total"_s, u"gesamt"_s, u"gesamtbetrag"_s, u"kurswert"_s});
    c.nameColumn = find(header, {u"name"_s, u"bezeichnung"_s, u"titel"_s, u"wertpapier"_s});
    c.dateColumn = find(header, {u"datetime"_s, u"date"_s, u"datum"_s, u"buchungstag"_s, u"handelstag"_s, u"valuta"_s,
                                 QString::fromUtf8("ausführungsdatum")});
    c.currencyColumn = find(header, {u"currency"_s, QString::fromUtf8("währung"), u"waehrung"_s});
    c.assetClassColumn = find(header, {u"asset_class"_s, u"assetklasse"_s, u"gattung"_s});
    c.descriptionColumn = find(header, {u"description"_s, u"beschreibung"_s, u"buchungstext"_s});
    c.feeColumn = find(header, {u"fee"_s, u"fees"_s, QString::fromUtf8("gebühr"), QString::fromUtf8("gebühren"),
                                u"provision"_s, u"entgelt"_s});
    return c;
}

bool Tx::hasTrades(const QList<QStringList>& rows, int typeColumn) {
    return typeCellHolds(rows, typeColumn, {&buyWords(), &sellWords()});
}

bool Tx::hasBookings(const QList<QStringList>& rows, int typeColumn) {
    return typeCellHolds(rows, typeColumn, {&buyWords(), &sellWords(), &otherBookingWords()});
}

bool Tx::isTradeRepublic(const QStringList& header) {
    return header.contains(u"transaction_id"_s) && header.contains(u"asset_class"_s) &&
           header.contains(u"counterparty_iban"_s);
}

namespace {
// Reads up to `most` digits from s at i; nothing when fewer than `least`.
std::optional<int> digits(QStringView s, qsizetype& i, int least, int most) {
    int value = 0;
    int n = 0;
    while (i < s.size() && n < most && s[i].isDigit() && s[i].unicode() < 128) {
        value = value * 10 + (s[i].unicode() - '0');
        ++i;
        ++n;
    }
    if (n < least) return std::nullopt;
    return value;
}

bool take(QStringView s, qsizetype& i, char c) {
    if (i >= s.size() || s[i] != QLatin1Char(c)) return false;
    ++i;
    return true;
}

// The zone after a time, with any fraction of a second before it: "Z", or
// "+hh:mm", "+hhmm", "+hh" and the same with "-". Seconds east of UTC.
std::optional<int> zoneOffset(QStringView s, qsizetype& i) {
    if (take(s, i, '.') && !digits(s, i, 1, 9)) return std::nullopt;
    if (take(s, i, 'Z')) return 0;
    const int sign = take(s, i, '+') ? 1 : take(s, i, '-') ? -1 : 0;
    if (sign == 0) return std::nullopt;
    const auto hours = digits(s, i, 2, 2);
    if (!hours) return std::nullopt;
    take(s, i, ':');
    const int minutes = digits(s, i, 2, 2).value_or(0);
    if (*hours > 18 || minutes > 59) return std::nullopt;
    return sign * (*hours * 3600 + minutes * 60);
}
}  // namespace

namespace {
// The two leading fields of a slash date, "a/b/yyyy".
std::optional<std::pair<int, int>> slashFields(QStringView s) {
    qsizetype i = 0;
    const auto a = digits(s, i, 1, 2);
    if (!a || !take(s, i, '/')) return std::nullopt;
    const auto b = digits(s, i, 1, 2);
    if (!b || !take(s, i, '/')) return std::nullopt;
    return std::pair(*a, *b);
}

// A time after the date: "h:mm", "h:mm:ss" or "hhmmss", then an optional
// zone; midnight when there is none or it cannot be read. offset: the zone's
// seconds east of UTC, left alone without one.
QTime timeAt(QStringView s, qsizetype i, int& offset) {
    while (i < s.size() && s[i] == QLatin1Char(' ')) ++i;
    const qsizetype start = i;
    if (const auto run = digits(s, i, 6, 6); run && i - start == 6 && (i == s.size() || !s[i].isDigit())) {
        const QTime t(*run / 10000, *run / 100 % 100, *run % 100);
        if (!t.isValid()) return QTime(0, 0);
        offset = zoneOffset(s, i).value_or(0);
        return t;
    }
    i = start;
    const auto hour = digits(s, i, 1, 2);
    if (!hour || !take(s, i, ':')) return QTime(0, 0);
    const auto minute = digits(s, i, 2, 2);
    if (!minute) return QTime(0, 0);
    int second = 0;
    if (take(s, i, ':')) second = digits(s, i, 2, 2).value_or(0);
    const QTime t(*hour, *minute, second);
    if (!t.isValid()) return QTime(0, 0);
    offset = zoneOffset(s, i).value_or(0);
    return t;
}
}  // namespace

Tx::SlashDates Tx::slashOrder(const QList<QStringList>& rows, std::optional<int> dateColumn) {
    if (!dateColumn) return SlashDates::undecided;
    bool dayFirst = false;
    bool monthFirst = false;
    for (const QStringList& row : rows) {
        const QString cell = Csv::cell(row, dateColumn);
        const auto fields = slashFields(QStringView(cell).trimmed());
        if (!fields) continue;
        dayFirst = dayFirst || fields->first > 12;
        monthFirst = monthFirst || fields->second > 12;
    }
    if (dayFirst == monthFirst) return SlashDates::undecided;
    return dayFirst ? SlashDates::dayFirst : SlashDates::monthFirst;
}

std::optional<QDateTime> Tx::readDate(const QString& text, SlashDates slashes) {
    const QStringView s = QStringView(text).trimmed();
    qsizetype i = 0;
    QDate date;
    const auto first = digits(s, i, 1, 8);
    if (!first) return std::nullopt;
    if (i == 8) {
        date = QDate(*first / 10000, *first / 100 % 100, *first % 100);
    } else if (i == 4 && take(s, i, '-')) {
        const auto month = digits(s, i, 2, 2);
        if (!month || !take(s, i, '-')) return std::nullopt;
        const auto day = digits(s, i, 2, 2);
        if (!day) return std::nullopt;
        date = QDate(*first, *month, *day);
    } else if (i <= 2 && i < s.size() && (s[i] == u'.' || s[i] == u'-' || s[i] == u'/')) {
        const char separator = char(s[i].unicode());
        ++i;
        const auto second = digits(s, i, 1, 2);
        if (!second || !take(s, i, separator)) return std::nullopt;
        const qsizetype yearStart = i;
        const auto year = digits(s, i, 4, 4);
        if (!year || i - yearStart != 4) return std::nullopt;
        if (separator != '/' || slashes == SlashDates::dayFirst)
            date = QDate(*year, *second, *first);
        else if (slashes == SlashDates::monthFirst)
            date = QDate(*year, *first, *second);
    }
    if (!date.isValid()) return std::nullopt;
    // The day must end here, or be followed by a time after a separator.
    QTime time(0, 0);
    int offset = 0;  // seconds east of UTC; a time without a zone counts as UTC
    if (i < s.size()) {
        if (s[i] != u' ' && s[i] != u'T' && s[i] != u';' && s[i] != u',') return std::nullopt;
        time = timeAt(s, i + 1, offset);
    }
    return QDateTime(date, time, QTimeZone::utc()).addSecs(-offset);
}

QList<QStringList> Tx::inDateOrder(const QList<QStringList>& rows, std::optional<int> dateColumn) {
    if (!dateColumn) return rows;
    struct Dated {
        QDateTime when;
        qsizetype index;
    };
    const SlashDates slashes = slashOrder(rows, dateColumn);
    QList<Dated> dated;
    QList<qsizetype> slots;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (const auto when = readDate(Csv::cell(rows[i], dateColumn), slashes)) {
            dated.append({*when, i});
            slots.append(i);
        }
    }
    std::stable_sort(dated.begin(), dated.end(), [](const Dated& a, const Dated& b) { return a.when < b.when; });
    QList<QStringList> out = rows;
    for (qsizetype k = 0; k < slots.size(); ++k) out[slots[k]] = rows[dated[k].index];
    return out;
}

std::optional<double> Tx::readNumber(const QString& cell, bool tradeRepublic) {
    return tradeRepublic ? parseDecimal(cell) : parseNumber(cell);
}

bool Tx::unreadable(const QString& cell, bool tradeRepublic) {
    return tradeRepublic ? !trimBlanks(cell).isEmpty() && !parseDecimal(cell) : unreadableNumber(cell);
}

Tx::Replay Tx::replay(const QList<QStringList>& rows, const Columns& c, bool tradeRepublic,
                      const QString& defaultCurrency) {
    Replay out;
    for (const QStringList& row : inDateOrder(rows, c.dateColumn)) {
        const QString type = Csv::cell(row, c.typeColumn).toUpper();
        const bool sell = containsAny(type, sellWords());
        if (!sell && !containsAny(type, buyWords())) continue;

        const QString id = Csv::cell(row, c.idColumn);
        if (id.isEmpty()) continue;

        // A figure that cannot be read leaves its holding unsure: named in
        // the report, never dropped without a word.
        auto doubt = [&] {
            for (const Doubt& d : out.unsure)
                if (d.id == id) return;
            out.unsure.append({id, trimBlanks(Csv::cell(row, c.nameColumn))});
        };
        auto unread = [&](std::optional<int> column) {
            return column && unreadable(Csv::cell(row, column), tradeRepublic);
        };

        const auto quantity = readNumber(Csv::cell(row, c.sharesColumn), tradeRepublic);
        if (!quantity || *quantity == 0) {
            if (unread(c.sharesColumn)) doubt();
            continue;
        }
        const double q = std::fabs(*quantity);

        double price = 0;
        const auto priceCell = c.priceColumn ? readNumber(Csv::cell(row, c.priceColumn), tradeRepublic) : std::nullopt;
        if (priceCell && *priceCell > 0) {
            price = *priceCell;
        } else if (const auto amount = readNumber(Csv::cell(row, c.amountColumn), tradeRepublic)) {
            price = std::fabs(*amount / *quantity);
        } else {
            if (priceCell) price = *priceCell;
            if (unread(c.priceColumn) || unread(c.amountColumn)) doubt();
        }

        // Figures beyond the bounds of a position (or a double's range) are
        // a broken file's; such a row is refused whole.
        const Hold before = out.holds.value(id);
        double shares = before.shares;
        double cost = before.cost;
        if (sell) {
            const double remaining = shares - q;
            if (shares > 0) cost = cost * std::max(remaining, 0.0) / shares;
            shares = remaining;
        } else {
            const double fee = readNumber(Csv::cell(row, c.feeColumn), tradeRepublic).value_or(0);
            if (unread(c.feeColumn)) doubt();
            shares += q;
            cost += std::fabs(fee) + q * price;
        }
        auto within = [](double amount) { return std::fabs(amount) <= Position::kLimit; };
        if (!within(price) || !within(shares) || !within(cost)) {
            if (!out.refused.contains(id)) out.refused.append(id);
            continue;
        }

        if (!out.holds.contains(id)) {
            Hold fresh;
            fresh.name = trimBlanks(Csv::cell(row, c.nameColumn));
            fresh.crypto = Csv::cell(row, c.assetClassColumn).toUpper() == QLatin1String("CRYPTO");
            fresh.currency = defaultCurrency;
            out.holds.insert(id, fresh);
            out.order.append(id);
        }
        Hold& hold = out.holds[id];

        const QString currency = Csv::cell(row, c.currencyColumn);
        if (currency.size() == 3) hold.currency = currency;

        const QString description = Csv::cell(row, c.descriptionColumn);
        if (const qsizetype at = description.indexOf(id); at >= 0) {
            const QString longName = trimBlanks(description.mid(at + id.size()).section(QLatin1Char(','), 0, 0));
            if (longName.size() >= 4 && !hold.longNames.contains(longName)) hold.longNames.append(longName);
        }

        if (price > 0) hold.lastPrice = price;

        hold.shares = shares;
        hold.cost = cost;
        if (hold.shares < 1e-9) {
            hold.shares = 0;
            hold.cost = 0;
        }
        ++out.accepted;
    }
    return out;
}
