#include "platform/pool.h"

QThreadPool* Pool::net() {
    // Wide enough for one blocking request per tracked symbol; threads that
    // only wait on sockets cost little.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(256);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return pool;
}
