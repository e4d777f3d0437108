#include "app/backends/local/local_search_reader.h"

#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/library_db/local_db.h"
#include "ks_core/library_db/search_text.h"

#include <QCoroFuture>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QObject>
#include <QPromise>
#include <QThread>

#include <exception>
#include <optional>

namespace app {

// The worker's side: everything here runs on the worker's thread, one job at a time.
struct LocalSearchReader::Worker {
    QString dbPath;
    std::optional<ks::LocalDb> db;
    std::optional<ks::SearchText> tracks;
    std::optional<ks::SearchText> albums;
    qint64 textVersion = 0; // the connection's data_version when the texts were read

    ks::SearchResults search(const QString& query, qint64 limit, const ks::LibrarySelection& selection,
                             const QList<ks::Library>& libraries) {
        if (!db) db = ks::LocalDb::openReader(dbPath);
        ks::SqliteDb& connection = db->db();
        connection.exec(QStringLiteral("BEGIN"));
        // The transaction only holds the snapshot: it ends the same way whether the search
        // answered or failed.
        struct Commit {
            ks::SqliteDb& connection;
            ~Commit() {
                try {
                    connection.exec(QStringLiteral("COMMIT"));
                } catch (...) {
                }
            }
        } commit{connection};
        // Reading the version starts the snapshot, so the text read below is of that same state.
        qint64 now = 0;
        {
            ks::SqliteStatement version = connection.prepare(QStringLiteral("PRAGMA data_version"));
            version.step();
            now = version.int64(0);
        }
        if (!tracks || !albums || now != textVersion) {
            tracks.reset();
            albums.reset();
            tracks = ks::SearchText::tracks(*db);
            albums = ks::SearchText::albums(*db);
            textVersion = now;
        }
        const ks::LocalReads reads(*db, libraries);
        return reads.search(query, limit, selection, &*tracks, &*albums);
    }
};

namespace {

// The promise of one search. A job dropped unrun (the worker stopped first) still answers, with
// a failure.
struct Answer {
    QPromise<ks::SearchResults> promise;
    bool given = false;

    Answer() { promise.start(); }
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;
    ~Answer() {
        if (given) return;
        promise.setException(
            std::make_exception_ptr(ks::Error(QStringLiteral("The search of your folders stopped before it answered."))));
        promise.finish();
    }

    void give(auto work) {
        try {
            promise.addResult(work());
        } catch (...) {
            promise.setException(std::current_exception());
        }
        promise.finish();
        given = true;
    }
};

} // namespace

LocalSearchReader::LocalSearchReader(QString dbPath) : dbPath_(std::move(dbPath)) {}

LocalSearchReader::~LocalSearchReader() {
    if (!thread_) return;
    thread_->quit();
    if (thread_->wait(QDeadlineTimer(closeWaitMs))) {
        delete anchor_; // drops the jobs that did not run, which answer with a failure
        delete thread_;
        return;
    }
    ks::debugLog(QStringLiteral("the search of the local folders is still running; it ends on its own"));
    QObject::connect(thread_, &QThread::finished, anchor_, &QObject::deleteLater);
    QObject::connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
}

void LocalSearchReader::start() {
    worker_ = std::make_shared<Worker>();
    worker_->dbPath = dbPath_;
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("local search"));
    anchor_ = new QObject;
    anchor_->moveToThread(thread_);
    thread_->start();
}

QFuture<ks::SearchResults> LocalSearchReader::post(QString query, qint64 limit, ks::LibrarySelection selection,
                                                   QList<ks::Library> libraries) {
    if (!thread_) start();
    auto answer = std::make_shared<Answer>();
    QFuture<ks::SearchResults> future = answer->promise.future();
    // The job alone holds the promise, so that a job dropped unrun fails its search.
    QMetaObject::invokeMethod(
        anchor_,
        [answer = std::move(answer), worker = worker_, query = std::move(query), limit, selection = std::move(selection),
         libraries = std::move(libraries)] {
            answer->give([&] { return worker->search(query, limit, selection, libraries); });
        },
        Qt::QueuedConnection);
    return future;
}

QCoro::Task<ks::SearchResults> LocalSearchReader::search(QString query, qint64 limit, ks::LibrarySelection selection,
                                                         QList<ks::Library> libraries) {
    QFuture<ks::SearchResults> future = post(std::move(query), limit, std::move(selection), std::move(libraries));
    co_return co_await future;
}

} // namespace app
