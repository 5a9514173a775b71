#include "import/portfolio_import.h"

#include <QFileInfo>
#include <QFuture>
#include <QSet>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <qcoro/qcorofuture.h>

#include "import/file_problem.h"
#include "platform/user_file.h"

#include "sources/errors.h"
#include "sources/instrument_type.h"
#include "sources/sym.h"
#include "sources/symbol_info.h"
#include "text/minor_units.h"
#include "text/number_parse.h"
#include "text/translation.h"

using namespace Qt::StringLiterals;

namespace {
const QStringList kSymbolNames{u"symbol"_s, u"ticker"_s};
const QStringList kIsinNames{u"isin"_s, u"wkn"_s};
const QStringList kNameNames{u"name"_s, u"bezeichnung"_s, u"titel"_s, u"wertpapier"_s};
const QStringList kSharesNames{u"shares"_s, u"quantity"_s, u"qty"_s,   QString::fromUtf8("stück"),
                               u"stueck"_s, u"anzahl"_s,   u"menge"_s, u"units"_s};
const QStringList kBuyNames{u"buy price"_s, u"buyprice"_s,      u"kaufkurs"_s,       u"einstandskurs"_s,
                            u"avg price"_s, u"average price"_s, u"purchase price"_s, QString::fromUtf8("ø kaufkurs")};
const QStringList kInvestedNames{u"invested"_s, u"investiert"_s, u"einstandswert"_s,
                                 u"cost"_s,     u"cost basis"_s, u"kaufwert"_s};
const QStringList kValueNames{u"value"_s, u"wert"_s, u"marktwert"_s, u"market value"_s};
const QStringList kPortfolioNames{u"portfolio"_s, u"depot"_s, u"account"_s, u"konto"_s};

const QStringList kRankSuffixes{u".DE"_s, u".F"_s,  u".SG"_s, u".MU"_s, u".DU"_s, u".AS"_s,
                                u".PA"_s, u".MI"_s, u".VI"_s, u".MC"_s, u".BR"_s};

bool acceptedType(const QString& type) {
    return type == QLatin1String("EQUITY") || type == QLatin1String("ETF") || type == QLatin1String("MUTUALFUND");
}

std::optional<QString> nonEmpty(const QString& s) {
    return s.isEmpty() ? std::nullopt : std::optional(s);
}

// Two holdings of one listing in one portfolio add up (both hold shares).
Position combined(const Position& a, const Position& b) {
    return Position::sum({a, b}).value_or(b);
}

QString reportLine(int count) { return t(u"Imported positions:"_s) + QLatin1Char(' ') + QString::number(count); }

// A line of the report naming at most eight rows.
QString note(const QString& title, const QStringList& names) {
    if (names.isEmpty()) return {};
    return QLatin1Char('\n') + t(title) + QLatin1Char(' ') + names.mid(0, 8).join(QStringLiteral(", "));
}

// What a failed look-up says. Only an answer about the symbol (unknown, not
// in the plan, no source set up) is one; a limit asks for a wait; any other
// failure, of whatever kind or type, says the source did not answer.
struct Failure {
    enum Kind { answer, limit, outage } kind = outage;
    std::optional<std::chrono::seconds> retryAfter;
};

Failure judged(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const MarketError& e) {
        switch (e.kind()) {
        case MarketError::unsupported:
        case MarketError::notInPlan:
        case MarketError::noSource:
        case MarketError::noKey: return {Failure::answer, std::nullopt};
        case MarketError::limit:
        case MarketError::busy:
        case MarketError::sourceBusy: return {Failure::limit, e.retryAfter()};
        default: return {};
        }
    } catch (...) {}
    return {};
}

// A position whose figures stay within bounds, also at the listing's price.
bool sound(const Position& p, std::optional<double> price) { return p.sound() && (!price || p.soundAt(*price)); }

// What a holding of a transaction export is written under without listing:
// its identifier, a coin its pair.
QString ownSymbol(const QString& id, const Tx::Hold& hold) {
    return (hold.crypto ? id + QLatin1Char('-') + hold.currency : id).toUpper();
}

// Removes from portfolio `pid` the position that an earlier import of the
// row left under `own` (its identifier, or a listing found for it before),
// once the row is held on `symbol`: an ISIN is never a listing's symbol, and
// anything else only when it is known to stand for the listing or holds the
// same shares. An entry left with nothing goes.
void dropLeftover(QList<Item>& items, const QString& own, const QString& pid, const QString& symbol,
                  const Position& position, const ImportHost& host) {
    for (qsizetype i = 0; i < items.size(); ++i) {
        Item& item = items[i];
        if (item.symbol != own || !item.positions.contains(pid)) continue;
        if (!Sym::isISIN(own) && host.listingOf(own) != symbol && item.positions.value(pid).shares != position.shares)
            return;
        item.positions.remove(pid);
        if (!item.favorite && !item.held()) items.removeAt(i);
        return;
    }
}

// Whether portfolio `pid` holds a position of that symbol.
bool holds(const QList<Item>& items, const QString& symbol, const QString& pid) {
    for (const Item& item : items)
        if (item.symbol == symbol) return item.positions.contains(pid);
    return false;
}

// The entry of that symbol in the list, appended as a new one when missing.
Item& entryOf(QList<Item>& items, const QString& symbol, const QString& name) {
    for (Item& item : items)
        if (item.symbol == symbol) return item;
    Item fresh;
    fresh.symbol = symbol;
    fresh.name = name;
    fresh.favorite = false;
    items.append(fresh);
    return items.last();
}
}  // namespace

