#pragma once

#include "ks_core/base/worker_thread.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

namespace ks {

// One thread of its own that runs the jobs given to it one after the other, in the order given:
// for work that comes in many small pieces, where starting a thread for each would cost the
// giving thread more than the piece. Each job is let go on the thread once it has run. Destroying
// the object waits for nothing: the jobs already given still run, then the thread ends and is
// deleted.
class JobThread {
public:
    explicit JobThread(const QString& name) : thread_(new QThread), context_(new QObject) {
        thread_->setObjectName(name);
        context_->moveToThread(thread_);
        QObject::connect(thread_, &QThread::finished, context_, &QObject::deleteLater);
        QObject::connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
        thread_->start();
    }
    ~JobThread() {
        // A job of its own, so that the jobs given before it still run.
        QThread* thread = thread_;
        QMetaObject::invokeMethod(context_, [thread] { thread->quit(); }, Qt::QueuedConnection);
    }
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    // The future gives the job's result, or rethrows its failure.
    template <typename T>
    QFuture<T> run(std::function<T()> work) {
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        QFuture<T> future = promise->future();
        QMetaObject::invokeMethod(
            context_,
            [promise, work = std::move(work)]() mutable {
                detail::fulfil(*promise, work);
                work = {};
                promise->finish();
            },
            Qt::QueuedConnection);
        return future;
    }

private:
    QThread* thread_;
    QObject* context_; // lives on the thread
};

} // namespace ks
