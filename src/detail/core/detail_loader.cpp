/*
 * Runs a detail page's loads as coroutines and publishes their results through state_ and the
 * change signals. Both loads show what the caches hold first, ask the market where an entry is
 * absent or stale, store the answer and signal again. The loader or the store may be destroyed
 * during a wait, so both are held in QPointers and tested afterwards. Chart loads can also
 * overlap, which the run number sorts out.
 */
#include "detail/core/detail_loader.h"

#include "platform/clock.h"
#include "detail/core/detail_caches.h"
#include "store/store_edits.h"

QString DetailCache::chartKey(const QString& symbol, ChartRange range) {
    return symbol + QLatin1Char('|') + ChartRanges::toString(range);
}

bool DetailCache::fresh(qint64 storedMs, qint64 seconds) {
    // The limit itself is already stale: at 60 seconds, an age of 59999 ms is fresh and 60000 ms
    // is not.
    return Clock::monotonicMs() - storedMs < seconds * 1000;
}

DetailLoader::DetailLoader(StoreEdits& store, DetailRef ref, QObject* parent)
    : QObject(parent), store_(&store), ref_(std::move(ref)) {}

void DetailLoader::start() {
    loadChart();
    loadExtras();
}

void DetailLoader::setRange(ChartRange range) {
    if (range == state_.range) return;
    state_.range = range;
    // The coroutine starts at once and runs to its first wait, so the selection is cleared and any
    // cached chart is in place when this returns.
    loadChart();
}

void DetailLoader::shown() {
    // loadChart clears chartUnanswered before it waits, so showing the page again during that load
    // sends no second request.
    if (state_.chartUnanswered && !state_.loadingChart) loadChart();
}

void DetailLoader::setSelected(std::optional<int> position) {
    const int count = state_.history ? int(state_.history->points.size()) : 0;
    // Done before the comparison, so a pointer moving among invalid positions stays at none and
    // emits nothing.
    if (position && (*position < 0 || *position >= count)) position.reset();
    if (position == state_.selected) return;
    state_.selected = position;
    Q_EMIT selectedChanged();
}

QCoro::Task<> DetailLoader::loadChart() {
    // What is needed after the wait is copied into locals here, because by then the range may have
    // changed or the loader may be gone.
    QPointer<DetailLoader> self(this);
    QPointer<StoreEdits> store = store_;
    const quint64 run = ++chartRun_;
    const QString symbol = ref_.symbol;
    const ChartRange range = state_.range;
    const QString key = DetailCache::chartKey(symbol, range);

    // The position indexes the old series and would point at another date, or past the end, in the
    // new one.
    if (state_.selected) {
        state_.selected.reset();
        Q_EMIT selectedChanged();
    }
    if (!store) co_return;
    const auto cached = DetailCaches::of(*store).history.constFind(key);
    if (cached != DetailCaches::of(*store).history.constEnd()) {
        state_.history = cached->value;
        if (DetailCache::fresh(cached->storedMs, DetailCache::chartSeconds)) {
            state_.loadingChart = false;
            state_.chartError.reset();
            state_.chartUnanswered = false;
            Q_EMIT chartChanged();
            co_return;
        }
        // A stale chart stays on screen while the new one loads.
        state_.loadingChart = false;
    } else {
        // Without an entry for this key the previous range's chart has to go, or it would stand
        // under the new range.
        state_.history.reset();
        state_.loadingChart = true;
    }
    state_.chartError.reset();
    state_.chartUnanswered = false;
    Q_EMIT chartChanged();

    const auto access = store->marketAccess();
    const QString code = ChartRanges::code(range);
    std::optional<History> fetched;
    std::optional<MarketError> error;
    bool unanswered = false;
    try {
        auto loading = access->history(symbol, code);
        History result = co_await loading;
        fetched = std::move(result);
    } catch (const MarketError& e) {
        error = e;
    } catch (...) {
        // No answer, a server error or an unreadable answer says nothing
        // about the listing: nothing is cached, the chart says the service
        // did not answer, and the page asks again when it shows next.
        unanswered = true;
    }

    // The cache takes a copy, and takes it first, because the state moves the value out below.
    // This needs only the store, so an answer for a closed page is kept as well.
    if (fetched && store) DetailCaches::of(*store).history.insert(key, {Clock::monotonicMs(), *fetched});
    // If the user goes from day to week during a load, the day load holds run 1 while chartRun_ is
    // 2; it stops here and leaves the week's state alone.
    if (!self || run != chartRun_) co_return;
    if (fetched) {
        state_.history = std::move(*fetched);
    } else if (error && store && !DetailCaches::of(*store).history.contains(key)) {
        // Reached only when no chart is cached for this key. With a stale one, that chart stays
        // and the error is not reported.
        state_.history.reset();
        state_.chartError = error;
    }
    state_.chartUnanswered = unanswered;
    state_.loadingChart = false;
    Q_EMIT chartChanged();
}