QString PortfolioImport::missingNote(const QStringList& names) {
    return note(QString::fromUtf8("Added without price – enter it manually:"), names);
}

QString PortfolioImport::refusedNote(const QStringList& names) {
    return note(QString::fromUtf8("Not imported – figures out of range:"), names);
}

QString PortfolioImport::figureNote(Figure why, const QStringList& names) {
    switch (why) {
    case Figure::unreadable: return note(QString::fromUtf8("Not imported – a figure could not be read:"), names);
    case Figure::unsure: return note(QString::fromUtf8("Added, but a figure could not be read – please check:"), names);
    case Figure::unreadableBuyPrice:
        return note(QString::fromUtf8("Added without buy price – a figure could not be read:"), names);
    case Figure::noRate: return note(QString::fromUtf8("Not imported – no exchange rate:"), names);
    case Figure::noRateBuyPrice: return note(QString::fromUtf8("Added without buy price – no exchange rate:"), names);
    case Figure::noPrice:
        return note(QString::fromUtf8("Not imported – no price to turn its value into shares:"), names);
    }
    return {};
}

QString PortfolioImport::leftOutNote(Unanswered why, const QStringList& names) {
    return why == Unanswered::limit
               ? note(QString::fromUtf8("Not imported – the data source's request limit was reached:"), names)
               : note(QString::fromUtf8("Not imported – the data source did not answer:"), names);
}

QString PortfolioImport::leftAsItWas(const QStringList& limited, const QStringList& unanswered) {
    return t(u"Left as it was. Import the file again once the data source answers."_s) +
           leftOutNote(Unanswered::limit, limited) + leftOutNote(Unanswered::outage, unanswered);
}

QString PortfolioImport::unansweredNote(Unanswered why, const QStringList& names) {
    return why == Unanswered::limit
               ? note(QString::fromUtf8("Added without price – the data source's request limit was reached:"), names)
               : note(QString::fromUtf8("Added without price – the data source did not answer:"), names);
}

namespace {
// The holdings of a transaction export with a row that could not be read,
// those written or the others, by name.
QStringList doubted(const Tx::Replay& replay, const QSet<QString>& added, bool written) {
    QStringList names;
    for (const Tx::Doubt& d : replay.unsure) {
        if (added.contains(d.id) != written) continue;
        const QString held = replay.holds.value(d.id).name;
        const QString name = !d.name.isEmpty() ? d.name : !held.isEmpty() ? held : d.id;
        if (!names.contains(name)) names.append(name);
    }
    return names;
}

// The rows added without price, by why they have none: the report's notes.
struct WithoutPrice {
    QStringList unknown;
    QStringList limited;
    QStringList unanswered;
    void add(const QString& name, std::optional<PortfolioImport::Unanswered> why) {
        (!why ? unknown : *why == PortfolioImport::Unanswered::limit ? limited : unanswered).append(name);
    }
    QString notes() const {
        return PortfolioImport::missingNote(unknown) +
               PortfolioImport::unansweredNote(PortfolioImport::Unanswered::limit, limited) +
               PortfolioImport::unansweredNote(PortfolioImport::Unanswered::outage, unanswered);
    }
};
}  // namespace

QString PortfolioImport::portfolioID(const std::optional<QString>& name, QList<Portfolio>& added) const {
    if (name && !name->isEmpty()) {
        for (const Portfolio& p : host_->portfolios() + added)
            if (p.name.compare(*name, Qt::CaseInsensitive) == 0) return p.id;
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        added.append(Portfolio{id, *name});
        return id;
    }
    const QString active = host_->activePortfolio();
    if (active != QLatin1String("all")) return active;
    const QList<Portfolio> all = host_->portfolios();
    return all.isEmpty() ? QStringLiteral("main") : all.first().id;
}

QCoro::Task<QString> PortfolioImport::importFiles(QStringList paths) {
    const auto gone = [alive = std::weak_ptr(alive_)] { return alive.expired(); };
    const quint64 run = ++runs_;
    QStringList names;
    for (const QString& path : paths) names.append(QFileInfo(path).fileName());
    QStringList results;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        host_->importing(run, names.mid(i));
        // Off the GUI thread: a slow disk never holds the application.
        QFuture<UserFile::Read> reading = QtConcurrent::run([path] { return UserFile::read(path); });
        const UserFile::Read read = co_await reading;
        if (gone()) co_return {};
        if (read.problem != UserFile::Problem::none) {
            results.append(FileProblem::text(read, path));
            continue;
        }
        const QByteArray& bytes = read.bytes;
        if (QFileInfo(path).suffix().toLower() == QLatin1String("json")) {
            QString rejection;
            results.append(host_->importData(bytes, &rejection) ? t(u"Imported."_s) : rejection);
        } else {
            results.append(co_await importCSV(bytes, QFileInfo(path).fileName()));
            if (gone()) co_return {};
        }
    }
    const QString message = results.join(QLatin1Char('\n'));
    // The report tells whether the import was saved.
    auto saving = host_->saved();
    co_await saving;
    if (gone()) co_return {};
    host_->importing(run, {});
    host_->reportImport(message);
    co_return message;
}

