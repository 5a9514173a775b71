// The update feed document.
#include "fuzz_support.h"
#include "shell/core/update_feed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::start();
    Fuzz::guarded([&] {
        const UpdateInfo info = UpdateFeed::parse(Fuzz::bytes(data, size));
        const QString scheme = info.page.scheme();
        const bool safe = scheme == QLatin1String("https") ||
                          (scheme == QLatin1String("http") && info.page.host() == QLatin1String("127.0.0.1"));
        Fuzz::check(safe, "the feed named a page the browser must not open");
        Fuzz::check(!info.version.isEmpty(), "a feed read without version");
        (void)UpdateFeed::compare(info.version, QStringLiteral(VENDANE_VERSION));
    });
    return 0;
}
