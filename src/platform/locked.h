#pragma once
// A value guarded by its own non-recursive lock. Hold the lock only long
// enough to copy the value out or change it in place: never across I/O, a
// co_await, or while taking another box's lock.
#include <mutex>
#include <utility>

template <class T>
class Locked {
public:
    Locked() = default;
    explicit Locked(T initial) : value_(std::move(initial)) {}
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    // Runs f(value) under the lock and returns what f returns.
    template <class F>
    decltype(auto) with(F&& f) {
        std::lock_guard guard(mutex_);
        return std::forward<F>(f)(value_);
    }
    template <class F>
    decltype(auto) with(F&& f) const {
        std::lock_guard guard(mutex_);
        return std::forward<F>(f)(value_);
    }

    T get() const {
        std::lock_guard guard(mutex_);
        return value_;
    }
    void set(T v) {
        std::lock_guard guard(mutex_);
        value_ = std::move(v);
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};
