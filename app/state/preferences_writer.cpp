#include "app/state/preferences_writer.h"

#include "ks_core/base/atomic_file.h"
#include "ks_core/base/error.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <mutex>
#include <optional>
#include <tuple>

namespace app {

// What the UI thread and the writing thread share; the thread holds it for as long as it runs, so
// a thread left to finish after the writer is gone still has it.
struct PreferencesWriter::Shared {
    QString filePath;
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<std::pair<qint64, Values>> pending; // the newest write not yet started
    std::vector<Values> replaced;                     // older pending writes, let go on the thread
    std::vector<Value> dropped;                       // values the UI let go of, let go on the thread
    qint64 done = 0;                                  // the highest number written or failed
    QString lastFailure;                              // that write's failure, or empty
    bool stopping = false;
    PreferencesWriter* receiver = nullptr; // cleared under the mutex before the writer goes
};

PreferencesWriter::PreferencesWriter(QString filePath, QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()) {
    shared_->filePath = std::move(filePath);
    shared_->receiver = this;
    limit_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, this, &PreferencesWriter::onLimit);
}

PreferencesWriter::~PreferencesWriter() {
    const bool finished = flush(flushLimit);
    qint64 done = 0;
    QString lastFailure;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        shared_->receiver = nullptr;
        done = shared_->done;
        lastFailure = shared_->lastFailure;
    }
    shared_->changed.notify_all();
    // Writes that ended without their report having come here yet take the last write's outcome.
    for (auto& [number, waiting] : waiting_)
        finish(*waiting.promise, number <= done ? lastFailure
                                                : QStringLiteral("The preferences were not written before they were closed."));
    waiting_.clear();
    if (!thread_.joinable()) return;
    if (finished)
        thread_.join();
    else
        thread_.detach();
}

void PreferencesWriter::finish(QPromise<void>& promise, const QString& failure) {
    if (!failure.isEmpty()) promise.setException(std::make_exception_ptr(ks::Error(failure)));
    promise.finish();
}

QFuture<void> PreferencesWriter::write(Values values, std::vector<Value> dropped) {
    const qint64 number = ++queued_;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    waiting_.emplace(number, Waiting{std::move(promise), std::chrono::steady_clock::now() + waitLimit});
    if (!limit_.isActive()) watchLimit();
    {
        const std::lock_guard lock(shared_->mutex);
        // A write not yet started is replaced: the newer content holds its changes too. Its values
        // may be the last hold on a large one, so the writing thread lets them go.
        if (shared_->pending) shared_->replaced.push_back(std::move(shared_->pending->second));
        shared_->pending.emplace(number, std::move(values));
        std::move(dropped.begin(), dropped.end(), std::back_inserter(shared_->dropped));
    }
    shared_->changed.notify_all();
    if (!thread_.joinable()) thread_ = std::thread(&PreferencesWriter::run, shared_);
    return future;
}

void PreferencesWriter::run(std::shared_ptr<Shared> shared) {
    std::unique_lock lock(shared->mutex);
    for (;;) {
        shared->changed.wait(lock, [&] { return shared->pending || shared->stopping; });
        if (!shared->pending) return;
        auto [number, values] = std::move(*shared->pending);
        shared->pending.reset();
        std::vector<Values> replaced = std::move(shared->replaced);
        shared->replaced.clear();
        std::vector<Value> dropped = std::move(shared->dropped);
        shared->dropped.clear();
        lock.unlock();
        replaced.clear();
        dropped.clear();

        QString failure;
        try {
            const QString folder = QFileInfo(shared->filePath).absolutePath();
            if (!QDir().mkpath(folder))
                throw ks::Error(QStringLiteral("Could not create the folder %1.").arg(QDir::toNativeSeparators(folder)));
            const std::string content = contentOf(values);
            values.clear();
            ks::writeFileAtomically(shared->filePath, [&](QIODevice& out) {
                if (out.write(content.data(), qint64(content.size())) != qint64(content.size()))
                    throw ks::Error(QStringLiteral("Could not write %1: %2")
                                        .arg(QDir::toNativeSeparators(shared->filePath), out.errorString()));
            });
        } catch (const std::exception& error) {
            failure = ks::messageOf(error);
        }
        values.clear();

        lock.lock();
        shared->done = number;
        shared->lastFailure = failure;
        if (PreferencesWriter* receiver = shared->receiver) {
            QMetaObject::invokeMethod(
                receiver, [receiver, number, failure] { receiver->onEnded(number, failure); }, Qt::QueuedConnection);
        }
        shared->changed.notify_all();
    }
}

void PreferencesWriter::onEnded(qint64 number, const QString& failure) {
    while (!waiting_.empty() && waiting_.begin()->first <= number) {
        const std::shared_ptr<QPromise<void>> promise = waiting_.begin()->second.promise;
        waiting_.erase(waiting_.begin());
        finish(*promise, failure);
    }
    watchLimit();
}

void PreferencesWriter::onLimit() {
    const auto now = std::chrono::steady_clock::now();
    while (!waiting_.empty() && waiting_.begin()->second.deadline <= now) {
        const std::shared_ptr<QPromise<void>> promise = waiting_.begin()->second.promise;
        waiting_.erase(waiting_.begin());
        finish(*promise, QStringLiteral("The preferences were not written within %1 s.").arg(waitLimit.count() / 1000));
    }
    watchLimit();
}

void PreferencesWriter::watchLimit() {
    if (waiting_.empty()) {
        limit_.stop();
        return;
    }
    const auto left = waiting_.begin()->second.deadline - std::chrono::steady_clock::now();
    limit_.start(std::max<qint64>(0, std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1));
}

bool PreferencesWriter::flush(std::chrono::milliseconds limit) {
    if (!thread_.joinable()) return true;
    std::unique_lock lock(shared_->mutex);
    return shared_->changed.wait_for(lock, limit, [&] { return !shared_->pending && shared_->done >= queued_; });
}

std::string PreferencesWriter::contentOf(const Values& values) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [key, value] : values) object[key] = *value;
    return object.dump(2);
}

} // namespace app
