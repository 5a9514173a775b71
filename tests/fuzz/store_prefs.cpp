// A store started over a fuzzed preferences file, with a market that knows
// nothing; what it keeps must write back.
#include <QCoreApplication>
#include <QDeadlineTimer>

#include "fuzz_support.h"
#include "platform/prefs.h"
#include "sources/symbol_info.h"
#include "store/store.h"
#include "support/as_task.h"

namespace {
MarketAccess nothingKnown() {
    MarketAccess m;
    m.quote = asTask([](const QString&) -> Quote { throw MarketError(MarketError::unsupported); });
    m.search = asTask([](const QString&) -> QList<SearchResult> { throw MarketError(MarketError::unsupported); });
    m.prefetch = asTask([](const QStringList&) {});
    m.summary = asTask([](const QString&) -> QJsonObject { throw MarketError(MarketError::unsupported); });
    m.issue = [] { return std::optional<MarketError>(); };
    m.rate = asTask([](const QString&) { return std::optional<double>(); });
    m.convert = asTask([](double, const QString&, const QString&) { return std::optional<double>(); });
    return m;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::start();
    const QString path = Fuzz::scratch() + QStringLiteral("/store.json");
    if (!Fuzz::put(path, Fuzz::bytes(data, size))) return 0;
    Prefs::shared().setPath(path);
    SymbolInfo::reload();
    {
        Store store(nothingKnown());
        store.startPlatform();
        QDeadlineTimer deadline(5000);
        while (store.loading() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        Fuzz::check(store.exportData().has_value(), "a store whose records do not write");
    }
    QCoreApplication::processEvents();
    return 0;
}
