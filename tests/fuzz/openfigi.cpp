// OpenFIGI answers: mapping an ISIN, searching a name, other listings; each
// body as an answer and under an error status.
#include "fuzz_support.h"
#include "sources/figi.h"
#include "support/await.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::start();
    const QByteArray body = Fuzz::bytes(data, size);
    for (const int status : {200, Fuzz::errorStatus(body)}) {
        // Nothing kept from the answer before may stand in.
        FIGI::clearCache();
        Fuzz::serve(Endpoint::openfigi, body, status);
        Fuzz::readAt(status, [] { (void)awaitTask(FIGI::search(QStringLiteral("DE0007164600"))); });
        Fuzz::readAt(status, [] { (void)awaitTask(FIGI::search(QStringLiteral("siemens"))); });
        Fuzz::readAt(status, [] { (void)awaitTask(FIGI::alternates(QStringLiteral("SAP.DE"))); });
    }
    return 0;
}
