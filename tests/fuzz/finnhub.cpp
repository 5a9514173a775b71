// Finnhub answers: quote, candles, search and the summary; each body as an
// answer and under an error status.
#include "fuzz_support.h"
#include "market/finn.h"
#include "support/await.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::start();
    const QByteArray body = Fuzz::bytes(data, size);
    const QString key = QStringLiteral("key");
    for (const int status : {200, Fuzz::errorStatus(body)}) {
        Fuzz::serve(Endpoint::finnhub, body, status);
        Fuzz::readAt(status, [&] { Fuzz::checkQuote(awaitTask(Finn::quote(QStringLiteral("AAPL"), key))); });
        Fuzz::readAt(status, [&] {
            Fuzz::checkPoints(awaitTask(Finn::history(QStringLiteral("AAPL"), QStringLiteral("1mo"), key)));
        });
        Fuzz::readAt(status, [&] { (void)awaitTask(Finn::search(QStringLiteral("apple"), key)); });
        Fuzz::readAt(status, [&] { (void)awaitTask(Finn::summary(QStringLiteral("AAPL"), key)); });
    }
    return 0;
}
