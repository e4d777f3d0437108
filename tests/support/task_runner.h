#pragma once

#include "ks_core/base/error.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace kstest {

class TaskTimedOut : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {

template <typename T>
struct TaskOutcome {
    QEventLoop loop;
    bool done = false;
    std::optional<T> value;
    std::exception_ptr failure;
};

template <>
struct TaskOutcome<void> {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr failure;
};

// Owns the outcome through a shared pointer: a task that outlives a time-out finishes into it safely.
template <typename T>
QCoro::Task<void> drive(std::shared_ptr<TaskOutcome<T>> outcome, QCoro::Task<T> task) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
        } else {
            outcome->value.emplace(co_await task);
        }
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    outcome->done = true;
    outcome->loop.quit();
}

} // namespace detail

// Runs the Qt event loop until the task completes, then returns its value or rethrows its failure.
// Throws TaskTimedOut when it has not completed within `timeout`.
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    auto outcome = std::make_shared<detail::TaskOutcome<T>>();
    auto driver = detail::drive<T>(outcome, std::move(task));
    if (!outcome->done) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &outcome->loop, &QEventLoop::quit);
        timer.start(timeout);
        outcome->loop.exec();
    }
    if (!outcome->done)
        throw TaskTimedOut("the task did not complete within " + std::to_string(timeout.count()) + " ms");
    if (outcome->failure) std::rethrow_exception(outcome->failure);
    if constexpr (!std::is_void_v<T>) return std::move(*outcome->value);
}

// Runs the task as runTask does and returns the message of the ks::Error it failed with, or an
// empty text when it completed.
template <typename T>
QString failureOf(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    try {
        runTask(std::move(task), timeout);
    } catch (const ks::Error& error) {
        return error.message();
    }
    return {};
}

// Runs the event loop until `condition` holds or the time-out passes; returns whether it holds.
bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace kstest