// The requests run one after another, and cached values of any age are shown before the first of
// them.
QCoro::Task<> DetailLoader::loadExtras() {
    QPointer<DetailLoader> self(this);
    QPointer<StoreEdits> store = store_;
    const QString symbol = ref_.symbol;
    if (!store) co_return;
    const auto access = store->marketAccess();

    bool shown = false;
    const DetailCaches& caches = DetailCaches::of(*store);
    if (const auto it = caches.longHistory.constFind(symbol); it != caches.longHistory.constEnd()) {
        state_.longHistory = it->value;
        shown = true;
    }
    if (const auto it = caches.summary.constFind(symbol); it != caches.summary.constEnd()) {
        state_.summary = it->value;
        shown = true;
    }
    if (shown) Q_EMIT extrasChanged();

    if (!store->quotes().contains(symbol)) {
        try {
            auto quoting = access->quote(symbol);
            const Quote quote = co_await quoting;
            // Tests the store alone, since the quote is of use to it even when this page has
            // closed.
            if (store) store->setQuote(symbol, quote);
        } catch (...) {
            // Without a quote the page shows what the chart and summary give.
        }
        if (!self || !store) co_return;
    }

    // Looked up afresh after the wait above, because another page may have inserted meanwhile and
    // an insert can invalidate QHash iterators.
    const auto longEntry = DetailCaches::of(*store).longHistory.constFind(symbol);
    if (longEntry == DetailCaches::of(*store).longHistory.constEnd() ||
        !DetailCache::fresh(longEntry->storedMs, DetailCache::extrasSeconds)) {
        std::optional<QList<PricePoint>> points;
        std::optional<MarketError> error;
        try {
            auto loading = access->history(symbol, QStringLiteral("10y"));
            History result = co_await loading;
            points = std::move(result.points);
        } catch (const MarketError& e) {
            error = e;
        } catch (...) {
        }
        if (points && store) DetailCaches::of(*store).longHistory.insert(symbol, {Clock::monotonicMs(), *points});
        if (!self || !store) co_return;
        // Without new points, a series taken from the cache earlier stays in the state.
        if (points) state_.longHistory = std::move(*points);
        if (error) state_.longError = error;
        Q_EMIT extrasChanged();
    }

    const auto summaryEntry = DetailCaches::of(*store).summary.constFind(symbol);
    if (summaryEntry == DetailCaches::of(*store).summary.constEnd() ||
        !DetailCache::fresh(summaryEntry->storedMs, DetailCache::extrasSeconds)) {
        std::optional<QJsonObject> summary;
        try {
            auto loading = access->summary(symbol);
            QJsonObject result = co_await loading;
            summary = std::move(result);
        } catch (...) {
            // Key statistics show their no-data state.
        }
        if (summary && store) DetailCaches::of(*store).summary.insert(symbol, {Clock::monotonicMs(), *summary});
        if (!self || !store) co_return;
        if (summary) state_.summary = std::move(*summary);
    }

    // Failed requests also lead here, so this says that nothing more is coming, not that data
    // arrived.
    state_.extrasDone = true;
    Q_EMIT extrasChanged();
}
