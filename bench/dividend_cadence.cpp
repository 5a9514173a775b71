// The quote rounds of a store whose dividend requests fail. The store runs on
// its own refresh timer (15 s unless the second argument says otherwise)
// against the real market layer and a fake Finnhub (or EODHD with the third
// argument "eodhd") on 127.0.0.1 that answers every quote, while its dividend
// endpoint (Finnhub's basic financials, EODHD's payments) never answers,
// answers 503 after 5 s, or answers 403 after 5 s; at 10 and 200 holdings.
// Prints, per case, the seconds from one "updated" to the next for the number
// of gaps the first argument names (3 unless it says otherwise), and what
// the dividend requests came to meanwhile. A gap is the chosen interval
// whatever the dividend endpoint does; the requests' own time limits (12 s
// without data) apply as in use.
//   bench_dividend_cadence [gaps] [interval] [finnhub|eodhd]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench_env.h"
#include "market/market_sources.h"
#include "records/record_lists.h"
#include "sources/symbol_info.h"
#include "store/store.h"
#include "support/paying_listings.h"

namespace {
constexpr const char* kServices[] = {"VENDANE_EODHD_URL",        "VENDANE_ECB_URL",      "VENDANE_FINNHUB_URL",
                                     "VENDANE_COINGECKO_URL",    "VENDANE_OPENFIGI_URL", "VENDANE_GOOGLE_AUTH_URL",
                                     "VENDANE_GOOGLE_TOKEN_URL", "VENDANE_SHEETS_URL",   "VENDANE_UPDATE_URL"};

struct Case {
    const char* name;
    int status;  // 0: never answers
    int holdings;
};

struct Measured {
    QList<double> gaps;  // seconds between one "updated" and the next
    size_t dividendRequests = 0;
    qsizetype answered = 0;  // holdings with their dividends in
};

Measured run(const Case& c, bool finnhub, int gaps, int interval) {
    BenchEnv env;
    PayingListings listings(c.holdings);
    QList<Item> held;
    for (const QString& symbol : std::as_const(listings.symbols))
        held << Item{symbol, symbol, false, false, {{QStringLiteral("main"), Position{10, std::nullopt}}}};
    // Answered after 5 s; one that never answers keeps its connection silent
    // past the client's limits.
    listings.holdDividends(c.status, c.status ? std::chrono::seconds(5) : std::chrono::seconds(30));

    for (const char* name : kServices) qputenv(name, "http://127.0.0.1:9");
    const QString provider = finnhub ? QStringLiteral("finnhub") : QStringLiteral("eodhd");
    qputenv(finnhub ? "VENDANE_FINNHUB_URL" : "VENDANE_EODHD_URL",
            QByteArray::fromStdString(finnhub ? listings.finnhub.url() : listings.eodhd.url()));
    Prefs::shared().setText(QStringLiteral("dataProvider"), provider);
    Prefs::shared().setJson(QStringLiteral("bar"), QJsonArray());
    SymbolInfo::reload();
    Market::Sources sources;
    sources.secret = [provider](const QString& account) -> std::optional<QString> {
        if (account == provider) return QStringLiteral("bench-key");
        return std::nullopt;
    };
    Market::setSources(sources);

    Prefs::shared().setJson(QStringLiteral("items"), *listToJson(held));
    Prefs::shared().setNumber(QStringLiteral("interval"), interval);

    Measured out;
    {
        QElapsedTimer clock;
        clock.start();
        QList<qint64> updates;
        QEventLoop loop;
        Store store(MarketAccess::real());
        QObject::connect(&store, &Store::lastUpdateChanged, &store, [&] {
            updates.append(clock.elapsed());
            if (updates.size() > gaps) loop.quit();
        });
        store.startPlatform();
        // The first "updated" comes with the start's refresh; a store whose
        // rounds wait on its dividends gets no further one in this time.
        QTimer::singleShot((gaps + 2) * interval * 1000 + 30000, &loop, &QEventLoop::quit);
        loop.exec();
        for (qsizetype i = 1; i < updates.size(); ++i) out.gaps.append((updates[i] - updates[i - 1]) / 1000.0);
        out.dividendRequests = listings.dividendRequests(finnhub).size();
        out.answered = store.dividends().size();
    }
    Market::setSources({});
    return out;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int gaps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int interval = argc > 2 ? std::atoi(argv[2]) : 15;
    const bool finnhub = !(argc > 3 && std::strcmp(argv[3], "eodhd") == 0);
    const Case cases[] = {
        {"never answers", 0, 10},  {"503 after 5 s", 503, 10},  {"403 after 5 s", 403, 10},
        {"never answers", 0, 200}, {"503 after 5 s", 503, 200}, {"403 after 5 s", 403, 200},
    };
    std::printf("%s, refresh every %d s: seconds between quote rounds (\"updated\")\n", finnhub ? "Finnhub" : "EODHD",
                interval);
    std::printf("%-16s %8s  %-28s %10s %10s\n", "dividends", "holdings", "gaps", "div. req.", "answered");
    for (const Case& c : cases) {
        const Measured m = run(c, finnhub, gaps, interval);
        std::string list;
        for (double g : m.gaps) list += QString::number(g, 'f', 1).toStdString() + " ";
        if (m.gaps.size() < gaps) list += "(no further round)";
        std::printf("%-16s %8d  %-28s %10zu %10lld\n", c.name, c.holdings, list.c_str(), m.dividendRequests,
                    static_cast<long long>(m.answered));
        std::fflush(stdout);
    }
    return 0;
}
