// The refresh cycle, the single-quote fetch and the refresh timer.
#include <QFuture>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcorofuture.h>

#include "platform/clock.h"
#include "platform/group.h"
#include "platform/memory.h"
#include "sources/keychain.h"
#include "sources/net.h"
#include "store/clean.h"
#include "store/store.h"

namespace {
// What one quote request of a refresh brought.
struct Outcome {
    QString symbol;
    std::optional<Quote> quote;
    bool unsupported = false;
    // No source can price the symbol (unsupported, or no source set up);
    // any other failure passes and keeps the quote held.
    bool unpriced = false;
};

QCoro::Task<Outcome> fetchOne(std::shared_ptr<const MarketAccess> access, QString symbol) {
    std::optional<MarketError::Case> kind;
    try {
        auto asking = access->quote(symbol);
        const Quote quote = co_await asking;
        co_return Outcome{symbol, Clean::quote(quote)};
    } catch (const MarketError& e) {
        kind = e.kind();
    } catch (...) {
    }
    const bool unsupported = kind == MarketError::unsupported;
    co_return Outcome{symbol, std::nullopt, unsupported, unsupported || kind == MarketError::noSource};
}

QCoro::Task<> warm(std::shared_ptr<const MarketAccess> access, QStringList symbols) {
    try {
        auto warming = access->prefetch(symbols);
        co_await warming;
    } catch (...) {
    }
}
}  // namespace

std::chrono::milliseconds Store::phaseLimit(qsizetype requests) {
    // The requests' own deadlines end each of them first, also those that
    // wait their turn to go out; the margin lets that failure arrive before
    // the phase gives up on it.
    return Net::longestFor(requests) + std::chrono::seconds(1);
}

void Store::startRefresh() {
    // refresh() catches everything itself; the task runs on without a holder.
    refresh();
}

QCoro::Task<> Store::refresh() {
    if (loading_) co_return;
    loading_ = true;
    Q_EMIT loadingChanged();
    QPointer<Store> self(this);
    auto cycle = refreshCycle();
    co_await cycle;
    if (!self) co_return;
    loading_ = false;
    Q_EMIT loadingChanged();
    // The replies are parsed and dropped: until the next refresh the process
    // rests, and needs none of the memory they took.
    Memory::giveBack();
}

// Every step guards its own failures (the pool tasks catch theirs), so the
// cycle always runs to its end and a refresh never fails.
QCoro::Task<> Store::refreshCycle() {
    QPointer<Store> self(this);
    const auto access = access_;
    // Keys come from the keyring's copy in memory. The key-less sources never
    // wait for a keyring that does not answer: the start's reading is given
    // a moment, a failed one is tried again beside this refresh, and its keys
    // come with the refresh after it.
    if (Keychain::unreadable()) readKeyring();
    auto settling = Keychain::settled();
    co_await settling;
    if (!self) co_return;
    keysUsed_ = Keychain::readings();

    QSet<QString> tracked;
    for (const Item& i : items_) tracked.insert(i.symbol);
    for (const Item& i : indices_) tracked.insert(i.symbol);
    for (const PriceAlert& a : alerts_)
        if (a.active) tracked.insert(a.symbol);
    for (const QString& s : menuBarSymbols_) tracked.insert(s);
    for (const ManualQuote& m : manualQuotes_)
        if (m.ref) tracked.insert(*m.ref);
    const QStringList symbols(tracked.begin(), tracked.end());

    auto prefetching = Group::within(warm(access, symbols), phaseLimit());
    co_await prefetching;
    if (!self) co_return;

    // Every quote at once; the phase ends when the last has come or the
    // slowest request's deadline has passed, whichever is first.
    std::vector<QCoro::Task<Outcome>> running;
    running.reserve(size_t(symbols.size()));
    for (const QString& symbol : symbols) running.push_back(fetchOne(access, symbol));
    auto gathering = Group::all(std::move(running), phaseLimit(symbols.size()));
    const QList<std::optional<Outcome>> outcomes = co_await gathering;
    if (!self) co_return;
    QHash<QString, Quote> fetched;
    QSet<QString> unsupported;
    QSet<QString> unpriced;
    for (qsizetype i = 0; i < outcomes.size(); ++i) {
        const std::optional<Outcome>& outcome = outcomes[i];
        // A request cut off at the phase's end passes like a dropped one.
        if (!outcome) continue;
        if (outcome->quote) fetched.insert(outcome->symbol, *outcome->quote);
        if (outcome->unsupported) unsupported.insert(outcome->symbol);
        if (outcome->unpriced) unpriced.insert(outcome->symbol);
    }

    for (auto it = fetched.cbegin(); it != fetched.cend(); ++it) quotes_.insert(it.key(), it.value());
    Q_EMIT quotesChanged();

    // A manual price stands in where no source can price the symbol, also
    // without any data source; a passing failure (a limit, a busy source, a
    // dropped connection) keeps the live quote held.
    const QStringList estimates(unpriced.begin(), unpriced.end());
    for (qsizetype i = 0; i < estimates.size(); ++i) {
        if (!manualQuotes_.contains(estimates[i])) continue;
        auto estimating = estimate(estimates[i]);
        std::optional<Quote> estimated = co_await estimating;
        if (!self) co_return;
        if (estimated) {
            quotes_.insert(estimates[i], *estimated);
            Q_EMIT quotesChanged();
        }
    }

    QSet<QString> missing;
    for (const QString& symbol : unsupported)
        if (!quotes_.contains(symbol)) missing.insert(symbol);
    noQuote_ = missing;
    Q_EMIT noQuoteChanged();

    QSet<QString> needed;
    for (const Item& i : items_)
        if (auto q = fetched.constFind(i.symbol); q != fetched.cend()) needed.insert(q->currency);
    needed.insert(displayCurrency_);
    const QStringList currencies(needed.begin(), needed.end());
    for (qsizetype i = 0; i < currencies.size(); ++i) {
        auto loadingRate = ensureRate(currencies[i], true);
        co_await loadingRate;
        if (!self) co_return;
    }

    // "Updated" means quotes came: a refresh whose every request failed
    // leaves the time of the last one that brought some.
    if (!fetched.isEmpty() || symbols.isEmpty()) {
        lastUpdate_ = Clock::now();
        Q_EMIT lastUpdateChanged();
    }
    dataIssue_ = access->issue ? access->issue() : std::nullopt;
    // Without the keyring's answer no key and no Google connection is known:
    // that is the problem to show, not that there is no source.
    if (dataIssue_ == MarketError(MarketError::noSource) && !Keychain::loaded())
        dataIssue_ = MarketError(MarketError::keyringUnread);
    Q_EMIT dataIssueChanged();
    checkAlerts();
    auto dividends = loadDividends();
    co_await dividends;
}

void Store::fetchQuote(const QString& symbol) {
    fetchQuoteTask(symbol);
}

QCoro::Task<> Store::fetchQuoteTask(QString symbol) {
    QPointer<Store> self(this);
    const auto access = access_;
    // A failure changes nothing: the next refresh deals with the symbol.
    auto fetching = fetchOne(access, symbol);
    const Outcome outcome = co_await fetching;
    if (!self || !outcome.quote) co_return;
    quotes_.insert(symbol, *outcome.quote);
    Q_EMIT quotesChanged();
    auto loadingRate = ensureRate(outcome.quote->currency, false);
    co_await loadingRate;
}

void Store::startTimer() {
    timer_->start(int(refreshInterval_ * 1000));
}
