#pragma once
// Worker threads for CPU work (a large import, encoding a big file) and the
// few calls that block on a local service (the keyring's writes). Network
// requests never come here: they are coroutines on the network's thread.
// Errors derived from QException cross back to the awaiting coroutine with
// their type.
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <type_traits>
#include <utility>

namespace Pool {
QThreadPool* work();

// Qt's shared pool, which the raster painter borrows to fill large areas in
// stripes, keeps at most `threads` threads and lets an idle one end after
// 5 s; by default it grows to a thread per core, each with its stack and
// allocator arena, and keeps them 30 s. Nothing that blocks may run there:
// painting would wait for it.
void limitShared(int threads = 2);

// Runs f() on a worker; co_await the future from a QCoro::Task on the GUI
// thread. Never wait on this from a worker.
// With GCC 12, await into a named local: a co_await inside a condition or a
// ?: expression destroys its temporaries twice.
template <class F>
auto run(F&& f) -> QFuture<std::invoke_result_t<std::decay_t<F>>> {
    return QtConcurrent::run(work(), std::forward<F>(f));
}
}  // namespace Pool
