#pragma once

#include "app/core/artists/artists_index.h"
#include "app/core/artists/artists_index_store.h"
#include "app/core/artists/artists_pass.h"
#include "app/core/combined/combined_ports.h"
#include "app/core/file_tags/file_tag_progress.h"
#include "app/core/shared_outcome.h"
#include "ks_core/base/clock.h"
#include "ks_core/music_backend.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class CombinedBackend;

// One pass of the file-tag reading over a server's tracks, opened for an index build.
class FileTagPassPort {
public:
    virtual ~FileTagPassPort() = default;
    // Notes the tracks of one page (raw ids) before the layer is laid over them.
    virtual QCoro::Task<void> see(QList<ks::Track> tracks) = 0;
    // Stores what the pass saw and starts reading the files it queued while `stillWanted` holds;
    // answers the number of files queued.
    virtual QCoro::Task<qint64> finish(std::optional<qint64> trackTotal, std::optional<FileTagProgress> progress,
                                       std::function<bool()> stillWanted) = 0;
};

// What the index checks need of the file-tag reading beyond FileTagReadingPort.
class IndexFileReadingPort {
public:
    virtual ~IndexFileReadingPort() = default;
    // Whether the reading can read this kind of source's files at all.
    virtual bool readsFileTags(const ks::MusicBackend& source) const = 0;
    virtual bool isReading(const QString& sourceId) const = 0;
    // Whether a reading run of the source once finished completely.
    virtual QCoro::Task<bool> readingComplete(QString sourceId) = 0;
    // Whether the source's retry time lies ahead and was not cleared.
    virtual QCoro::Task<bool> backedOff(QString sourceId) = 0;
    virtual std::shared_ptr<FileTagPassPort> pass(QString sourceId, ks::MusicBackend& source) = 0;
    // Forgets everything read of the source's files.
    virtual QCoro::Task<void> forget(QString sourceId) = 0;
};

// The combined library's side of the artists index: one state per server source, loaded from its
// file, checked against the server's change mark and rebuilt when needed, with the progress of
// first builds in the artists pass. Everything runs on the UI thread; the builds hand their work
// to worker threads. Without a store nothing of this runs.
class ArtistsIndexing : public QObject, public ArtistsIndexPort {
    Q_OBJECT

public:
    static constexpr qint64 checkSoonMs = 5'000;
    static constexpr qint64 retryAfterFailureMs = 30'000;
    static constexpr qint64 unmarkedRebuildMs = 600'000;
    static constexpr qint64 refreshCapMs = 20'000;

    // The combined library and the store must outlive this.
    ArtistsIndexing(CombinedBackend& combined, ArtistsIndexStore* store, ks::Clock& clock = ks::Clock::system(),
                    QObject* parent = nullptr);
    ~ArtistsIndexing() override;

    void setFileReading(IndexFileReadingPort* reading) { fileReading_ = reading; }

    // The seam the combined library calls.
    void keepStatesOf(const QSet<QString>& serverSourceIds) override;
    void markStale(const QString& sourceId) override;
    // Asks for a check in `delayMs`. A request postpones a pending check but never brings it forward.
    void askCheck(qint64 delayMs) override;

    ArtistsPass& pass() { return pass_; }
    // Grows by one whenever a build changed a source's index.
    qint64 artistsRevision() const { return revision_; }
    bool checkPending() const;
    // No look, load or build is under way.
    bool isIdle() const { return running_ == 0; }

    // The source's index once loaded, else none; then a build is started unless one runs or a
    // build failed less than 30 s ago.
    QCoro::Task<ArtistsIndexPtr> indexOf(ks::MusicBackend* source);
    // The index in use for the source id, without loading anything.
    ArtistsIndexPtr currentIndex(const QString& sourceId) const;

    // Rebuilds the indexes of the servers the tagged ids name; completes when they are rebuilt or
    // after 20 s, whichever comes first.
    QCoro::Task<void> refreshArtists(QStringList ids);
    // Completes when every server in scope has an index or needs none now.
    QCoro::Task<void> firstArtistsPass(ks::LibraryFilter scope) override;
    // Forgets the source's index state, file and read file tags.
    QCoro::Task<void> forgetIndexOf(ks::MusicBackend* source);
    // Ends all indexing for good: no check, load, build or store happens any more.
    void stopIndexing();
    // The file-tag reading's report hook: files of the source were read (`finished` at the end of
    // a run).
    void filesRead(const QString& sourceId, bool finished);

private:
    struct State {
        ArtistsIndexPtr index;
        std::shared_ptr<SharedOutcome<bool>> loading;
        std::shared_ptr<SharedOutcome<ArtistsIndexPtr>> building;
        bool again = false;
        bool stale = false;
        bool forgotten = false;
        std::optional<qint64> failedAtMs;
        std::optional<qint64> builtAtMs;
    };
    using StatePtr = std::shared_ptr<State>;

    StatePtr stateOf(const QString& sourceId);
    bool mayBuild(const State& state) const;
    void checkIndexes();
    QCoro::Task<void> lookAtIndex(QPointer<ks::MusicBackend> source, StatePtr state);
    QCoro::Task<void> loaded(ks::MusicBackend* source, StatePtr state);
    QCoro::Task<void> runLoad(QString sourceId, QString name, StatePtr state, std::shared_ptr<SharedOutcome<bool>> done);
    QCoro::Task<ArtistsIndexPtr> build(ks::MusicBackend* source, StatePtr state);
    QCoro::Task<void> runBuild(QPointer<ks::MusicBackend> source, StatePtr state,
                               std::shared_ptr<SharedOutcome<ArtistsIndexPtr>> done);
    QCoro::Task<void> readFiles(QPointer<ks::MusicBackend> source, std::shared_ptr<FileTagPassPort> filePass);
    QCoro::Task<void> refreshOne(ks::MusicBackend* source, std::shared_ptr<SharedOutcome<bool>> allDone,
                                 std::shared_ptr<int> left);
    QCoro::Task<void> firstPassOne(ks::MusicBackend* source);
    bool readsFilesOf(const ks::MusicBackend& source) const;
    std::optional<QString> tagOfSource(const ks::MusicBackend& source) const;
    QCoro::Task<std::optional<QString>> markOf(ks::MusicBackend* source);

    CombinedBackend& combined_;
    ArtistsIndexStore* store_;
    ks::Clock& clock_;
    IndexFileReadingPort* fileReading_ = nullptr;
    QHash<QString, StatePtr> states_;
    std::unique_ptr<ks::ClockTimer> checkTimer_;
    qint64 checkDueMs_ = 0;
    qint64 revision_ = 0;
    int running_ = 0;
    ArtistsPass pass_;
};

} // namespace app
