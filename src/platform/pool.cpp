#include "platform/pool.h"

#include <QThread>
#include <algorithm>

QThreadPool* Pool::work() {
    // As wide as the machine, never wider: the work here is CPU bound or
    // short; idle threads end soon so that a resting process keeps none.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        p->setExpiryTimeout(5000);
        return p;
    }();
    return pool;
}

void Pool::limitShared(int threads) {
    QThreadPool* shared = QThreadPool::globalInstance();
    shared->setMaxThreadCount(std::max(1, threads));
    shared->setExpiryTimeout(5000);
}
