// The ECB reference-rate file, read as it is and downloaded under an error
// status.
#include <cmath>

#include "fuzz_support.h"
#include "sources/ecb.h"
#include "support/await.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::start();
    const QByteArray bytes = Fuzz::bytes(data, size);
    const QList<ECB::Day> days = ECB::parse(QString::fromUtf8(bytes));
    for (const ECB::Day& day : days) {
        Fuzz::check(day.date.isValid(), "a reference day without date");
        // Rates of zero or below are refused where they are used.
        for (const double rate : day.rates) Fuzz::check(std::isfinite(rate), "a rate that is not a finite number");
    }
    // A server error is no reference-rate file, whatever it holds.
    const int status = Fuzz::errorStatus(bytes);
    ECB::clearCache();
    Fuzz::serve(Endpoint::ecb, bytes, status);
    Fuzz::readAt(status, [] { (void)awaitTask(ECB::days()); });
    return 0;
}
