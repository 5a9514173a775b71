#include "market/eod.h"
#include "market/finn.h"
#include "market/market.h"
#include "market/routing.h"
#include "sources/instrument_type.h"
#include "sources/sym.h"

namespace {
// A symbol with an exchange suffix, which Finnhub's plans rarely serve.
bool listedAbroad(const QString& symbol) {
    return symbol.contains(QLatin1Char('.')) && !symbol.startsWith(QLatin1Char('^')) &&
           symbol != QLatin1String("000001.SS");
}

// The hits of one source; none when it fails, the failure kept in *failure.
QCoro::Task<QList<SearchResult>> kept(QCoro::Task<QList<SearchResult>> search, std::exception_ptr* failure) {
    try {
        QList<SearchResult> hits = co_await search;
        co_return hits;
    } catch (const std::exception&) {
        *failure = std::current_exception();
    }
    co_return QList<SearchResult>();
}

// The instrument types each key-less source's search can give (OpenFIGI's
// FIGI::kind, Finnhub's Sym::yahooType, CoinGecko's coins).
QSet<QString> typesOf(std::initializer_list<QLatin1StringView> types) {
    QSet<QString> set;
    for (QLatin1StringView t : types) set.insert(QString(t));
    return set;
}
const QSet<QString>& figiTypes() {
    static const QSet<QString> types =
        typesOf({InstrumentType::equity, InstrumentType::etf, InstrumentType::mutualFund});
    return types;
}
const QSet<QString>& finnhubTypes() {
    static const QSet<QString> types =
        typesOf({InstrumentType::equity, InstrumentType::etf, InstrumentType::mutualFund, InstrumentType::index,
                 InstrumentType::currency, InstrumentType::cryptocurrency});
    return types;
}
const QSet<QString>& geckoTypes() {
    static const QSet<QString> types = typesOf({InstrumentType::cryptocurrency});
    return types;
}

// `strict`: a failure of the identifier sources that left no hit is thrown
// instead of reading as nothing found.
QCoro::Task<SearchHits> find(QString query, bool strict) {
    auto reading = Market::Setup::read();
    const Market::Setup setup = co_await reading;
    if (setup.eodhdKey()) {
        auto asking = EOD::search(query, *setup.key);
        QList<SearchResult> hits = co_await asking;
        co_return SearchHits{std::move(hits), {}};
    }

    // CoinGecko runs beside OpenFIGI.
    std::exception_ptr coinFailure, failure;
    QSet<QString> unsearched;
    auto crypto = kept(setup.sources.geckoSearch(query), &coinFailure);
    auto identifiers = kept(setup.sources.figiSearch(query), &failure);
    QList<SearchResult> hits = co_await identifiers;
    if (failure) unsearched.unite(figiTypes());
    if (hits.isEmpty() && setup.finnhub() && setup.key) {
        std::exception_ptr finnhubFailure;
        auto finnhub = kept(Finn::search(query, *setup.key), &finnhubFailure);
        hits = co_await finnhub;
        if (finnhubFailure) {
            failure = finnhubFailure;
            unsearched.unite(finnhubTypes());
        }
    }
    const QList<SearchResult> coins = co_await crypto;
    if (coinFailure) unsearched.unite(geckoTypes());
    if (strict && hits.isEmpty() && failure) std::rethrow_exception(failure);
    // Nothing found is "nothing found" only where every source asked
    // answered: a failed one might have known the query.
    if (hits.isEmpty() && coins.isEmpty()) {
        if (failure) std::rethrow_exception(failure);
        if (coinFailure) std::rethrow_exception(coinFailure);
    }
    hits.append(coins);
    co_return SearchHits{std::move(hits), std::move(unsearched)};
}
}  // namespace

QCoro::Task<QList<SearchResult>> Market::search(QString query) {
    auto finding = find(std::move(query), false);
    SearchHits hits = co_await finding;
    co_return std::move(hits.results);
}

QCoro::Task<SearchHits> Market::searchHits(QString query) {
    auto finding = find(std::move(query), false);
    SearchHits hits = co_await finding;
    co_return hits;
}

QCoro::Task<QList<SearchResult>> Market::lookup(QString query) {
    auto finding = find(std::move(query), true);
    SearchHits hits = co_await finding;
    co_return std::move(hits.results);
}

QCoro::Task<> Market::prefetch(QStringList symbols) {
    auto reading = Setup::read();
    const Setup setup = co_await reading;
    if (!setup.eodhdKey()) {
        try {
            auto warming = setup.sources.geckoPrefetch(symbols);
            co_await warming;
        } catch (const std::exception&) {
        }
    }
    if (!setup.google()) co_return;

    QStringList sheet;
    for (const QString& s : symbols) {
        if (s.endsWith(QLatin1String("=X")) || Sym::isCrypto(s)) continue;
        if (!setup.key || (setup.finnhub() && listedAbroad(s))) sheet.append(s);
    }
    const qsizetype kept = sheet.size();
    for (qsizetype i = 0; i < kept; ++i) {
        try {
            if (const auto alt = setup.sources.alternate(sheet.at(i))) sheet.append(*alt);
        } catch (const std::exception&) {
        }
    }

    std::optional<MarketError> problem;
    bool warmed = false;
    try {
        auto warming = setup.sources.sheetPrefetch(sheet);
        co_await warming;
        warmed = true;
    } catch (const MarketError& e) {
        problem = e;
    } catch (const std::exception&) {
        // Anything else says nothing about the sources; the quotes will tell.
    }
    if (warmed) issue.set(std::nullopt);
    if (problem && (problem->kind() == MarketError::googleLost || problem->kind() == MarketError::limit ||
                    problem->kind() == MarketError::busy || problem->kind() == MarketError::googleUnreachable))
        issue.set(*problem);
}

QCoro::Task<Market::KeyTest> Market::test(DataProvider provider, QString key) {
    const QString probe = QStringLiteral("AAPL");
    KeyTest result;
    try {
        QCoro::Task<Quote> asking;
        if (provider == DataProvider::finnhub)
            asking = Finn::probe(probe, key);
        else
            asking = EOD::probe(probe, key);
        co_await asking;
    } catch (const MarketError& e) {
        result = KeyTest{true, e};
    } catch (const std::exception&) {
        // No word of the provider on the key: no connection, a page in its
        // place, or an error object that names no problem of the key.
        result = KeyTest{false, std::nullopt};
    }
    co_return result;
}
