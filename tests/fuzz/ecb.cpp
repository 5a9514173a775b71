// The ECB reference-rate file.
#include <cmath>

#include "fuzz_support.h"
#include "sources/ecb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::start();
    const QList<ECB::Day> days = ECB::parse(QString::fromUtf8(Fuzz::bytes(data, size)));
    for (const ECB::Day& day : days) {
        Fuzz::check(day.date.isValid(), "a reference day without date");
        // Rates of zero or below are refused where they are used.
        for (const double rate : day.rates) Fuzz::check(std::isfinite(rate), "a rate that is not a finite number");
    }
    return 0;
}
