// The update feed document.
#include <QUrl>

#include "fuzz_support.h"
#include "shell/core/update_feed.h"

namespace {
// https anywhere or http to this machine, and no user info to hide the host.
bool safe(const QUrl& page) {
    const QString scheme = page.scheme();
    return page.isValid() && page.userInfo().isEmpty() && !page.host().isEmpty() &&
           (scheme == QLatin1String("https") ||
            (scheme == QLatin1String("http") && page.host() == QLatin1String("127.0.0.1")));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::start();
    Fuzz::guarded([&] {
        const UpdateInfo info = UpdateFeed::parse(Fuzz::bytes(data, size));
        // The browser is handed the encoded text: read back, it names the same safe place.
        const QUrl handed = QUrl::fromEncoded(info.page.toEncoded(), QUrl::StrictMode);
        Fuzz::check(safe(info.page) && safe(handed) && handed.host() == info.page.host(),
                    "the feed named a page the browser must not open");
        Fuzz::check(!info.version.isEmpty(), "a feed read without version");
        (void)UpdateFeed::compare(info.version, QStringLiteral(VENDANE_VERSION));
    });
    return 0;
}