QCoro::Task<QString> PortfolioImport::importCSV(QByteArray bytes, QString fileName) {
    const auto gone = [alive = std::weak_ptr(alive_)] { return alive.expired(); };
    // A large file is split off the GUI thread. A NUL character is in no
    // text, only in binary data (or UTF-16 without a byte-order mark).
    struct Parsed {
        bool text = false;
        std::optional<Csv::Table> table;
    };
    QFuture<Parsed> reading = QtConcurrent::run([bytes] {
        Parsed parsed;
        parsed.text = !Csv::decode(bytes).contains(QChar(0));
        if (parsed.text) parsed.table = Csv::read(bytes);
        return parsed;
    });
    const Parsed parsed = co_await reading;
    if (gone()) co_return {};
    // A limit that held in an earlier import may have ended.
    limitHolds_ = false;
    if (!parsed.text) co_return t(QStringLiteral("%1 is not a text file.")).arg(fileName);
    const std::optional<Csv::Table>& table = parsed.table;
    if (!table) co_return t(u"Could not read this file."_s);
    const QString unread = table->unreadable > 0
                               ? QLatin1Char('\n') + t(u"Rows that could not be read: %1"_s).arg(table->unreadable)
                               : QString();
    const auto columns = Tx::columns(table->header);
    if (columns && Tx::hasTrades(table->rows, columns->typeColumn)) {
        const bool tradeRepublic = Tx::isTradeRepublic(table->header);
        const QString depot =
            tradeRepublic ? QStringLiteral("Trade Republic") : QFileInfo(fileName).completeBaseName();
        co_return co_await importTransactions(table->rows, *columns, depot, tradeRepublic) + unread;
    }
    // A transaction export without trades must not be mistaken for a
    // holdings list: its quantity column would become positions. A type
    // column that names kinds of instrument is a holdings list's.
    if (columns && Tx::hasBookings(table->rows, columns->typeColumn))
        co_return t(u"This file holds no buy or sell transactions."_s) + unread;
    co_return co_await importHoldings(*table) + unread;
}

QCoro::Task<bool> PortfolioImport::askAgain(std::exception_ptr failure, int waited) {
    const Failure judgement = judged(failure);
    if (judgement.kind == Failure::answer) co_return false;
    if (judgement.kind == Failure::outage) throw Unanswered::outage;
    // A limit that names its end is waited out a few times (other requests
    // of the application share it); one that does not, once.
    const std::optional<std::chrono::seconds> retryAfter = judgement.retryAfter;
    if (limitHolds_ || waited >= (retryAfter ? 3 : 1) || (retryAfter && *retryAfter > kLongestWait)) {
        limitHolds_ = true;
        throw Unanswered::limit;
    }
    const auto alive = std::weak_ptr(alive_);
    auto pausing = host_->pause(retryAfter ? std::max(*retryAfter, std::chrono::seconds(1)) : kLimitWait);
    co_await pausing;
    co_return !alive.expired();
}

template <class T>
QCoro::Task<std::optional<T>> PortfolioImport::untilAnswered(std::function<QCoro::Task<T>()> ask) {
    const auto alive = std::weak_ptr(alive_);
    for (int waited = 0;; ++waited) {
        std::exception_ptr failure;
        try {
            auto asking = ask();
            T answer = co_await asking;
            co_return answer;
        } catch (...) {
            failure = std::current_exception();
        }
        if (alive.expired()) co_return std::nullopt;
        auto judging = askAgain(failure, waited);
        const bool again = co_await judging;
        if (!again || alive.expired()) co_return std::nullopt;
    }
}

QCoro::Task<std::optional<Quote>> PortfolioImport::tryQuote(QString symbol) {
    if (const auto known = quoted_.constFind(symbol); known != quoted_.cend()) co_return *known;
    const auto alive = std::weak_ptr(alive_);
    auto asking = untilAnswered<Quote>([this, symbol] { return host_->quote(symbol); });
    const std::optional<Quote> quote = co_await asking;
    if (alive.expired()) co_return std::nullopt;
    quoted_.insert(symbol, quote);
    co_return quote;
}

QCoro::Task<std::optional<PortfolioImport::Known>> PortfolioImport::quoteKnown(QString symbol) {
    const auto alive = std::weak_ptr(alive_);
    std::optional<Quote> quote;
    try {
        auto quoting = tryQuote(symbol);
        quote = co_await quoting;
        if (!quote) co_return std::nullopt;
    } catch (Unanswered) {
        if (alive.expired()) co_return std::nullopt;
        co_return Known{symbol, host_->heldQuote(symbol), false};
    }
    co_return Known{symbol, quote, true};
}

QCoro::Task<std::optional<QString>> PortfolioImport::currencyOf(QString symbol, std::optional<Quote> quote) {
    if (const auto info = SymbolInfo::get(symbol); info && !info->currency.isEmpty()) co_return info->currency;
    // A quote is given the guess unless a source said otherwise.
    if (quote && !quote->currency.isEmpty() && quote->currency != Sym::guessCurrency(symbol)) co_return quote->currency;
    if (const auto named = Sym::namedCurrency(symbol)) co_return named;
    auto asking = untilAnswered<std::optional<QString>>([this, symbol] { return host_->currencyOf(symbol); });
    const std::optional<std::optional<QString>> said = co_await asking;
    co_return said.value_or(std::nullopt);
}

