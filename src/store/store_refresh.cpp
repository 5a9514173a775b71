// The refresh cycle, the single-quote fetch and the refresh timer.
#include <QFuture>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcorofuture.h>

#include "platform/clock.h"
#include "platform/group.h"
#include "platform/memory.h"
#include "market/routing.h"
#include "sources/errors.h"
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
    // No data source is set up for the symbol.
    bool noSource = false;
    // No answer at all: the service could not be reached or answered
    // something unreadable.
    bool unanswered = false;
    // The source has a problem of its own (a limit, a pause, a rejected key
    // or connection): it said nothing about the listing. Without any source
    // for the symbol, nothing was due.
    bool troubled = false;
};

QCoro::Task<Outcome> fetchOne(std::shared_ptr<const MarketAccess> access, QString symbol) {
    std::optional<MarketError::Case> kind;
    try {
        auto asking = access->quote(symbol);
        const Quote quote = co_await asking;
        co_return Outcome{symbol, Clean::quote(quote)};
    } catch (const MarketError& e) {
        kind = e.kind();
    } catch (...) {}
    co_return Outcome{symbol,
                      std::nullopt,
                      kind == MarketError::unsupported,
                      kind == MarketError::noSource,
                      !kind,
                      kind && Market::recorded(*kind) && kind != MarketError::noSource};
}

// Only an answer that came in this refresh is news: a quote a source served
// from what it kept from before, or one that does not say when its answer
// came, says nothing about whether the source answers now.
bool answeredSince(const Quote& quote, qint64 sinceMs) { return quote.receivedMs && *quote.receivedMs >= sinceMs; }

QCoro::Task<bool> finished(QCoro::Task<> task) {
    co_await task;
    co_return true;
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
    const qint64 started = Clock::monotonicMs();
    // For this refresh a reference-rate download that failed is not tried again.
    const std::shared_ptr<void> round = access->round ? access->round() : nullptr;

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
    QSet<QString> noSource;
    bool answered = false;
    bool unanswered = false;
    // Prices shown that were due to be read again and were not: their source
    // gave no answer, or served what it kept while it backs off. `silent`
    // are those that got no answer at all.
    QSet<QString> notReadAgain;
    QSet<QString> silent;
    for (qsizetype i = 0; i < outcomes.size(); ++i) {
        const std::optional<Outcome>& outcome = outcomes[i];
        const bool shown = quotes_.contains(symbols[i]);
        // A request cut off at the phase's end passes like a dropped one.
        if (!outcome || outcome->unanswered) {
            unanswered = true;
            if (shown) silent.insert(symbols[i]);
        }
        if (!outcome) continue;
        if (outcome->quote) {
            fetched.insert(outcome->symbol, *outcome->quote);
            answered = answered || answeredSince(*outcome->quote, started);
            if (outcome->quote->overdue) silent.insert(outcome->symbol);
        }
        if (outcome->troubled && shown) notReadAgain.insert(outcome->symbol);
        if (outcome->unsupported) unsupported.insert(outcome->symbol);
        if (outcome->noSource) noSource.insert(outcome->symbol);
    }
    // A request of a source that answered the others failed on its own and
    // comes again with the next refresh; only the prices of a source that
    // answered none of them were not read again.
    QSet<QString> answering;
    for (const Quote& q : std::as_const(fetched))
        if (answeredSince(q, started) && !q.overdue) answering.insert(q.source);
    const auto ofAnswering = [&](const QString& symbol) { return answering.contains(quotes_.value(symbol).source); };
    silent.removeIf(ofAnswering);
    notReadAgain.removeIf(ofAnswering);
    notReadAgain.unite(silent);

    for (auto it = fetched.cbegin(); it != fetched.cend(); ++it) quotes_.insert(it.key(), it.value());
    Q_EMIT quotesChanged();

    // A manual price stands in where no source can price the symbol, also
    // without any data source; a passing failure (a limit, a busy source, a
    // dropped connection) keeps the live quote held. All at once, and no
    // longer than one request may take.
    QStringList estimates;
    for (const QString& symbol : unsupported + noSource)
        if (manualQuotes_.contains(symbol)) estimates.append(symbol);
    std::vector<QCoro::Task<std::optional<Quote>>> estimating;
    for (const QString& symbol : estimates) estimating.push_back(estimate(symbol));
    auto gatheringEstimates = Group::all(std::move(estimating), phaseLimit());
    const QList<std::optional<std::optional<Quote>>> estimated = co_await gatheringEstimates;
    if (!self) co_return;
    for (qsizetype i = 0; i < estimated.size(); ++i) {
        if (estimated[i] && *estimated[i]) {
            quotes_.insert(estimates[i], **estimated[i]);
            continue;
        }
        // Its reference or rate could not be had: the last estimate stays,
        // marked as not today's.
        if (const auto held = quotes_.find(estimates[i]); held != quotes_.end() && held->estimated) held->stale = true;
    }
    if (!estimates.isEmpty()) Q_EMIT quotesChanged();

    // A listing no source can price, or one for which no source is set up,
    // shows that it has no quote (and offers a price by hand) instead of
    // waiting for one. While the keyring's first answer is still to come the
    // sources are not known yet: those listings wait for it. A keyring that
    // could not be read is no answer to wait for: they show what they show
    // without a key, and a reading that finds one refreshes them.
    QSet<QString> missing;
    QSet<QString> unpriced = unsupported;
    waitingForKeys_.clear();
    if (Keychain::loaded() || Keychain::unreadable())
        unpriced.unite(noSource);
    else
        waitingForKeys_ = noSource;
    for (const QString& symbol : unpriced)
        if (!quotes_.contains(symbol)) missing.insert(symbol);
    noQuote_ = missing;
    Q_EMIT noQuoteChanged();

    // The rates all at once: a rate service that drips holds the refresh no
    // longer than one request may take.
    QSet<QString> needed;
    for (const Item& i : items_)
        if (auto q = fetched.constFind(i.symbol); q != fetched.cend()) needed.insert(q->currency);
    needed.insert(displayCurrency_);
    std::vector<QCoro::Task<bool>> loadingRates;
    for (const QString& currency : needed) loadingRates.push_back(finished(ensureRate(currency, true)));
    auto gatheringRates = Group::all(std::move(loadingRates), phaseLimit());
    co_await gatheringRates;
    if (!self) co_return;

    // "Updated" means a source answered for a tracked quote in this refresh
    // and every price shown that was due was read again: one whose quotes all
    // came from what the sources kept from before, or that left a price shown
    // unread, leaves the time of the last one that did.
    if ((answered || symbols.isEmpty()) && notReadAgain.isEmpty()) {
        lastUpdate_ = Clock::now();
        Q_EMIT lastUpdateChanged();
    }
    dataIssue_ = access->issue ? access->issue() : std::nullopt;
    // Without the keyring's answer no key and no Google connection is known:
    // that is the problem to show, not that there is no source.
    if (dataIssue_ == MarketError(MarketError::noSource) && !Keychain::loaded())
        dataIssue_ = MarketError(MarketError::keyringUnread);
    // Nothing answered and something could not be reached, or prices shown
    // could not be read again: what is shown is old, and the user is told so
    // for as long as it lasts.
    if (!dataIssue_ && ((!answered && unanswered) || !silent.isEmpty()))
        dataIssue_ = MarketError(MarketError::unreachable);
    Q_EMIT dataIssueChanged();
    checkAlerts();
    // The dividends follow the quotes without holding them: the refresh ends
    // here, and a load still running from before is left to itself.
    loadDividends();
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
