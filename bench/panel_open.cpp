// Opening the panel with 500 favorites and 40 tiles: from the toggle to the
// first painted frame. Target: under 50 ms.
#include <benchmark/benchmark.h>

#include "panel/content_view.h"
#include "panel_bench.h"
#include "store/store.h"

using namespace Qt::StringLiterals;

namespace {
void fill(Store& store) {
    QList<Item> items;
    for (int i = 0; i < 500; ++i)
        items.append(Item{u"SYM%1"_s.arg(i), u"Company Number %1 Inc"_s.arg(i), true, i % 40 == 0, {}});
    store.setItems(items);
    QList<Item> tiles;
    for (int i = 0; i < 40; ++i) tiles.append(Item{u"^IDX%1"_s.arg(i), u"Index %1"_s.arg(i), true, false, {}});
    store.setIndices(tiles);
    for (int i = 0; i < 40; ++i) {
        Quote q;
        q.price = 1000 + i;
        q.previousClose = 990;
        q.currency = u"USD"_s;
        store.setQuote(u"^IDX%1"_s.arg(i), q);
    }
}

// The shown panel hidden and shown again, as a toggle does.
void toggleOpen(benchmark::State& state) {
    BenchEnv env;
    Store store(offlineMarket());
    store.startPlatform();
    fill(store);
    ContentView view(store);
    PaintProbe probe(&view);
    view.show();
    probe.waitForPaint();
    for (auto _ : state) {
        view.hide();
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        view.show();
        probe.waitForPaint();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(toggleOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The first opening, the panel built from nothing.
void firstOpen(benchmark::State& state) {
    BenchEnv env;
    Store store(offlineMarket());
    store.startPlatform();
    fill(store);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        ContentView view(store);
        PaintProbe probe(&view);
        view.show();
        probe.waitForPaint();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(firstOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
}  // namespace

int main(int argc, char** argv) { return runWidgetBenchmarks(argc, argv); }