QCoro::Task<PortfolioImport::Road> PortfolioImport::roadTo(QString own, std::optional<QString> symbol,
                                                           std::optional<QString> name, std::optional<QString> known,
                                                           std::function<QCoro::Task<std::optional<Listing>>()> look) {
    const auto gone = [alive = std::weak_ptr(alive_)] { return alive.expired(); };
    // A listing found for the identifier before is not looked up again; a
    // symbol the row gives is asked first, as always.
    if (known && !symbol) {
        auto quoting = quoteKnown(*known);
        const auto k = co_await quoting;
        if (gone()) co_return Road{};
        if (k) co_return Road{Road::proven, Listing{k->symbol, name}, k->quote, k->fresh};
    }
    Road road;
    try {
        auto looking = look();
        const std::optional<Listing> listing = co_await looking;
        if (gone()) co_return Road{};
        // The answer that found the listing serves its quote too.
        std::optional<Quote> quote;
        if (listing) {
            auto quoting = tryQuote(listing->symbol);
            quote = co_await quoting;
        }
        if (listing && quote) road = Road{Road::proven, listing, quote, true, true};
        co_return road;
    } catch (Unanswered why) {
        road = Road{Road::unanswered, std::nullopt, std::nullopt, false, false, why};
    }
    if (gone()) co_return Road{};
    // No source could say: only an identifier ties the row to a listing the
    // application holds. A symbol the row gives wins, as it does when the
    // sources answer; the listing found for the row's identifier before
    // stands for it only where it is that symbol.
    std::optional<QString> held;
    if (symbol && known && known->compare(*symbol, Qt::CaseInsensitive) == 0) held = known;
    if (symbol && !held && symbol->toUpper() != own)
        for (const Item& item : host_->items())
            if (item.symbol.compare(*symbol, Qt::CaseInsensitive) == 0) held = item.symbol;
    if (held) road = Road{Road::proven, Listing{*held, name}, host_->heldQuote(*held)};
    co_return road;
}

QStringList PortfolioImport::untied(const QString& pid, const QSet<QString>& ties) const {
    QStringList symbols;
    for (const Item& item : host_->items())
        if (item.positions.contains(pid) && !ties.contains(item.symbol)) symbols.append(item.symbol);
    return symbols;
}

QCoro::Task<QList<SearchResult>> PortfolioImport::searchFor(QString query) {
    auto asking = untilAnswered<QList<SearchResult>>([this, query] { return host_->search(query); });
    const std::optional<QList<SearchResult>> hits = co_await asking;
    co_return hits.value_or(QList<SearchResult>());
}

QCoro::Task<QList<SearchResult>> PortfolioImport::typedSearch(QString query) {
    auto searching = searchFor(query);
    const QList<SearchResult> results = co_await searching;
    QList<SearchResult> typed;
    for (const SearchResult& r : results)
        if (acceptedType(r.type)) typed.append(r);
    co_return typed;
}

