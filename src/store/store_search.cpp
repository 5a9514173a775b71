// The debounced search and the preferred market.
#include <QPointer>
#include <chrono>
#include <qcoro/qcorotimer.h>

#include "store/store.h"
#include "text/trim.h"

void Store::search(const QString& query) {
    // A new number makes every pending search stale.
    const quint64 generation = ++searchGeneration_;
    const QString q = trimBlanks(query);
    // A blank query clears the results at once, without the pause. The number drawn above keeps a
    // search still under way from filling them again.
    if (q.isEmpty()) {
        results_.clear();
        searchFailed_ = false;
        unsearchedTypes_.clear();
        Q_EMIT resultsChanged();
        searching_ = false;
        Q_EMIT searchingChanged();
        return;
    }
    searching_ = true;
    Q_EMIT searchingChanged();
    searchTask(q, generation);
}

QCoro::Task<> Store::searchTask(QString query, quint64 generation) {
    using namespace std::chrono_literals;
    QPointer<Store> self(this);
    // Another call of search() during this pause raises the number, and this task then ends
    // without asking a source.
    auto pause = QCoro::sleepFor(300ms);
    co_await pause;
    if (!self || generation != searchGeneration_) co_return;
    const auto access = access_;
    SearchHits hits;
    bool failed = false;
    try {
        if (access->searchHits) {
            auto searching = access->searchHits(query);
            hits = co_await searching;
        } else {
            auto searching = access->search(query);
            hits.results = co_await searching;
        }
    } catch (...) {
        // The hits stay empty after a failure, so the code below clears the old results and sets
        // the flag with them.
        failed = true;
    }
    // Asked again because a newer search may have begun during the download. The older one then
    // leaves the results and searching_ to it.
    if (!self || generation != searchGeneration_) co_return;
    QList<SearchResult> ranked;
    ranked.reserve(hits.results.size());
    // Two passes put the preferred market first and keep the order of the hits within both groups.
    for (const SearchResult& r : hits.results)
        if (inMarket(r)) ranked.append(r);
    for (const SearchResult& r : hits.results)
        if (!inMarket(r)) ranked.append(r);
    results_ = std::move(ranked);
    searchFailed_ = failed;
    unsearchedTypes_ = std::move(hits.unsearchedTypes);
    Q_EMIT resultsChanged();
    searching_ = false;
    Q_EMIT searchingChanged();
}

bool Store::inMarket(const SearchResult& result) const {
    // A market code that is not in the table is treated like a market whose one suffix is empty.
    QStringList suffixes{QString()};
    for (const MarketChoice& m : markets())
        if (m.code == market_) {
            suffixes = m.suffixes;
            break;
        }
    // An empty suffix would match every symbol in the loop below, so this case is decided by the
    // dot and the exchange: "ABC" passes, "ABC.DE" does not.
    if (suffixes == QStringList{QString()})
        return !result.symbol.contains(u'.') && !result.exchange.contains(QLatin1String("OTC"));
    for (const QString& s : suffixes)
        if (result.symbol.endsWith(s)) return true;
    return false;
}
