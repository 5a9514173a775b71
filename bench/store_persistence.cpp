// Loading and saving the store with 1,000 items held in 5 portfolios
// (target: under 20 ms each), and a save of 10,000 items: the GUI thread's
// share (the change, its encoding and the hand-over at the end of the turn;
// target under 5 ms) beside the time until the file holds it.
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include "bench_env.h"
#include "store/store.h"

using namespace Qt::StringLiterals;

namespace {
constexpr int kItems = 1000;

QList<Item> manyItems(int count = kItems) {
    const QStringList portfolios{u"main"_s, u"p1"_s, u"p2"_s, u"p3"_s, u"p4"_s};
    QList<Item> items;
    for (int i = 0; i < count; ++i) {
        Item item{u"SYM%1.DE"_s.arg(i), u"Company Number %1 AG"_s.arg(i), i % 3 == 0, i % 50 == 0, {}};
        item.positions.insert(portfolios[i % 5], Position{double(1 + i % 40), 12.5 + i * 0.01});
        if (i % 4 == 0) item.positions.insert(portfolios[(i + 1) % 5], Position{3.0, std::nullopt});
        items.append(item);
    }
    return items;
}

// Writes the store's lists once, as a user with that many items has them.
void prepare() {
    Store store(offlineMarket());
    store.startPlatform();
    store.setItems(manyItems());
    store.setPortfolios({{u"main"_s, u"Main"_s},
                         {u"p1"_s, u"One"_s},
                         {u"p2"_s, u"Two"_s},
                         {u"p3"_s, u"Three"_s},
                         {u"p4"_s, u"Four"_s}});
}

void load(benchmark::State& state) {
    BenchEnv env;
    prepare();
    const QString file = Prefs::shared().path();
    for (auto _ : state) {
        // Read the preferences file afresh, then decode every list.
        Prefs::shared().setPath(file);
        Store store(offlineMarket());
        store.startPlatform();
        benchmark::DoNotOptimize(store.items().size());
        if (store.items().size() != kItems) state.SkipWithError("items lost");
    }
}
BENCHMARK(load)->Unit(benchmark::kMillisecond)->Iterations(20);

void save(benchmark::State& state) {
    BenchEnv env;
    prepare();
    Store store(offlineMarket());
    store.startPlatform();
    QList<Item> items = store.items();
    for (auto _ : state) {
        // One user action: a changed list, encoded and written atomically.
        items[0].pinned = !items[0].pinned;
        store.setItems(items);
    }
}
BENCHMARK(save)->Unit(benchmark::kMillisecond)->Iterations(20);

void saveTenThousand(benchmark::State& state) {
    BenchEnv env;
    Store store(offlineMarket());
    store.startPlatform();
    QList<Item> items = manyItems(10000);
    store.setItems(items);
    // The start's refresh of all these symbols and the first save are no
    // part of the figure.
    QCoreApplication::processEvents();
    while (store.loading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    store.finishSaving();
    double gui = 0, onDisk = 0;
    int runs = 0;
    for (auto _ : state) {
        items[0].pinned = !items[0].pinned;
        QElapsedTimer t;
        t.start();
        store.setItems(items);
        QCoreApplication::processEvents();  // the end of the turn hands the file over
        const double handed = t.nsecsElapsed() / 1e6;
        store.finishSaving();
        onDisk += t.nsecsElapsed() / 1e6;
        gui += handed;
        ++runs;
        state.SetIterationTime(handed / 1000);
    }
    state.counters["gui_thread_ms"] = gui / runs;
    state.counters["until_on_disk_ms"] = onDisk / runs;
}
BENCHMARK(saveTenThousand)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
