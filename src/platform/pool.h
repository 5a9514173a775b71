#pragma once
// The network pool: blocking data functions run here, many at once, so that a
// refresh of many symbols costs about one request's latency. Errors derived
// from QException cross back to the awaiting coroutine with their type.
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <type_traits>
#include <utility>

namespace Pool {
QThreadPool* net();

// Runs f() on the network pool; co_await the future from a QCoro::Task on the
// GUI thread. Never wait on this from a pool thread.
// With GCC 12, await into a named local: a co_await inside a condition or a
// ?: expression destroys its temporaries twice.
template <class F>
auto run(F&& f) -> QFuture<std::invoke_result_t<std::decay_t<F>>> {
    return QtConcurrent::run(net(), std::forward<F>(f));
}
}  // namespace Pool
