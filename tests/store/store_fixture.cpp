/*
 * Turns the tables a test fills into the callbacks a store asks for market data, and sets up the
 * config home and language around a test. Each callback that needs the tables holds shared
 * pointers to them, so a request still waiting can outlive the FakeMarket it came from. Quotes go
 * through a coroutine that can pause or wait for others; the remaining callbacks answer straight
 * from the tables.
 */
#include "store_fixture.h"

#include <QDeadlineTimer>
#include <chrono>
#include <qcoro/qcorotimer.h>

#include "platform/clock.h"
#include "support/as_task.h"

#include "text/minor_units.h"

namespace {
QCoro::Task<Quote> fakeQuote(std::shared_ptr<Locked<FakeMarket::State>> state, std::shared_ptr<FakeMarket::Gate> gate,
                             QString symbol) {
    using Answer = FakeMarket::Answer;
    // Counting and reading happen under one lock and before any wait, so a request that later
    // throws is counted too, and a table changed during the delay does not alter this answer.
    const std::pair<Answer, int> asked = state->with([&](FakeMarket::State& s) {
        s.quoteCalls[symbol] += 1;
        return std::make_pair(s.quotes.value(symbol, Answer(MarketError::unsupported)), s.delayMs);
    });
    const Answer answer = asked.first;
    const int delay = asked.second;
    if (delay > 0) {
        auto pausing = QCoro::sleepFor(std::chrono::milliseconds(delay));
        co_await pausing;
    }
    // With a size of 3, the first two requests raise the count to 1 and 2 and wait; the third
    // makes it 3, skips the block and frees them at their next poll. Later requests pass straight
    // through until gather() sets the count back to 0.
    if (gate->size > 0 && ++gate->count < gate->size) {
        // Only a guard against hanging: the others start long before.
        QDeadlineTimer deadline(std::chrono::minutes(1));
        while (gate->count < gate->size) {
            if (deadline.hasExpired()) {
                gate->missed = true;
                break;
            }
            auto pausing = QCoro::sleepFor(std::chrono::milliseconds(2));
            co_await pausing;
        }
    }
    if (const auto* e = std::get_if<MarketError::Case>(&answer)) throw MarketError(*e);
    if (const auto* e = std::get_if<TransportError>(&answer)) throw *e;
    Quote quote = std::get<Quote>(answer);
    // A scripted quote is an answer that came just now unless it says otherwise.
    if (!quote.receivedMs) quote.receivedMs = Clock::monotonicMs();
    co_return quote;
}
}  // namespace

MarketAccess FakeMarket::access() const {
    auto state = state_;
    auto gate = gate_;
    MarketAccess m;
    m.quote = [state, gate](const QString& symbol) { return fakeQuote(state, gate, symbol); };
    m.search = asTask([state](const QString& query) {
        // The function is copied out so that it runs after the lock is released.
        const auto fn = state->with([&](State& s) {
            s.searches.append(query);
            return s.search;
        });
        return fn ? fn(query) : QList<SearchResult>();
    });
    m.prefetch = asTask([state](const QStringList& symbols) {
        // Sorted so that a test can compare the symbols whatever order they were asked in.
        QStringList sorted = symbols;
        sorted.sort();
        state->with([&](State& s) { s.prefetches.append(sorted); });
    });
    m.summary = asTask([state](const QString& symbol) -> QJsonObject {
        const auto answer = state->with([&](State& s) {
            s.summaryCalls[symbol] += 1;
            return s.summaries.value(symbol, MarketError::unsupported);
        });
        if (const auto* e = std::get_if<MarketError::Case>(&answer)) throw MarketError(*e);
        return std::get<QJsonObject>(answer);
    });
    m.history = asTask([](const QString&, const QString&) -> History { throw MarketError(MarketError::unsupported); });
    m.issue = [state] { return state->with([](const State& s) { return s.issue; }); };
    m.rate = asTask([state](const QString& code) {
        return state->with([&](State& s) {
            s.rateCalls[code] += 1;
            return s.rates.value(code);
        });
    });
    // Conversion through the scripted rates, minor units as the ECB folds them.
    m.convert = asTask([state](double amount, const QString& from, const QString& to) -> std::optional<double> {
        const auto [fromBase, fromFactor] = MinorUnits::major(from);
        const auto [toBase, toFactor] = MinorUnits::major(to);
        // One base currency needs no rate: with factors 0.01 and 1, an amount of 250 becomes 2.5.
        if (fromBase == toBase) return amount * fromFactor / toFactor;
        return state->with([&](const State& s) -> std::optional<double> {
            auto rateOf = [&](const QString& c) -> std::optional<double> {
                if (c == u"EUR") return 1.0;
                return s.rates.value(c);
            };
            const auto rs = rateOf(fromBase);
            const auto rt = rateOf(toBase);
            // Written as a negated comparison so that NaN is turned away along with zero and
            // negative rates.
            if (!rs || !rt || !(*rs > 0)) return std::nullopt;
            // Rates count units per euro: at 1.10 for USD and factors of 1, 110 USD become 100
            // EUR.
            return *rt * (fromFactor * amount / *rs) / toFactor;
        });
    });
    return m;
}

StoreEnv::StoreEnv() : previousHome_(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
    Languages::setLang(QStringLiteral("en"));
}

StoreEnv::~StoreEnv() {
    // Runs before the members are destroyed, so the variable has left the temporary folder by the
    // time that is removed.
    qputenv("XDG_CONFIG_HOME", previousHome_);
    Languages::setLang(QStringLiteral("en"));
}
