// A Google Sheets values answer read into quote rows.
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "fuzz_support.h"
#include "sources/google_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::start();
    const QJsonDocument doc = QJsonDocument::fromJson(Fuzz::bytes(data, size));
    if (!doc.isObject()) return 0;
    for (const auto& [symbol, row] : GoogleSheet::parse(doc.object())) {
        if (row.price) Fuzz::check(std::isfinite(*row.price), "a sheet price that is not finite");
        if (row.time) Fuzz::check(row.time->isValid(), "a sheet time that is not a date");
    }
    return 0;
}
