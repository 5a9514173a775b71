// Opening a listing whose ten-year daily history (2,600 points) is cached, up
// to its first painted frame (target: under 30 ms), and one repaint of that
// chart as the pointer moves to another point (target: under 4 ms). Runs on
// the offscreen platform unless another is set.
#include <QElapsedTimer>
#include <QPixmap>
#include <QTimeZone>
#include <benchmark/benchmark.h>

#include "bench_env.h"
#include "widget_main.h"
#include "detail/core/detail_caches.h"
#include "detail/detail_view.h"
#include "detail/price_chart.h"
#include "platform/clock.h"
#include "store/store.h"

namespace {
constexpr int kPoints = 2600;
const QString kSymbol = QStringLiteral("SAP.DE");

History tenYears() {
    History h;
    const QDateTime start(QDate(2014, 1, 2), QTime(0, 0), QTimeZone::utc());
    double close = 60;
    for (int i = 0; i < kPoints; ++i) {
        close *= 1.0 + 0.012 * std::sin(i * 0.37) + 0.0004;
        h.points.append(PricePoint{i, start.addDays(i * 365 * 10 / kPoints), close});
    }
    h.meta = {{QStringLiteral("currency"), QStringLiteral("EUR")},
              {QStringLiteral("instrumentType"), QStringLiteral("EQUITY")}};
    return h;
}

// A store whose caches hold everything the page asks for, so it opens
// without a request.
void fill(Store& store, const History& history) {
    Quote q;
    q.price = history.points.last().close;
    q.previousClose = history.points[kPoints - 2].close;
    q.currency = QStringLiteral("EUR");
    q.type = QStringLiteral("EQUITY");
    q.state = MarketState::open;
    store.setQuote(kSymbol, q);
    const qint64 now = Clock::monotonicMs();
    DetailCaches& caches = DetailCaches::of(store);
    for (ChartRange r : ChartRanges::allCases)
        caches.history.insert(kSymbol + QLatin1Char('|') + ChartRanges::toString(r), {now, history});
    caches.longHistory.insert(kSymbol, {now, history.points});
    caches.summary.insert(kSymbol, {now, QJsonObject{}});
}

void openToFirstFrame(benchmark::State& state) {
    BenchEnv env;
    Store store(offlineMarket());
    store.startPlatform();
    fill(store, tenYears());
    QPixmap frame(461, 900);
    for (auto _ : state) {
        DetailView view(store, DetailRef{kSymbol, QStringLiteral("SAP SE")}, false, false, {});
        view.resize(461, 900);
        view.render(&frame);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(openToFirstFrame)->Unit(benchmark::kMillisecond);

void hoverRepaint(benchmark::State& state) {
    BenchEnv env;
    Store store(offlineMarket());
    store.startPlatform();
    fill(store, tenYears());
    DetailView view(store, DetailRef{kSymbol, QStringLiteral("SAP SE")}, false, false, {});
    view.resize(461, 900);
    view.show();
    QApplication::processEvents();
    PriceChart* chart = view.chart();
    QPixmap frame(chart->size());
    chart->render(&frame);  // the first paint builds the cached layer
    int position = 0;
    for (auto _ : state) {
        position = (position + 37) % kPoints;
        view.loader().setSelected(position);
        chart->render(&frame);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(hoverRepaint)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv) { return runWidgetBenchmarks(argc, argv); }
