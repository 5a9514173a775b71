// Typing into the search field while 50 results are shown: the time per
// keystroke until the panel has painted the change. Target: under 8 ms.
#include <QLineEdit>
#include <QTest>
#include <benchmark/benchmark.h>

#include "panel/content_view.h"
#include "panel/search_area.h"
#include "panel_bench.h"
#include "store/store.h"
#include "support/as_task.h"

using namespace Qt::StringLiterals;

namespace {
void keystroke(benchmark::State& state) {
    BenchEnv env;
    MarketAccess market = offlineMarket();
    market.search = asTask([](const QString& query) {
        QList<SearchResult> hits;
        for (int i = 0; i < 50; ++i)
            hits.append({u"%1%2"_s.arg(query.left(3).toUpper()).arg(i), u"%1 Holding %2"_s.arg(query).arg(i),
                         u"EQUITY"_s, u"NASDAQ"_s});
        return hits;
    });
    Store store(market);
    store.startPlatform();
    ContentView view(store);
    PaintProbe probe(&view);
    view.show();
    probe.waitForPaint();
    QLineEdit* edit = view.searchField()->edit();
    QTest::keyClicks(edit, u"app"_s);
    QElapsedTimer wait;
    wait.start();
    while (store.results().size() < 50 && wait.elapsed() < 5000) QCoreApplication::processEvents();
    if (store.results().size() < 50) state.SkipWithError("no results");
    probe.waitForPaint();

    int n = 0;
    for (auto _ : state) {
        // Alternate typing and deleting a letter, so the query stays short.
        QElapsedTimer t;
        t.start();
        if (n++ % 2 == 0)
            QTest::keyClick(edit, Qt::Key_L);
        else
            QTest::keyClick(edit, Qt::Key_Backspace);
        probe.waitForPaint();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
    view.cancelSearch();
}
BENCHMARK(keystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
}  // namespace

int main(int argc, char** argv) { return runWidgetBenchmarks(argc, argv); }