QCoro::Task<QString> PortfolioImport::importHoldings(Csv::Table table) {
    const QStringList& header = table.header;
    const auto symbolCol = Csv::find(header, kSymbolNames);
    const auto isinCol = Csv::find(header, kIsinNames);
    const auto nameCol = Csv::find(header, kNameNames);
    const auto sharesCol = Csv::find(header, kSharesNames);
    const auto buyCol = Csv::find(header, kBuyNames);
    const auto investedCol = Csv::find(header, kInvestedNames);
    const auto valueCol = Csv::find(header, kValueNames);
    const auto portfolioCol = Csv::find(header, kPortfolioNames);
    if (!(symbolCol || isinCol || nameCol) || !(sharesCol || valueCol)) co_return t(u"Could not read this file."_s);
    const auto gone = [alive = std::weak_ptr(alive_)] { return alive.expired(); };

    // A row as resolved: what it writes once every row is resolved.
    struct Resolved {
        QString label;
        std::optional<QString> portfolio;
        QString symbol;
        QString name;  // for a new entry
        Position position;
        std::optional<double> price;            // the listing's, when quoted
        std::optional<SymbolInfo::Entry> info;  // a row without listing
        std::optional<Unanswered> open;         // why it has none, when no source could say
        std::optional<Figure> doubt;            // a buy figure that could not be read
        QString own;                            // what the row without listing is written under
        bool learnt = false;                    // a source found the listing for `own`
    };
    QList<Resolved> resolved;
    QStringList refused;
    QStringList unreadable;  // rows left out, by why
    QStringList noRate;
    QStringList noPrice;

    // Every look-up first: the lists change only once all rows are resolved,
    // so that an import stopped on the way changes nothing.
    for (const QStringList& row : table.rows) {
        auto v = [&row](std::optional<int> column) { return nonEmpty(Csv::cell(row, column)); };
        const auto symbol = v(symbolCol);
        const auto isin = v(isinCol);
        const auto name = v(nameCol);
        const QString label = symbol ? *symbol : isin ? *isin : name ? *name : QStringLiteral("?");
        const bool identified = symbol || isin || name;
        const auto shares = v(sharesCol) ? parseNumber(*v(sharesCol)) : std::nullopt;
        // A quantity that cannot be read leaves the row out, named; no
        // look-up is spent on it.
        if (v(sharesCol) && !shares) {
            if (identified) unreadable.append(label);
            continue;
        }

        // A buy price or amount that cannot be read, or a negative one, reads
        // as none, and the row is named.
        bool doubtful = false;
        auto figure = [&](std::optional<int> column) -> std::optional<double> {
            const auto number = v(column) ? parseNumber(*v(column)) : std::nullopt;
            if (v(column) && (!number || *number < 0)) {
                doubtful = true;
                return std::nullopt;
            }
            return number;
        };
        auto buyPrice = [&](double quantity) -> std::optional<double> {
            if (const auto buy = figure(buyCol)) return buy;
            if (const auto invested = figure(investedCol)) return *invested / quantity;
            return std::nullopt;
        };
        auto take = [&](Resolved r) {
            if (!sound(r.position, r.price)) {
                refused.append(label);
                return;
            }
            if (doubtful) r.doubt = r.position.buyPrice ? Figure::unsure : Figure::unreadableBuyPrice;
            resolved.append(std::move(r));
        };

        const auto identifier = isin ? isin : symbol ? symbol : name;
        const QString own = identifier ? identifier->toUpper() : QString();
        newRow();
        auto routing = roadTo(own, symbol, name, own.isEmpty() ? std::nullopt : host_->listingOf(own),
                              [&] { return find(symbol, isin, name); });
        const Road road = co_await routing;
        if (gone()) co_return {};
        bool matched = road.kind == Road::proven;  // the row has its listing, quoted or not
        const bool fresh = road.fresh;             // the quote came from a source just now
        const std::optional<Listing>& listing = road.listing;
        std::optional<Quote> quote = road.quote;
        std::optional<Unanswered> open = road.kind == Road::unanswered ? std::optional(road.why) : std::nullopt;
        // A value becomes shares only in a currency that a source names for
        // the listing; where none can, the row is one no source answered.
        if (matched && quote && !shares && v(valueCol) && parseNumber(*v(valueCol))) {
            std::optional<QString> currency;
            try {
                auto naming = currencyOf(listing->symbol, quote);
                currency = co_await naming;
            } catch (Unanswered why) {
                open = why;
            }
            if (gone()) co_return {};
            if (currency) {
                quote->currency = *currency;
            } else {
                matched = false;
                if (!open) open = Unanswered::outage;
            }
        }
        if (fresh) host_->putQuote(listing->symbol, *quote);
        if (matched) {
            double quantity = 0;
            if (shares) {
                quantity = *shares;
            } else if (v(valueCol)) {
                const auto value = parseNumber(*v(valueCol));
                if (!value) {
                    unreadable.append(label);
                    continue;
                }
                if (!quote) {
                    noPrice.append(label);
                    continue;
                }
                const auto amount = co_await host_->convert(*value, host_->displayCurrency(), quote->currency);
                if (gone()) co_return {};
                if (!amount) {
                    noRate.append(label);
                    continue;
                }
                if (*amount > 0 && !(quote->price > 0)) {
                    noPrice.append(label);
                    continue;
                }
                if (quote->price > 0) quantity = *amount / quote->price;
            }
            if (!(quantity > 0)) continue;
            const QString newName = listing->name          ? *listing->name
                                    : quote && quote->name ? *quote->name
                                                           : listing->symbol;
            take({label, v(portfolioCol), listing->symbol, newName, Position{quantity, buyPrice(quantity)},
                  quote ? std::optional(quote->price) : std::nullopt, std::nullopt, std::nullopt, std::nullopt, own,
                  road.learnt});
            continue;
        }

        // Without a price a value cannot become shares.
        if (!shares && v(valueCol) && identified) {
            const auto value = parseNumber(*v(valueCol));
            if (!value)
                unreadable.append(label);
            else if (*value > 0)
                noPrice.append(label);
        }
        if (!shares || !(*shares > 0)) continue;
        if (!identifier) continue;
        const QString shownName = name ? *name : label;
        take({label, v(portfolioCol), own, shownName, Position{*shares, buyPrice(*shares)}, std::nullopt,
              SymbolInfo::Entry{host_->displayCurrency(), shownName, u"EQUITY"_s, u""_s}, open, std::nullopt, own,
              false});
    }

    // Then every row in one step, into the lists as they are now: what the
    // user changed meanwhile stays.
    ImportChange change;
    change.items = host_->items();
    int count = 0;
    WithoutPrice withoutPrice;
    QStringList withoutBuyPrice;  // its buy figure could not be read
    QStringList unsure;           // another figure stood in for one that could not be read
    // Positions written by this import, so that two rows of one listing add up.
    QHash<QString, Position> written;
    // What the rows of each portfolio stand for: their listings and their
    // own identifiers, and the listings found for those before.
    QHash<QString, QSet<QString>> ties;
    QSet<QString> onto;  // the listing each row is written onto, with its portfolio
    for (const Resolved& r : resolved) {
        QList<Portfolio> scratch = change.newPortfolios;
        const QString pid = portfolioID(r.portfolio, scratch);
        QSet<QString>& tied = ties[pid];
        tied << r.symbol << r.own;
        onto << r.symbol + QLatin1Char('\n') + pid;
        // A row no source answered may stand for the listing found for its
        // identifier before: that one it does not tie.
        if (const auto known = host_->listingOf(r.own); known && !r.open) tied << *known;
    }
    QStringList leftOut[2];  // by why: a limit, an outage
    for (const Resolved& r : resolved) {
        QList<Portfolio> added = change.newPortfolios;
        const QString pid = portfolioID(r.portfolio, added);
        // A row no source could answer may stand for any position of its
        // portfolio that no row of the file ties: written neither onto one
        // nor beside it, unless the portfolio holds its own identifier.
        if (r.open && !holds(host_->items(), r.own, pid) && !untied(pid, ties.value(pid)).isEmpty()) {
            leftOut[*r.open == Unanswered::limit ? 0 : 1].append(r.label);
            continue;
        }
        const QString key = r.symbol + QLatin1Char('\n') + pid;
        const Position position = written.contains(key) ? combined(written.value(key), r.position) : r.position;
        // Added to an earlier row's, the figures may leave their bounds.
        if (!sound(position, r.price)) {
            refused.append(r.label);
            continue;
        }
        written.insert(key, position);
        change.newPortfolios = added;
        if (r.info && !SymbolInfo::get(r.symbol)) SymbolInfo::remember(r.symbol, *r.info);
        entryOf(change.items, r.symbol, r.name).positions.insert(pid, position);
        if (!r.info && !r.own.isEmpty() && r.own != r.symbol) {
            if (r.learnt) change.listings.insert(r.own, r.symbol);
            // What an import without answers wrote under the row's
            // identifier is now held on the listing.
            if (!written.contains(r.own + QLatin1Char('\n') + pid))
                dropLeftover(change.items, r.own, pid, r.symbol, position, *host_);
            // One security stays on one listing of a portfolio: what an
            // earlier import put on the listing found for the identifier
            // before gives way to the listing the row is on now.
            if (const auto known = host_->listingOf(r.own);
                known && *known != r.symbol && !onto.contains(*known + QLatin1Char('\n') + pid))
                dropLeftover(change.items, *known, pid, r.symbol, position, *host_);
        }
        ++count;
        if (r.info) withoutPrice.add(r.label, r.open);
        if (r.doubt) (*r.doubt == Figure::unsure ? unsure : withoutBuyPrice).append(r.label);
    }
    host_->apply(change);

    host_->startRefresh();
    co_return reportLine(count) + withoutPrice.notes() + leftOutNote(Unanswered::limit, leftOut[0]) +
        leftOutNote(Unanswered::outage, leftOut[1]) + refusedNote(refused) +
        figureNote(Figure::unreadableBuyPrice, withoutBuyPrice) + figureNote(Figure::unsure, unsure) +
        figureNote(Figure::unreadable, unreadable) + figureNote(Figure::noRate, noRate) +
        figureNote(Figure::noPrice, noPrice);
}

