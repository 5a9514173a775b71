// A refresh of 100 symbols against a service that answers every request after
// 100 ms. Prints the refresh's wall time and its ratio to one request's time;
// the requests run at once, so the ratio should stay under 1.5.
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "bench_env.h"
#include "sources/endpoints.h"
#include "sources/net.h"
#include "store/store.h"
#include "support/await.h"
#include "support/fake_service.h"

namespace {
constexpr int kSymbols = 100;

MarketAccess overHttp(const QByteArray& base) {
    MarketAccess m = offlineMarket();
    m.quote = [base](const QString& symbol) {
        const QJsonObject o = Net::json(base + "/quote/" + Endpoint::encode(symbol)).toObject();
        Quote q;
        q.price = Net::d(o, "price").value_or(0);
        q.previousClose = Net::d(o, "previousClose").value_or(q.price);
        q.currency = o.value("currency").toString();
        return q;
    };
    m.rate = [](const QString&) { return std::optional<double>(1.0); };
    return m;
}

void refresh(benchmark::State& state) {
    BenchEnv env;
    FakeService service(2 * kSymbols);
    service.on("GET", "^/quote/.*", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        res.set_content(R"({"price":101.5,"previousClose":100,"currency":"USD"})", "application/json");
    });
    const QByteArray base = QByteArray::fromStdString(service.url());
    const MarketAccess access = overHttp(base);

    // One request on its own, after the first has set up the HTTP client:
    // the median of five.
    access.quote("WARM");
    QList<double> singles;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer single;
        single.start();
        access.quote("ONE");
        singles.append(single.nsecsElapsed() / 1e9);
    }
    std::sort(singles.begin(), singles.end());
    const double oneRequest = singles[2];

    Store store(access);
    QList<Item> items;
    for (int i = 0; i < kSymbols; ++i) items.append(Item{QString("SYM%1").arg(i), QString("Company %1").arg(i), true, false, {}});
    store.setItems(items);
    store.setIndices({});
    awaitTask(store.refresh());  // the first refresh, started by the store itself, is over

    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        awaitTask(store.refresh());
        const double seconds = timer.nsecsElapsed() / 1e9;
        total += seconds;
        ++runs;
        state.SetIterationTime(seconds);
    }
    if (store.quotes().size() < kSymbols) state.SkipWithError("quotes missing");
    state.counters["one_request_ms"] = oneRequest * 1000;
    state.counters["ratio_to_one_request"] = total / runs / oneRequest;
}
BENCHMARK(refresh)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
