// An EODHD search answer of 1,000 rows read by the real client from a fake
// service on 127.0.0.1, its symbol information remembered as a search does.
// Target: under 50 ms per search, one preferences write each.
#include <QJsonArray>
#include <QJsonDocument>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonObject>
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench_env.h"
#include "market/eod.h"
#include "sources/symbol_info.h"
#include "support/fake_service.h"
#include "support/await.h"

using namespace Qt::StringLiterals;

namespace {
constexpr int kRows = 1000;

std::string answer() {
    QJsonArray rows;
    for (int i = 0; i < kRows; ++i)
        rows.append(QJsonObject{{u"Code"_s, u"S%1"_s.arg(i)},
                                {u"Exchange"_s, i % 2 ? u"XETRA"_s : u"US"_s},
                                {u"Type"_s, u"Common Stock"_s},
                                {u"Name"_s, u"Company number %1"_s.arg(i)},
                                {u"Currency"_s, i % 2 ? u"EUR"_s : u"USD"_s},
                                {u"Country"_s, u"USA"_s},
                                {u"ISIN"_s, u"US%1"_s.arg(i, 10, 10, QChar(u'0'))},
                                {u"previousClose"_s, 101.25},
                                {u"previousCloseDate"_s, u"2024-03-01"_s}});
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
        Prefs::shared().flush();
        const quint64 start = Prefs::shared().writes();
        state.ResumeTiming();
        hits = awaitTask(EOD::search(QStringLiteral("company"), QStringLiteral("key"))).size();
        state.PauseTiming();
        Prefs::shared().flush();
        state.counters["prefs_writes_per_search"] = double(Prefs::shared().writes() - start);
        state.ResumeTiming();
    }
    if (hits != kRows) state.SkipWithError("rows missing");
    state.counters["rows"] = double(hits);
}
BENCHMARK(eodSearch)->Unit(benchmark::kMillisecond);

// A search of 15 hits, the way EODHD answers a typed name, as the first of a
// run and again after 1,000 other searches, each of which taught the symbol
// information 15 new listings. Target: the later search within 1.5 times the
// first (the remembered map is capped, its file written off this thread).
void searchAfterManySearches(benchmark::State& state) {
    BenchEnv env;
    FakeService service;
    service.on("GET", "^/api/search/.*", [](const httplib::Request& req, httplib::Response& res) {
        const QString query = QString::fromStdString(req.path).section(u'/', -1);
        QJsonArray rows;
        for (int i = 0; i < 15; ++i)
            rows.append(QJsonObject{{u"Code"_s, u"%1X%2"_s.arg(query).arg(i)},
                                    {u"Exchange"_s, u"US"_s},
                                    {u"Type"_s, u"Common Stock"_s},
                                    {u"Name"_s, u"%1 Company %2"_s.arg(query).arg(i)},
                                    {u"Currency"_s, u"USD"_s}});
        res.set_content(QJsonDocument(rows).toJson(QJsonDocument::Compact).toStdString(),
                        "application/json; charset=utf-8");
    });
    qputenv("VENDANE_EODHD_URL", QByteArray::fromStdString(service.url()));
    Prefs::shared().remove(QStringLiteral("symbolInfo"));
    SymbolInfo::reload();

    const auto timed = [](int n) {
        QElapsedTimer t;
        t.start();
        awaitTask(EOD::search(u"Q%1"_s.arg(n), QStringLiteral("key")));
        return t.nsecsElapsed() / 1e6;
    };
    const auto medianOf = [&](int from, int count) {
        QList<double> ms;
        for (int i = 0; i < count; ++i) ms.append(timed(from + i));
        std::sort(ms.begin(), ms.end());
        return ms[count / 2];
    };
    double first = 0, later = 0;
    for (auto _ : state) {
        first = medianOf(0, 9);
        for (int i = 9; i < 1000; ++i) timed(i);
        later = medianOf(1000, 9);
    }
    Prefs::shared().flush();
    state.counters["first_search_ms"] = first;
    state.counters["after_1000_searches_ms"] = later;
    state.counters["ratio"] = later / first;
    state.counters["prefs_file_KB"] = QFileInfo(Prefs::shared().path()).size() / 1024.0;
}
BENCHMARK(searchAfterManySearches)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
