// A refresh of N symbols (100 unless the first argument says otherwise, e.g.
// `bench_store_refresh 1000`). Prints the refresh's wall time and its ratio
// to one request's time, twice:
//  - over HTTP: every quote a real request through the application's network
//    stack to one fake service on 127.0.0.1 that answers each symbol after
//    50 to 200 ms. That service speaks HTTP/1.1, on which at most six
//    requests go to one host at once, so this figure shows the transport's
//    limit; a provider that offers HTTP/2 takes the requests over one
//    connection at once. Also counts the symbols priced after the first
//    refresh and after the second: all of them, at any size.
//  - scheduling: every quote a 100 ms wait on the network's thread, as a
//    request without a transport limit: what the store's own scheduling costs.
// Targets: a ratio of at most 1.2 for 100 symbols, 1.5 for 1,000 (scheduling).
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <qcoro/qcorotimer.h>
#include <string>
#include <thread>

#include "bench_env.h"
#include "sources/endpoints.h"
#include "sources/net.h"
#include "store/store.h"
#include "support/await.h"
#include "support/fake_service.h"

using namespace Qt::StringLiterals;

namespace {
int symbols = 100;
constexpr auto kLatency = std::chrono::milliseconds(100);

QCoro::Task<Quote> overHttp(QByteArray base, QString symbol) {
    auto asking = Net::json(base + "/quote/" + Endpoint::encode(symbol));
    const QJsonValue answer = co_await asking;
    const QJsonObject o = answer.toObject();
    Quote q;
    q.price = Net::number(o, u"price"_s).value_or(0);
    q.previousClose = Net::number(o, u"previousClose"_s).value_or(q.price);
    q.currency = o.value(u"currency"_s).toString();
    co_return q;
}

QCoro::Task<Quote> afterAWait(QString) {
    auto waiting = QCoro::sleepFor(kLatency);
    co_await waiting;
    Quote q;
    q.price = 101.5;
    q.previousClose = 100;
    q.currency = QStringLiteral("USD");
    co_return q;
}

// The median of five single requests, after a first that sets up the client.
double oneRequest(const MarketAccess& access) {
    awaitTask(access.quote(u"WARM"_s));
    QList<double> singles;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer single;
        single.start();
        awaitTask(access.quote(u"ONE"_s));
        singles.append(single.nsecsElapsed() / 1e9);
    }
    std::sort(singles.begin(), singles.end());
    return singles[2];
}

void measure(benchmark::State& state, const MarketAccess& access) {
    const double one = oneRequest(access);
    Store store(access);
    store.startPlatform();
    QList<Item> items;
    for (int i = 0; i < symbols; ++i) items.append(Item{u"SYM%1"_s.arg(i), u"Company %1"_s.arg(i), true, false, {}});
    store.setItems(items);
    store.setIndices({});
    awaitTask(store.refresh(), 600000);  // the first refresh, started by the store itself, is over
    const qsizetype afterFirst = store.quotes().size();

    double total = 0;
    int runs = 0;
    qsizetype afterSecond = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        awaitTask(store.refresh(), 600000);
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (runs == 0) afterSecond = store.quotes().size();
        total += seconds;
        ++runs;
        state.SetIterationTime(seconds);
    }
    // Fewer than all: some requests failed or were dropped.
    state.counters["priced_after_first"] = double(afterFirst);
    state.counters["priced_after_second"] = double(afterSecond);
    state.counters["quotes_in_time"] = double(store.quotes().size());
    state.counters["symbols"] = symbols;
    state.counters["one_request_ms"] = one * 1000;
    state.counters["ratio_to_one_request"] = total / runs / one;
}

void refreshOverHttp(benchmark::State& state) {
    BenchEnv env;
    FakeService service(16);
    service.on("GET", "^/quote/.*", [](const httplib::Request& req, httplib::Response& res) {
        // The same symbol always takes as long: 50 to 200 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(50 + std::hash<std::string>()(req.path) % 151));
        res.set_content(R"({"price":101.5,"previousClose":100,"currency":"USD"})", "application/json");
    });
    const QByteArray base = QByteArray::fromStdString(service.url());
    MarketAccess access = offlineMarket();
    access.quote = [base](const QString& symbol) { return overHttp(base, symbol); };
    access.rate = [](const QString&) -> QCoro::Task<std::optional<double>> { co_return 1.0; };
    measure(state, access);
}
BENCHMARK(refreshOverHttp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void refreshScheduling(benchmark::State& state) {
    BenchEnv env;
    MarketAccess access = offlineMarket();
    access.quote = [](const QString& symbol) { return afterAWait(symbol); };
    access.rate = [](const QString&) -> QCoro::Task<std::optional<double>> { co_return 1.0; };
    measure(state, access);
}
BENCHMARK(refreshScheduling)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace

int main(int argc, char** argv) {
    // A leading number is the size; the rest goes to the benchmark library.
    if (argc > 1 && std::strncmp(argv[1], "--", 2) != 0) {
        symbols = std::max(1, std::atoi(argv[1]));
        for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
        --argc;
    }
    return runBenchmarks(argc, argv);
}
