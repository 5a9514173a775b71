// Replays a transaction export of 50,000 rows over 200 securities, with every
// listing look-up answered in memory, and prints the time and peak memory.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "import/fake_host.h"
#include "import/portfolio_import.h"
#include "platform/prefs.h"
#include "support/await.h"

using namespace Qt::StringLiterals;

namespace {
QByteArray exportFile(int rows, int securities) {
    QByteArray out = "Datum;Typ;ISIN;Name;Anzahl;Kurs;Gebühr;Währung\n";
    out.reserve(rows * 64);
    for (int i = 0; i < rows; ++i) {
        const int security = i % securities;
        const bool sell = i % 7 == 6;
        const int day = 1 + (i * 13) % 28;
        const int month = 1 + (i * 5) % 12;
        out += QByteArray::number(day) + '.' + QByteArray::number(month) + ".2023;" + (sell ? "Verkauf" : "Kauf") +
               ";DE" + QByteArray::number(1000000000 + security) + ";Company " + QByteArray::number(security) +
               ";" + (sell ? "1" : "3") + ";" + QByteArray::number(10 + security % 90) + ",25;1,00;EUR\n";
    }
    return out;
}

long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    Prefs::shared().setPath(home.path() + u"/preferences.json"_s);

    const int kRows = argc > 1 ? std::atoi(argv[1]) : 50000;
    constexpr int kSecurities = 200;
    const QByteArray file = exportFile(kRows, kSecurities);

    FakeHost host;
    for (int s = 0; s < kSecurities; ++s) {
        const QString isin = u"DE"_s + QString::number(1000000000 + s);
        host.searchTable[isin].append(
            SearchResult{u"S"_s + QString::number(s) + u".DE"_s, u"Company"_s, u"EQUITY"_s, u"XETRA"_s});
        host.quoteTable[u"S"_s + QString::number(s) + u".DE"_s] = FakeHost::at(10 + s % 90);
    }
    host.marketCode = u"DE"_s;

    const long before = peakKiB();
    QElapsedTimer timer;
    timer.start();
    PortfolioImport import(host);
    const QString report = awaitTask(import.importCSV(file, u"Depot.csv"_s), 600000);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;

    std::printf("import replay: %d rows over %d securities\n", kRows, kSecurities);
    std::printf("  time:        %.3f s (target under 1 s)\n", seconds);
    std::printf("  peak memory: %.1f MiB (%.1f MiB before the import)\n", double(peakKiB()) / 1024.0,
                double(before) / 1024.0);
    std::printf("  report:      %s\n", qPrintable(report.section(u'\n', 0, 0)));
    return 0;
}