QCoro::Task<std::optional<PortfolioImport::Listing>> PortfolioImport::resolve(std::optional<QString> symbol,
                                                                               std::optional<QString> isin,
                                                                               std::optional<QString> name) {
    newRow();
    auto finding = find(std::move(symbol), std::move(isin), std::move(name));
    const std::optional<Listing> listing = co_await finding;
    co_return listing;
}

QCoro::Task<std::optional<PortfolioImport::Listing>> PortfolioImport::find(std::optional<QString> symbol,
                                                                           std::optional<QString> isin,
                                                                           std::optional<QString> name) {
    const auto gone = [alive = std::weak_ptr(alive_)] { return alive.expired(); };
    if (symbol) {
        auto quoting = tryQuote(*symbol);
        const auto quoted = co_await quoting;
        if (gone()) co_return std::nullopt;
        if (quoted) co_return Listing{*symbol, name};
    }
    QStringList queries;
    if (isin) queries.append(*isin);
    if (symbol) queries.append(*symbol);
    if (name) queries.append(*name);
    for (const QString& query : queries) {
        if (gone()) co_return std::nullopt;
        auto searching = searchFor(query);
        const QList<SearchResult> results = co_await searching;
        if (gone()) co_return std::nullopt;
        if (results.isEmpty()) continue;
        SearchResult hit = results.first();
        for (const SearchResult& r : results)
            if (acceptedType(r.type)) {
                hit = r;
                break;
            }
        // An empty name (the transaction import passes its name as read)
        // must not hide the hit's own.
        co_return Listing{hit.symbol, name && !name->isEmpty() ? *name : hit.name};
    }
    co_return std::nullopt;
}

int PortfolioImport::rank(const SearchResult& hit) const {
    if (hit.exchange.contains(QLatin1String("OTC"))) return 99;
    if (host_->market() == QLatin1String("US")) return hit.symbol.contains(QLatin1Char('.')) ? 1 : 0;
    for (qsizetype i = 0; i < kRankSuffixes.size(); ++i)
        if (hit.symbol.endsWith(kRankSuffixes[i])) return int(i);
    return 50;
}

QCoro::Task<std::optional<PortfolioImport::Listing>> PortfolioImport::resolveEuro(QString isin, QString name,
                                                                                  QStringList longNames,
                                                                                  double refPrice,
                                                                                  QString refCurrency) {
    newRow();
    auto finding = findEuro(std::move(isin), std::move(name), std::move(longNames), refPrice, std::move(refCurrency));
    const std::optional<Listing> listing = co_await finding;
    co_return listing;
}

