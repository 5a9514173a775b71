// Reading a backup document; one that reads writes back to the same records.
#include "fuzz_support.h"
#include "store/backup.h"

// Runs each input through fromJson, toJson and fromJson again, aborting when the second or third
// step fails or the two parsed backups differ.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::start();
    const auto backup = Backup::fromJson(Fuzz::bytes(data, size));
    if (!backup) return 0;
    const auto written = backup->toJson();
    Fuzz::check(written.has_value(), "a backup that reads but does not write");
    const auto again = Backup::fromJson(*written);
    Fuzz::check(again.has_value(), "a written backup that does not read");
    // Parsed values are compared, not bytes, so input laid out differently from the written text
    // can still pass.
    Fuzz::check(again->items == backup->items && again->bar == backup->bar &&
                    again->portfolios == backup->portfolios && again->alerts == backup->alerts,
                "a backup that changes on its way back");
    return 0;
}
