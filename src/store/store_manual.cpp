// Manual prices and the quotes estimated from them.
#include <QPointer>
#include <cmath>

#include "platform/clock.h"
#include "records/market_state.h"
#include "sources/sym.h"
#include "sources/symbol_info.h"
#include "store/clean.h"
#include "store/store.h"

using namespace Qt::StringLiterals;

namespace {
// A conversion that gave no finite amount gave nothing.
std::optional<double> finite(std::optional<double> amount) {
    // Turns NaN and infinity into nothing, so callers need only one test.
    return amount && std::isfinite(*amount) ? amount : std::nullopt;
}
}  // namespace

// Checks and prices the reference before storing anything manual, so false leaves an earlier
// manual price in place. A reference quote fetched on the way stays in the table. Once the record
// is stored, a missing estimate no longer makes the result false.
QCoro::Task<bool> Store::setManual(QString symbol, double price, std::optional<QString> ref,
                                   std::optional<QString> refName) {
    if (!std::isfinite(price)) co_return false;
    // A price that follows itself, or another estimate, would feed on itself.
    if (ref && *ref == symbol) co_return false;
    // The store may be destroyed during a wait, so self is tested before members are used again.
    QPointer<Store> self(this);
    const auto access = access_;
    const std::optional<SymbolInfo::Entry> info = SymbolInfo::get(symbol);
    // The typed price is taken to be in this currency, which is stored with it and used for later
    // estimates.
    const QString currency = info && !info->currency.isEmpty() ? info->currency : Sym::guessCurrency(symbol);

    ManualQuote record{price, currency, Clock::now(), std::nullopt, std::nullopt, refName};
    if (ref) {
        std::optional<Quote> refQuote;
        if (const auto held = quotes_.constFind(*ref); held != quotes_.cend()) {
            refQuote = *held;
        } else {
            const QString refSymbol = *ref;
            try {
                auto fetching = access->quote(refSymbol);
                const Quote fetched = co_await fetching;
                refQuote = Clean::quote(fetched);
            } catch (...) {
            }
            if (!self || !refQuote) co_return false;
            quotes_.insert(*ref, *refQuote);
            Q_EMIT quotesChanged();
        }
        if (refQuote->estimated) co_return false;
        // Converted as the estimates will be: through the store's own rates.
        auto converting = convert(refQuote->price, refQuote->currency, currency);
        const std::optional<double> result = co_await converting;
        const std::optional<double> converted = finite(result);
        if (!self || !converted) co_return false;
        record.ref = ref;
        // The reference's price at the time of entry, in the manual price's own currency: the base
        // that estimate() divides by.
        record.refPrice = converted;
    }

    QMap<QString, ManualQuote> manual = manualQuotes_;
    manual.insert(symbol, record);
    setManualQuotes(std::move(manual));

    // Has to come after setManualQuotes(), because estimate() reads the stored record.
    auto estimating = estimate(symbol);
    const std::optional<Quote> estimated = co_await estimating;
    if (!self) co_return false;
    if (estimated) {
        quotes_.insert(symbol, *estimated);
        Q_EMIT quotesChanged();
        // The signal goes out only if the symbol was really marked as having no quote.
        if (noQuote_.remove(symbol)) Q_EMIT noQuoteChanged();
    }
    // No member is used after this wait, so self needs no further test.
    auto loadingRate = ensureRate(currency, false);
    co_await loadingRate;
    co_return true;
}

void Store::removeManual(const QString& symbol) {
    QMap<QString, ManualQuote> manual = manualQuotes_;
    manual.remove(symbol);
    setManualQuotes(std::move(manual));
    // Only an estimate goes with the manual price; a live quote for the symbol stays.
    const auto q = quotes_.constFind(symbol);
    if (q != quotes_.cend() && q->estimated) {
        quotes_.remove(symbol);
        Q_EMIT quotesChanged();
        noQuote_.insert(symbol);
        Q_EMIT noQuoteChanged();
    }
}

// Gives nothing without a manual price, or when its reference has no live quote or cannot be
// converted. It only computes; storing the quote is left to the caller.
QCoro::Task<std::optional<Quote>> Store::estimate(QString symbol) {
    const auto found = manualQuotes_.constFind(symbol);
    if (found == manualQuotes_.cend()) co_return std::nullopt;
    // Copied, since the table may change while the conversions wait.
    const ManualQuote m = *found;
    QPointer<Store> self(this);

    // Without a usable reference both values stay at the typed price, so the quote shows no change
    // on the day.
    double price = m.price;
    double previous = m.price;
    // A price tied to a reference follows it or gives nothing: the price typed
    // long ago says nothing about today. Only a live reference quote moves the
    // estimate; an estimated one would let two manual prices follow each other.
    if (m.ref && m.refPrice && *m.refPrice > 0) {
        const auto refQuote = quotes_.constFind(*m.ref);
        if (refQuote == quotes_.cend() || refQuote->estimated) co_return std::nullopt;
        const Quote r = *refQuote;
        // The store's own rates: one failed download of the reference rates
        // costs no conversion that the rates held can make.
        auto convertingNow = convert(r.price, r.currency, m.currency);
        const std::optional<double> nowResult = co_await convertingNow;
        const std::optional<double> now = finite(nowResult);
        if (!self || !now) co_return std::nullopt;
        // This conversion takes no date either, so the previous close is converted by the rates
        // held now rather than those of its own day.
        auto convertingBefore = convert(r.previousClose, r.currency, m.currency);
        const std::optional<double> beforeResult = co_await convertingBefore;
        const std::optional<double> before = finite(beforeResult);
        if (!self || !before) co_return std::nullopt;
        // A price of 50 typed when the reference stood at 200 becomes 52.5 with the reference at
        // 210; a previous close of 205 gives 51.25.
        price = m.price * *now / *m.refPrice;
        previous = m.price * *before / *m.refPrice;
    }

    Quote q;
    q.price = price;
    q.previousClose = previous;
    q.currency = m.currency;
    for (const Item& i : items_)
        if (i.symbol == symbol) {
            q.name = i.name;
            break;
        }
    q.state = MarketState::closed;
    const std::optional<SymbolInfo::Entry> info = SymbolInfo::get(symbol);
    q.type = info ? info->type : Sym::guessType(symbol);
    // This mark keeps the quote from serving as a reference and lets removeManual() tell it from a
    // live one.
    q.estimated = true;
    co_return Clean::quote(q);
}

// Matches parts of the name, and the first rule that fits wins: "World Gold" gives GC=F, since
// gold stands before world. The order of the rules is therefore part of the result.
std::optional<QString> StoreView::suggestedRef(const QString& name) {
    struct Rule {
        QStringList words;
        QString symbol;
    };
    static const QList<Rule> rules{
        {{u"gold"_s}, u"GC=F"_s},  {{u"silber"_s, u"silver"_s}, u"SI=F"_s},   {{u"600"_s}, u"^STOXX"_s},
        {{u"world"_s}, u"URTH"_s}, {{u"s&p 500"_s, u"s&p500"_s}, u"^GSPC"_s}, {{u"dax"_s}, u"^GDAXI"_s},
    };
    // Only the name is lowered, so the words in the rules must be written in lower case.
    const QString lower = name.toLower();
    for (const Rule& rule : rules)
        for (const QString& word : rule.words)
            if (lower.contains(word)) return rule.symbol;
    return std::nullopt;
}