QCoro::Task<std::optional<PortfolioImport::Listing>> PortfolioImport::findEuro(QString isin, QString name,
                                                                               QStringList longNames, double refPrice,
                                                                               QString refCurrency) {
    auto named = [&name](const SearchResult& hit) { return Listing{hit.symbol, name.isEmpty() ? hit.name : name}; };
    const auto gone = [alive = std::weak_ptr(alive_)] { return alive.expired(); };

    const QList<SearchResult> hits = co_await typedSearch(isin);
    if (gone()) co_return std::nullopt;
    for (const SearchResult& hit : hits)
        if (host_->inMarket(hit)) co_return named(hit);

    const QStringList suffixes = host_->marketSuffixes();
    if (suffixes != QStringList{QString()}) {
        for (const SearchResult& hit : hits) {
            const QString base = hit.symbol.section(QLatin1Char('.'), 0, 0);
            for (const QString& suffix : suffixes) {
                const auto quoted = co_await tryQuote(base + suffix);
                if (gone()) co_return std::nullopt;
                if (quoted) {
                    Listing listing = named(hit);
                    listing.symbol = base + suffix;
                    co_return listing;
                }
            }
        }
    }

    QList<SearchResult> nameMatches;
    QStringList queries{name};
    queries.append(longNames);
    for (const QString& query : queries) {
        if (query.isEmpty()) continue;
        const QList<SearchResult> results = co_await typedSearch(query);
        if (gone()) co_return std::nullopt;
        for (const SearchResult& r : results) {
            if (!host_->inMarket(r)) continue;
            bool plausible = refPrice <= 0;
            if (!plausible) {
                const auto quote = co_await tryQuote(r.symbol);
                if (gone()) co_return std::nullopt;
                if (quote && quote->price > 0) {
                    const MinorUnits::Unit unit = MinorUnits::major(quote->currency);
                    const auto converted = co_await host_->convert(quote->price * unit.factor, unit.base, refCurrency);
                    if (gone()) co_return std::nullopt;
                    if (converted) {
                        const double ratio = *converted / refPrice;
                        plausible = ratio > 0.5 && ratio < 2;
                    }
                }
            }
            if (plausible) co_return named(r);
        }
        for (const SearchResult& r : results)
            if (r.name.compare(query, Qt::CaseInsensitive) == 0) nameMatches.append(r);
    }

    QList<SearchResult> candidates = hits + nameMatches;
    if (!candidates.isEmpty()) {
        const SearchResult* best = &candidates.first();
        for (const SearchResult& c : candidates)
            if (rank(c) < rank(*best)) best = &c;
        co_return named(*best);
    }
    auto fallback = find(std::nullopt, isin, name);
    const std::optional<Listing> listing = co_await fallback;
    co_return listing;
}

