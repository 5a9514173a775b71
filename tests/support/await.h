#pragma once
// Runs a coroutine to its end in a nested event loop and returns its result or
// rethrows its error. (QCoro::waitFor never returns when the task throws.)
#include <QEventLoop>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

template <class T>
T awaitTask(QCoro::Task<T> task, int timeoutMs = 30000) {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await task;
            else
                result.emplace(co_await task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (error) std::rethrow_exception(error);
    if (!done) throw std::runtime_error("coroutine did not finish in time");
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}
