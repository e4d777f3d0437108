/*
 * Reads tags from server files on a worker thread and hands the results to the owner's thread in
 * batches. Apart from the shared stop flag, the handle reaches the worker only through queued
 * calls, so the worker's queue, counters and unsent results are touched by one thread and need no
 * lock. Jobs go from the queue into a limited number of parallel reads, and each settled read
 * makes room for the next. Closing empties the queue, lets running reads settle, sends what is
 * left and then ends the thread.
 */
#include "app/core/file_tags/file_tag_runner.h"

#include "app/core/file_tags/failure_texts.h"
#include "ks_core/base/error.h"

#include <QNetworkAccessManager>
#include <QThread>

namespace app {

// ---- The owner's handle ----

QCoro::Task<std::shared_ptr<FileTagRunner>> FileTagRunner::start(FileTagReadOptions options) {
    // Batches cross threads through queued connections, which can only carry registered types.
    qRegisterMetaType<app::FileTagResult>();
    qRegisterMetaType<QList<app::FileTagResult>>();
    std::shared_ptr<FileTagRunner> runner(new FileTagRunner);
    // Copied before the options are moved into the worker, so that both sides share one stop flag.
    runner->stopped_ = options.stopped;
    runner->thread_ = new QThread;
    runner->thread_->setObjectName(QStringLiteral("file tags"));
    auto* worker = new FileTagWorker(std::move(options));
    worker->moveToThread(runner->thread_);
    runner->worker_ = worker;
    QObject::connect(worker, &FileTagWorker::batch, runner.get(), &FileTagRunner::results);
    QObject::connect(worker, &FileTagWorker::ended, runner->thread_, &QThread::quit);
    // A thread that has just finished still runs deferred deletes, so the worker is deleted on its
    // own thread.
    QObject::connect(runner->thread_, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(runner->thread_, &QThread::finished, runner->thread_, &QObject::deleteLater);
    // The runner as context object makes this run on the runner's thread, and not at all once the
    // runner is gone. A captured shared pointer would keep the runner alive instead.
    QObject::connect(runner->thread_, &QThread::finished, runner.get(), [raw = runner.get()] {
        raw->thread_ = nullptr;
        raw->worker_ = nullptr;
        Q_EMIT raw->finished();
        // Last: whoever waits may drop the runner right away.
        Latch exited = raw->exited_;
        exited.open();
    });
    runner->thread_->start();
    co_return runner;
}

FileTagRunner::~FileTagRunner() {
    // A handle dropped without close still lets its worker end on its own.
    if (!closed_ && worker_) {
        stopped_->store(true);
        QMetaObject::invokeMethod(worker_, &FileTagWorker::close, Qt::QueuedConnection);
    }
}

void FileTagRunner::add(const QList<FileTagJob>& jobs) {
    if (closed_ || !worker_) return;
    QMetaObject::invokeMethod(worker_, [worker = worker_, jobs] { worker->add(jobs); }, Qt::QueuedConnection);
}

void FileTagRunner::setPaused(bool paused) {
    if (closed_ || !worker_) return;
    QMetaObject::invokeMethod(worker_, [worker = worker_, paused] { worker->setPaused(paused); }, Qt::QueuedConnection);
}

void FileTagRunner::clear() {
    if (closed_ || !worker_) return;
    QMetaObject::invokeMethod(worker_, &FileTagWorker::clear, Qt::QueuedConnection);
}

QCoro::Task<void> FileTagRunner::close() {
    if (closed_) co_return;
    closed_ = true;
    if (worker_) QMetaObject::invokeMethod(worker_, &FileTagWorker::close, Qt::QueuedConnection);
    auto inTime = exited_.waitAtMost(ks::Clock::system(), closeWaitMs); // named: GCC 12 and co_await temporaries
    const bool ended = co_await inTime;
    // Reads that are still waiting are stopped; the worker then ends by itself.
    if (!ended) stopped_->store(true);
}

// ---- The worker ----

FileTagWorker::FileTagWorker(FileTagReadOptions options) : options_(std::move(options)) {}

FileTagWorker::~FileTagWorker() = default;

void FileTagWorker::add(const QList<FileTagJob>& jobs) {
    if (closing_) return;
    // Made here and not in the constructor, which runs on the owner's thread: a network manager
    // must be used on the thread it belongs to.
    if (!client_) {
        client_ = std::make_unique<QNetworkAccessManager>();
        client_->setTransferTimeout(0);
    }
    for (const FileTagJob& job : jobs) queue_.push_back(job);
    pump();
}

void FileTagWorker::setPaused(bool paused) {
    if (closing_) return;
    paused_ = paused;
    if (!paused_) pump();
}

void FileTagWorker::clear() { queue_.clear(); }

void FileTagWorker::close() {
    closing_ = true;
    queue_.clear();
    // Results still unsent are not lost: endWhenIdle() flushes them, now or after the last read.
    flushTimer_.reset();
    endWhenIdle();
}

void FileTagWorker::pump() {
    while (!paused_ && !closing_ && inFlight_ < FileTagRunner::concurrency && !queue_.empty()) {
        FileTagJob job = std::move(queue_.front());
        queue_.pop_front();
        ++inFlight_;
        read(std::move(job)); // runs on by itself and reports through settled()
    }
}

QCoro::Task<void> FileTagWorker::read(FileTagJob job) {
    FileTagResult result{job.id, {}};
    try {
        result.read = co_await readFileTags(job.address, *client_, options_);
    } catch (const std::exception& error) {
        result.read = FileTagsRead::failed(QStringLiteral("Failed: ") + withoutSecrets(ks::messageOf(error)));
    }
    unsent_.append(std::move(result));
    --inFlight_;
    settled();
}

void FileTagWorker::settled() {
    // With 30 results unsent and other reads still running, the timer is started; when the last
    // read settles with an empty queue, everything goes out at once.
    if (unsent_.size() >= FileTagRunner::batchSize || (inFlight_ == 0 && queue_.empty())) {
        flush();
    } else if (!flushTimer_ && !closing_) {
        flushTimer_ = options_.clock->makeTimer();
        flushTimer_->onTimeout = [this] { flush(); };
        flushTimer_->start(FileTagRunner::batchDelayMs);
    }
    if (closing_) {
        endWhenIdle();
        return;
    }
    pump();
}

void FileTagWorker::flush() {
    flushTimer_.reset(); // a clock timer may be dropped from its own callback
    if (unsent_.isEmpty()) return;
    QList<FileTagResult> out;
    out.swap(unsent_);
    Q_EMIT batch(out);
}

void FileTagWorker::endWhenIdle() {
    if (ended_ || inFlight_ > 0) return;
    ended_ = true;
    // The last batch must go before ended(), which makes the thread quit.
    flush();
    client_.reset();
    Q_EMIT ended();
}

// Works on the encoded text so that other parameters keep their exact escapes. For example
// "a=1&download=0&download=2" becomes "a=1&download=1": the first match is rewritten, later ones
// are blanked and removed. Without a match the parameter is appended.
QUrl plexPartForReading(const QUrl& address) {
    QStringList items = address.query(QUrl::FullyEncoded).split(u'&', Qt::SkipEmptyParts);
    bool set = false;
    for (QString& item : items) {
        if (item.section(u'=', 0, 0) != u"download") continue;
        if (set) {
            item.clear();
            continue;
        }
        item = QStringLiteral("download=1");
        set = true;
    }
    items.removeAll(QString());
    if (!set) items.append(QStringLiteral("download=1"));
    QUrl out = address;
    out.setQuery(items.join(u'&'), QUrl::StrictMode);
    return out;
}

} // namespace app
