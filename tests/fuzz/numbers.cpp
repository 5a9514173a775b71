// Number and date reading: the tolerant parser, the plain decimal reader and
// the transaction dates.
#include <cmath>

#include "fuzz_support.h"
#include "import/transactions.h"
#include "text/number_parse.h"
#include "text/decimal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::start();
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));
    if (const auto n = parseNumber(text)) Fuzz::check(std::isfinite(*n), "parseNumber gave a non-finite number");
    if (const auto d = parseDecimal(text)) {
        Fuzz::check(std::isfinite(*d), "parseDecimal gave a non-finite number");
        // A plain decimal is the whole text: no white space anywhere.
        for (const QChar c : text) Fuzz::check(!c.isSpace(), "parseDecimal read a text with white space");
    }
    if (const auto when = Tx::readDate(text)) Fuzz::check(when->isValid(), "an invalid transaction date");
    return 0;
}
