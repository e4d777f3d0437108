#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QThread>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

namespace ks {

namespace detail {

// Gives the promise what `work` returns, or its failure, without finishing it.
template <typename T>
void fulfil(QPromise<T>& promise, const std::function<T()>& work) {
    try {
        if constexpr (std::is_void_v<T>) {
            work();
        } else {
            promise.addResult(work());
        }
    } catch (...) {
        promise.setException(std::current_exception());
    }
}

} // namespace detail

// Runs `work` on a thread of its own that ends with it. The future gives the work's result, or
// rethrows its failure, to whoever waits for it; it can be awaited by several callers.
template <typename T>
QFuture<T> runOnNewThread(std::function<T()> work) {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    QThread* thread = QThread::create([promise, work = std::move(work)] {
        detail::fulfil(*promise, work);
        promise->finish();
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return future;
}

// Every worker that startOnOwnThread started and that is not gone yet, of any kind.
inline std::atomic<int>& ownThreadWorkers() {
    static std::atomic<int> count{0};
    return count;
}

// Moves `worker` to a thread of its own and starts it with `begin`. The worker ends its thread with
// quit(); then the worker and the thread are deleted, and `live`, which counts the workers not yet
// gone, goes down.
template <typename Worker>
QThread* startOnOwnThread(Worker* worker, const QString& name, void (Worker::*begin)(), std::atomic<int>& live) {
    auto* thread = new QThread;
    thread->setObjectName(name);
    worker->moveToThread(thread);
    QObject::connect(thread, &QThread::started, worker, begin);
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(worker, &QObject::destroyed, thread, [thread, &live] {
        thread->deleteLater();
        --live;
        --ownThreadWorkers();
    });
    ++live;
    ++ownThreadWorkers();
    thread->start();
    return thread;
}

} // namespace ks
