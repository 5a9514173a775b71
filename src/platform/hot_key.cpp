#include "platform/hot_key.h"

HotKey& HotKey::shared() {
    static HotKey instance;
    return instance;
}

void HotKey::setEnabled(bool on) {
    wanted_ = on;
    if (on == registered_ || !backend_) return;
    const bool ok = backend_(on);
    registered_ = on ? ok : false;
}

void HotKey::setBackend(Backend backend) {
    if (backend_ && registered_) backend_(false);
    registered_ = false;
    backend_ = std::move(backend);
    if (wanted_) setEnabled(true);
}
