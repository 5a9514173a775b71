// Broker CSV reading, the choice between a holdings list and a transaction
// export, and the replay of the transactions.
#include <cmath>

#include "fuzz_support.h"
#include "import/csv_table.h"
#include "import/transactions.h"

// Passes the input through table reading, column matching and trade detection, each of which can
// end the run early, then replays the rows twice and checks the resulting holdings.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::start();
    const auto table = Csv::read(Fuzz::bytes(data, size));
    if (!table) return 0;
    for (const QStringList& row : table->rows) Fuzz::check(!row.isEmpty(), "a row without cells");
    const auto columns = Tx::columns(table->header);
    // The columns test must come first, because the right-hand side dereferences it.
    if (!columns || !Tx::hasTrades(table->rows, columns->typeColumn)) return 0;
    for (const bool tradeRepublic : {false, true}) {
        const Tx::Replay replay = Tx::replay(table->rows, *columns, tradeRepublic, QStringLiteral("EUR"));
        Fuzz::check(replay.order.size() == replay.holds.size(), "order and holdings disagree");
        // Zero shares pass, as does a negative cost; NaN or infinity in either figure aborts.
        for (const Tx::Hold& hold : replay.holds)
            Fuzz::check(std::isfinite(hold.shares) && std::isfinite(hold.cost) && hold.shares >= 0,
                        "a holding that is not a finite figure");
    }
    return 0;
}
