#pragma once

#include "app/core/file_tags/read_file_tags.h"
#include "app/core/lyrics/shared_task.h"

#include <QCoroTask>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <deque>
#include <memory>

class QNetworkAccessManager;
class QThread;

namespace app {

// One server file to read for its tags.
struct FileTagJob {
    QString id; // the track's id on its source: the key of the result
    QUrl address;
};

struct FileTagResult {
    QString id;
    FileTagsRead read;
};

class FileTagWorker;

// Reads the tags of server files on a worker thread of its own, 4 at a time, and hands the
// outcomes back in batches: 100 results, or what gathered within 200 ms of the first unsent
// one, or the last ones as soon as the worker falls idle. Its handle lives on the main thread.
class FileTagRunner : public QObject {
    Q_OBJECT

public:
    static constexpr int concurrency = 4;
    static constexpr qsizetype batchSize = 100;
    static constexpr qint64 batchDelayMs = 200;
    static constexpr qint64 closeWaitMs = 5'000;

    // Starts the worker. The options (time-outs) are for tests; the clock must be usable on the
    // worker's thread (the system clock is).
    static QCoro::Task<std::shared_ptr<FileTagRunner>> start(FileTagReadOptions options = {});
    ~FileTagRunner() override;

    // Queues jobs in order; ignored once closed.
    void add(const QList<FileTagJob>& jobs);
    // While paused no new read starts; reads in flight finish and report.
    void setPaused(bool paused);
    // Drops the queued jobs; reads in flight finish and report.
    void clear();
    // Stops the worker: it takes no more work and ends when its reads in flight have settled.
    // Waits for that at most 5 s, then stops those reads and returns. A second call returns at once.
    QCoro::Task<void> close();

    bool isClosed() const { return closed_; }
    bool hasExited() const { return exited_.isOpen(); }

Q_SIGNALS:
    void results(QList<app::FileTagResult> batch);
    // The worker has ended: no more batches come.
    void finished();

private:
    FileTagRunner() = default;

    QThread* thread_ = nullptr;
    FileTagWorker* worker_ = nullptr; // lives on thread_, deleted when it ends
    std::shared_ptr<std::atomic<bool>> stopped_;
    bool closed_ = false;
    Latch exited_;
};

// The worker's side: everything here runs on the worker's thread.
class FileTagWorker : public QObject {
    Q_OBJECT

public:
    explicit FileTagWorker(FileTagReadOptions options);
    ~FileTagWorker() override;

    void add(const QList<FileTagJob>& jobs);
    void setPaused(bool paused);
    void clear();
    void close();

Q_SIGNALS:
    void batch(QList<app::FileTagResult> results);
    void ended();

private:
    void pump();
    QCoro::Task<void> read(FileTagJob job);
    void settled();
    void flush();
    void endWhenIdle();

    FileTagReadOptions options_;
    std::unique_ptr<QNetworkAccessManager> client_;
    std::deque<FileTagJob> queue_;
    QList<FileTagResult> unsent_;
    int inFlight_ = 0;
    bool paused_ = false;
    bool closing_ = false;
    bool ended_ = false;
    std::unique_ptr<ks::ClockTimer> flushTimer_;
};

// The address to read a Plex track's file from: its original-quality stream address with the
// query parameter "download" set to "1", every other parameter kept as it stands.
QUrl plexPartForReading(const QUrl& address);

} // namespace app

Q_DECLARE_METATYPE(app::FileTagResult)
