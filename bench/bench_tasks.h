#pragma once

// Running coroutines and waiting for conditions on the Qt event loop, for benchmarks.
#include <QCoroTask>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace ksbench {

// Runs the event loop until the task completes (or `timeoutMs` pass), then gives its value or
// rethrows its failure.
template <typename T>
T runTask(QCoro::Task<T> task, int timeoutMs = 30'000) {
    struct Outcome {
        QEventLoop loop;
        bool done = false;
        std::exception_ptr failure;
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    };
    auto outcome = std::make_shared<Outcome>();
    auto driver = [](std::shared_ptr<Outcome> into, QCoro::Task<T> running) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await running;
            else
                into->value.emplace(co_await running);
        } catch (...) {
            into->failure = std::current_exception();
        }
        into->done = true;
        into->loop.quit();
    };
    auto running = driver(outcome, std::move(task));
    if (!outcome->done) {
        QTimer::singleShot(timeoutMs, &outcome->loop, &QEventLoop::quit);
        outcome->loop.exec();
    }
    if (!outcome->done) throw std::runtime_error("a task of the benchmark did not complete in time");
    if (outcome->failure) std::rethrow_exception(outcome->failure);
    if constexpr (!std::is_void_v<T>) return std::move(*outcome->value);
}

// Runs the event loop until `done` holds; false when `timeoutMs` passed first.
inline bool runUntil(const std::function<bool()>& done, int timeoutMs = 30'000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace ksbench