QCoro::Task<QString> PortfolioImport::importTransactions(QList<QStringList> rows, Tx::Columns columns, QString depot,
                                                         bool tradeRepublic) {
    const QString defaultCurrency = tradeRepublic ? QStringLiteral("EUR") : host_->displayCurrency();
    const Tx::Replay replay = Tx::replay(rows, columns, tradeRepublic, defaultCurrency);
    // Nothing accepted: the depot keeps what it had. Trades that could not
    // be read are trades all the same: named, not denied.
    if (replay.accepted == 0) {
        const QString first = replay.unsure.isEmpty() ? t(u"This file holds no buy or sell transactions."_s)
                                                      : depot + QString::fromUtf8(" – ") + reportLine(0);
        co_return first + refusedNote(replay.refused) + figureNote(Figure::unreadable, doubted(replay, {}, false));
    }

    struct Written {
        QString id;
        QString symbol;
        QString name;
        Position position;
        std::optional<Quote> quote;  // a source's, just now
        std::optional<SymbolInfo::Entry> info;
        std::optional<Unanswered> open;
        bool noRate = false;  // its buy price could not be converted
        bool learnt = false;  // a source found the listing for the identifier
    };
    QList<Written> written;
    QStringList refused = replay.refused;
    const auto gone = [alive = std::weak_ptr(alive_)] { return alive.expired(); };
    ImportChange change;
    const QString pid = portfolioID(depot, change.newPortfolios);

    // Resolve every listing first; the depot changes in one step afterwards.
    for (const QString& id : replay.order) {
        const Tx::Hold hold = replay.holds.value(id);
        if (hold.shares == 0) continue;

        // As for a holdings row: a source that could not say leaves the
        // holding under its identifier, and each symbol is quoted once. A
        // coin stays a coin: its ticker is never looked up as a share's.
        newRow();
        const QString pair = id + QLatin1Char('-') + hold.currency;
        const QString own = ownSymbol(id, hold);
        auto look = [&]() -> QCoro::Task<std::optional<Listing>> {
            if (hold.crypto) {
                const auto quoted = co_await tryQuote(pair);
                co_return quoted ? std::optional(Listing{pair, nonEmpty(hold.name)}) : std::nullopt;
            }
            const auto quoted = co_await tryQuote(id);
            if (quoted) co_return Listing{id, nonEmpty(hold.name)};
            if (gone()) co_return std::nullopt;
            co_return co_await findEuro(id, hold.name, hold.longNames, hold.lastPrice, hold.currency);
        };
        auto routing =
            roadTo(own, std::nullopt, nonEmpty(hold.name), hold.crypto ? std::nullopt : host_->listingOf(own), look);
        const Road road = co_await routing;
        if (gone()) co_return {};
        bool matched = road.kind == Road::proven;  // the holding has its listing, quoted or not
        const bool fresh = road.fresh;             // the quote came from a source just now
        const bool learnt = road.learnt;
        const std::optional<Listing>& candidate = road.listing;
        std::optional<Quote> quote = road.quote;
        std::optional<Unanswered> open = road.kind == Road::unanswered ? std::optional(road.why) : std::nullopt;
        QString symbol;
        std::optional<double> buyPrice;
        if (matched) {
            symbol = candidate->symbol;
            if (fresh && tradeRepublic && symbol.endsWith(QLatin1String(".DE"))) {
                const QString base = symbol.left(symbol.size() - 3);
                for (const char* suffix : {".SG", ".DU"}) {
                    const QString alternative = base + QLatin1String(suffix);
                    // An alternative that cannot be asked now leaves the
                    // listing as found.
                    std::optional<Quote> other;
                    bool cannotAsk = false;
                    try {
                        other = co_await tryQuote(alternative);
                    } catch (Unanswered) {
                        cannotAsk = true;
                    }
                    if (gone()) co_return {};
                    if (cannotAsk) break;
                    if (other && other->price > 0 && other->currency == quote->currency &&
                        std::fabs(other->price / quote->price - 1) < 0.05) {
                        symbol = alternative;
                        quote = other;
                        break;
                    }
                }
            }
            // The buy price is converted only into a currency that a source
            // names for the listing. A listing found just now whose currency
            // none can name leaves the holding one no source answered; one
            // held before keeps it, without a buy price it cannot convert.
            if (hold.cost > 0) {
                std::optional<QString> currency;
                std::optional<Unanswered> unsaid;
                try {
                    auto naming = currencyOf(symbol, quote);
                    currency = co_await naming;
                } catch (Unanswered why) {
                    unsaid = why;
                }
                if (gone()) co_return {};
                if (currency) {
                    if (quote) quote->currency = *currency;
                    buyPrice = co_await host_->convert(hold.cost / hold.shares, hold.currency, *currency);
                    if (gone()) co_return {};
                } else if (learnt) {
                    matched = false;
                    open = unsaid.value_or(Unanswered::outage);
                }
            }
        }
        if (matched) {
            const QString name = candidate->name ? *candidate->name : quote && quote->name ? *quote->name : symbol;
            if (!sound(Position{hold.shares, buyPrice}, quote ? std::optional(quote->price) : std::nullopt)) {
                refused.append(id);
                continue;
            }
            written.append({id, symbol, name, Position{hold.shares, buyPrice}, fresh ? quote : std::nullopt,
                            std::nullopt, std::nullopt, hold.cost > 0 && !buyPrice, learnt && own != symbol});
        } else {
            const QString name = hold.name.isEmpty() ? id : hold.name;
            const std::optional<double> paid = hold.cost > 0 ? std::optional(hold.cost / hold.shares) : std::nullopt;
            if (!sound(Position{hold.shares, paid}, std::nullopt)) {
                refused.append(id);
                continue;
            }
            // A coin without price keeps its pair, so that it is quoted as
            // a coin once its source answers again.
            const QString type =
                hold.crypto ? QString(InstrumentType::cryptocurrency) : QString(InstrumentType::equity);
            written.append({id, own, name, Position{hold.shares, paid}, std::nullopt,
                            SymbolInfo::Entry{hold.currency, name, type, u""_s}, open, false, false});
        }
    }

    int count = 0;
    // A listing whose buy price the depot holds and this import cannot
    // convert keeps its position as it was: a failed rate never erases it.
    QHash<QString, Position> kept;
    for (const Written& w : written) {
        if (!w.noRate) continue;
        for (const Item& item : host_->items())
            if (item.symbol == w.symbol && item.positions.contains(pid) && item.positions.value(pid).buyPrice)
                kept.insert(w.symbol, item.positions.value(pid));
    }
    // What the file's holdings stand for: their listings, their own
    // identifiers and the listings found for those before.
    QSet<QString> named;
    QStringList unanswered[2];  // by why: a limit, an outage
    for (const Written& w : written) {
        named.insert(w.symbol);
        if (w.info && w.open) unanswered[*w.open == Unanswered::limit ? 0 : 1].append(w.name);
    }
    for (const QString& id : replay.order) {
        const QString own = ownSymbol(id, replay.holds.value(id));
        named.insert(own);
        if (const auto known = host_->listingOf(own)) named.insert(*known);
    }
    // A holding no source could answer may stand for any position of the
    // depot that nothing in the file ties: the depot is then left as it was,
    // never replaced in part.
    if (!(unanswered[0] + unanswered[1]).isEmpty() && !untied(pid, named).isEmpty())
        co_return depot + QString::fromUtf8(" – ") + leftAsItWas(unanswered[0], unanswered[1]);
    for (Item item : host_->items()) {
        if (kept.contains(item.symbol))
            item.positions.insert(pid, kept.value(item.symbol));
        else
            item.positions.remove(pid);
        if (item.favorite || item.held()) change.items.append(item);
    }
    WithoutPrice withoutPrice;
    QStringList keptAsItWas;
    QStringList withoutRate;
    QHash<QString, Position> inDepot;  // positions written so far, by symbol
    QSet<QString> added;               // identifiers of the holdings written
    for (const Written& w : written) {
        if (kept.contains(w.symbol)) {
            if (!keptAsItWas.contains(w.name)) keptAsItWas.append(w.name);
            continue;
        }
        const auto earlier = inDepot.constFind(w.symbol);
        const Position position = earlier == inDepot.cend() ? w.position : combined(*earlier, w.position);
        // Two holdings of one listing may add up beyond the bounds.
        if (!sound(position, w.quote ? std::optional(w.quote->price) : std::nullopt)) {
            refused.append(w.symbol);
            continue;
        }
        inDepot.insert(w.symbol, position);
        if (w.quote) host_->putQuote(w.symbol, *w.quote);
        if (w.info && !SymbolInfo::get(w.symbol)) SymbolInfo::remember(w.symbol, *w.info);
        entryOf(change.items, w.symbol, w.name).positions.insert(pid, position);
        if (w.learnt) change.listings.insert(w.id.toUpper(), w.symbol);
        ++count;
        added.insert(w.id);
        if (w.info) withoutPrice.add(w.name, w.open);
        if (w.noRate) withoutRate.append(w.name);
    }
    change.activePortfolio = pid;
    if (tradeRepublic) change.displayCurrency = QStringLiteral("EUR");
    host_->apply(change);
    host_->startRefresh();
    co_return depot + QString::fromUtf8(" – ") + reportLine(count) + withoutPrice.notes() +
        figureNote(Figure::noRateBuyPrice, withoutRate) + figureNote(Figure::noRate, keptAsItWas) +
        refusedNote(refused) + figureNote(Figure::unreadable, doubted(replay, added, false)) +
        figureNote(Figure::unsure, doubted(replay, added, true));
}
