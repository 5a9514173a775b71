#pragma once
// What every store benchmark needs: an event loop, and preferences and a
// config home of its own so that nothing touches the user's files.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "platform/prefs.h"
#include "store/market_access.h"
#include "support/as_task.h"

class BenchEnv {
public:
    BenchEnv() {
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
        Prefs::shared().setPath(home_.path() + QStringLiteral("/preferences.json"));
    }
    QString dir() const { return home_.path(); }

private:
    QTemporaryDir home_;
};

// The benchmarks' main: coroutines need a Qt event loop.
inline int runBenchmarks(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// A market layer without any source: every quote and summary fails.
inline MarketAccess offlineMarket() {
    MarketAccess m;
    m.quote = asTask([](const QString&) -> Quote { throw MarketError(MarketError::noSource); });
    m.search = asTask([](const QString&) { return QList<SearchResult>(); });
    m.prefetch = asTask([](const QStringList&) {});
    m.summary = asTask([](const QString&) -> QJsonObject { throw MarketError(MarketError::noSource); });
    m.history = asTask([](const QString&, const QString&) -> History { throw MarketError(MarketError::noSource); });
    m.issue = [] { return std::optional<MarketError>(); };
    m.rate = asTask([](const QString&) { return std::optional<double>(); });
    m.convert = asTask([](double, const QString&, const QString&) { return std::optional<double>(); });
    return m;
}
