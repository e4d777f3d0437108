#pragma once

#include "ks_core/library_db/local_reads.h"
#include "ks_core/models/library.h"
#include "ks_core/models/search_results.h"

#include <QCoroTask>
#include <QFuture>
#include <QList>
#include <QString>

#include <memory>

class QObject;
class QThread;

namespace app {

// The searches of the local folders, run one after another on a worker thread of its own. The
// worker keeps its read-only connection to library.db and the search text of every track and
// album (ks::SearchText) from one search to the next, so that a keystroke costs a look through
// that text instead of folding every title again. Each search runs in one read transaction; when
// another connection has committed since the text was read (PRAGMA data_version), the text is
// read again first. The answers are the SQL search's.
//
// The handle belongs to the UI thread; the worker starts with the first search.
class LocalSearchReader {
public:
    static constexpr int closeWaitMs = 5'000;

    explicit LocalSearchReader(QString dbPath);
    // Stops the worker once its search in progress (if any) is done, waiting at most 5 s for
    // that; searches still queued fail.
    ~LocalSearchReader();
    LocalSearchReader(const LocalSearchReader&) = delete;
    LocalSearchReader& operator=(const LocalSearchReader&) = delete;

    // LocalReads::search over the database as last committed, with the given folders.
    QCoro::Task<ks::SearchResults> search(QString query, qint64 limit, ks::LibrarySelection selection,
                                          QList<ks::Library> libraries);

    struct Worker;

private:
    void start();
    // Queues the search on the worker (started on first use); not a coroutine, so that the job's
    // captures are made in plain code.
    QFuture<ks::SearchResults> post(QString query, qint64 limit, ks::LibrarySelection selection,
                                    QList<ks::Library> libraries);

    QString dbPath_;
    QThread* thread_ = nullptr;
    QObject* anchor_ = nullptr;      // lives on thread_: the jobs run in its event loop
    std::shared_ptr<Worker> worker_; // used only by the jobs, on thread_
};

} // namespace app
