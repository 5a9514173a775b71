// The favorites list with 500 priced rows: the time to paint one frame while
// scrolling, and the resident memory the rows add over an empty list.
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QThread>
#include <malloc.h>
#include <unistd.h>

#include <memory>

#include "bench_env.h"
#include "widget_main.h"
#include "panel/core/view_state.h"
#include "panel/item_list.h"
#include "store/store.h"

namespace {
constexpr int kRows = 500;

// Resident set size in bytes.
double residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

void fill(Store& store) {
    QList<Item> items;
    for (int i = 0; i < kRows; ++i)
        items.append(Item{QStringLiteral("SYM%1.DE").arg(i), QStringLiteral("Listing number %1 AG").arg(i), true, false, {}});
    store.setItems(items);
    for (int i = 0; i < kRows; ++i) {
        Quote q;
        q.price = 100 + i % 7;
        q.previousClose = 101;
        q.currency = QStringLiteral("EUR");
        for (int k = 0; k < 60; ++k) q.closes.append(100 + (k * 37 + i) % 11 * 0.3);
        store.setQuote(QStringLiteral("SYM%1.DE").arg(i), q);
    }
}

void settle() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Memory of 500 rows (items, quotes, model rows, painted once) beyond the
// same list empty. Registered first, so that it runs alone in a fresh process:
// after the scroll benchmark the allocator would hand back memory that one
// freed and the resident figure would show nothing. The heap figure counts
// the bytes in use, whatever the allocator keeps.
void BM_ListMemory(benchmark::State& state) {
    BenchEnv env;
    Store store(offlineMarket());
    store.startPlatform();
    ViewState view(store);
    double added = 0;
    double heapAdded = 0;
    for (auto _ : state) {
        auto list = std::make_unique<ItemList>(view, store);
        list->resize(380, 470);
        list->show();
        settle();
        list->grab();
        const double before = residentBytes();
        const double heapBefore = double(mallinfo2().uordblks);
        fill(store);
        settle();
        list->grab();
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        list->grab();
        added = residentBytes() - before;
        heapAdded = double(mallinfo2().uordblks) - heapBefore;
        state.PauseTiming();
        list.reset();
        store.setItems({});
        settle();
        state.ResumeTiming();
    }
    state.counters["rss_added_MB"] = added / (1024.0 * 1024.0);
    state.counters["heap_added_MB"] = heapAdded / (1024.0 * 1024.0);
}
BENCHMARK(BM_ListMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// One frame of the list while it scrolls: the viewport painted into an image.
void BM_ListScrollFrame(benchmark::State& state) {
    BenchEnv env;
    Store store(offlineMarket());
    store.startPlatform();
    fill(store);
    ViewState view(store);
    ItemList list(view, store);
    list.resize(380, 470);
    list.show();
    settle();
    QImage frame(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = list.verticalScrollBar();
    int value = 0;
    for (auto _ : state) {
        value = (value + 17) % std::max(1, bar->maximum());
        bar->setValue(value);
        QPainter p(&frame);
        list.viewport()->render(&p);
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_ListScrollFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runWidgetBenchmarks(argc, argv); }
