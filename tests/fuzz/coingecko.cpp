// CoinGecko answers: coin list, prices, history and search; each body as an
// answer and under an error status.
#include "fuzz_support.h"
#include "sources/gecko.h"
#include "support/await.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::start();
    const QByteArray body = Fuzz::bytes(data, size);
    for (const int status : {200, Fuzz::errorStatus(body)}) {
        // Nothing kept from the answer before may stand in.
        Gecko::clearCaches();
        Fuzz::serve(Endpoint::coingecko, body, status);
        Fuzz::readAt(status, [] { Fuzz::checkQuote(awaitTask(Gecko::quote(QStringLiteral("BTC-USD")))); });
        Fuzz::readAt(status, [] { Fuzz::checkQuote(awaitTask(Gecko::quote(QStringLiteral("XYZ-EUR")))); });
        Fuzz::readAt(status, [] { Fuzz::checkPoints(awaitTask(Gecko::history(QStringLiteral("ETH-EUR"), 30))); });
        Fuzz::readAt(status, [] { (void)awaitTask(Gecko::search(QStringLiteral("bit"))); });
    }
    return 0;
}
