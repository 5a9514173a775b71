// EODHD answers: real-time quote, intraday and daily history, search and the
// fundamentals summary; each body as an answer and under an error status.
#include "fuzz_support.h"
#include "market/eod.h"
#include "support/await.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::start();
    const QByteArray body = Fuzz::bytes(data, size);
    const QString key = QStringLiteral("key");
    for (const int status : {200, Fuzz::errorStatus(body)}) {
        Fuzz::serve(Endpoint::eodhd, body, status);
        Fuzz::readAt(status, [&] { Fuzz::checkQuote(awaitTask(EOD::quote(QStringLiteral("SAP.DE"), key))); });
        Fuzz::readAt(status, [&] {
            Fuzz::checkPoints(awaitTask(EOD::history(QStringLiteral("AAPL"), QStringLiteral("1d"), key)));
        });
        Fuzz::readAt(status, [&] {
            Fuzz::checkPoints(awaitTask(EOD::history(QStringLiteral("AAPL"), QStringLiteral("1y"), key)));
        });
        Fuzz::readAt(status, [&] { (void)awaitTask(EOD::search(QStringLiteral("apple"), key)); });
        Fuzz::readAt(status, [&] { (void)awaitTask(EOD::summary(QStringLiteral("AAPL"), key)); });
    }
    return 0;
}
