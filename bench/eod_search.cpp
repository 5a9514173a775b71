// An EODHD search answer of 1,000 rows read by the real client from a fake
// service on 127.0.0.1, its symbol information remembered as a search does.
// Target: under 50 ms per search, one preferences write each.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

#include "bench_env.h"
#include "market/eod.h"
#include "sources/symbol_info.h"
#include "support/fake_service.h"

namespace {
constexpr int kRows = 1000;

std::string answer() {
    QJsonArray rows;
    for (int i = 0; i < kRows; ++i)
        rows.append(QJsonObject{{"Code", QString("S%1").arg(i)},
                                {"Exchange", i % 2 ? "XETRA" : "US"},
                                {"Type", "Common Stock"},
                                {"Name", QString("Company number %1").arg(i)},
                                {"Currency", i % 2 ? "EUR" : "USD"},
                                {"Country", "USA"},
                                {"ISIN", QString("US%1").arg(i, 10, 10, QChar('0'))},
                                {"previousClose", 101.25},
                                {"previousCloseDate", "2024-03-01"}});
    return QJsonDocument(rows).toJson(QJsonDocument::Compact).toStdString();
}

void eodSearch(benchmark::State& state) {
    BenchEnv env;
    FakeService service;
    // With a charset the fake sends the body as it is: compressing 1,000
    // rows would measure the fake, not the client.
    service.reply("GET", "^/api/search/.*", 200, answer(), "application/json; charset=utf-8");
    qputenv("VENDANE_EODHD_URL", QByteArray::fromStdString(service.url()));

    qsizetype hits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Prefs::shared().remove(QStringLiteral("symbolInfo"));
        SymbolInfo::reload();
        const quint64 start = Prefs::shared().writes();
        state.ResumeTiming();
        hits = EOD::search(QStringLiteral("company"), QStringLiteral("key")).size();
        state.PauseTiming();
        state.counters["prefs_writes_per_search"] = double(Prefs::shared().writes() - start);
        state.ResumeTiming();
    }
    if (hits != kRows) state.SkipWithError("rows missing");
    state.counters["rows"] = double(hits);
}
BENCHMARK(eodSearch)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
