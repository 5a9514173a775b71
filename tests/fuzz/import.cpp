// The import of holdings lists and transaction exports into an in-memory
// application state with a few known listings.
#include "fuzz_support.h"
#include "import/fake_host.h"
#include "import/portfolio_import.h"
#include "platform/prefs.h"
#include "sources/symbol_info.h"
#include "support/await.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::start();
    // Names remembered by an earlier input must not pile up.
    Prefs::shared().remove(QStringLiteral("symbolInfo"));
    SymbolInfo::reload();

    FakeHost host;
    host.quoteTable = {{"AAPL", FakeHost::at(150, "USD", "Apple")},
                       {"SAP.DE", FakeHost::at(120, "EUR", "SAP")},
                       {"SAP.SG", FakeHost::at(121, "EUR", "SAP")},
                       {"BTC-EUR", FakeHost::at(40000, "EUR", "Bitcoin")}};
    host.searchTable = {{"US0378331005", {{"AAPL", "Apple", "EQUITY", "NASDAQ"}}},
                        {"DE0007164600", {{"SAP.DE", "SAP", "EQUITY", "XETRA"}}}};
    host.rates.insert("USD", 1.1);
    PortfolioImport import(host);
    const QString report = awaitTask(import.importCSV(Fuzz::bytes(data, size), QStringLiteral("depot.csv")));
    Fuzz::check(!report.isEmpty(), "an import without report");
    for (const Item& item : host.itemList) {
        Fuzz::check(item.toJson().has_value(), "an imported item the store cannot keep");
        for (const Position& p : item.positions)
            Fuzz::check(p.sound() && p.shares > 0, "a position without shares or out of bounds");
    }
    return 0;
}
