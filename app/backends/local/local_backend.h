#pragma once

#include "app/backends/local/local_search_reader.h"
#include "app/core/deletes_files.h"
#include "app/core/lyrics/shared_task.h"
#include "ks_core/base/clock.h"
#include "ks_core/base/error.h"
#include "ks_core/base/gone_error.h"
#include "ks_core/base/worker_thread.h"
#include "ks_core/library_db/local_db.h"
#include "ks_core/library_db/local_reads.h"
#include "ks_core/models/metadata_edit.h"
#include "ks_core/models/tag_changes.h"
#include "ks_core/music_backend.h"
#include "ks_core/scanner/local_scanner.h"
#include "ks_core/scanner/scan_cancel.h"
#include "ks_core/tags/file_replacer.h"
#include "platform/file_trash.h"
#include "platform/folder_watch.h"

#include <QCoroFuture>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace app {

// What a local source may be given besides its files; the real ones when left empty.
struct LocalBackendOptions {
    ks::Clock* clock = nullptr;                 // the 3 s, 10 s and 60 s timers of watching
    platform::FolderWatcher* watcher = nullptr; // recursive folder watches
    ks::ScanEnvironment scanEnvironment;        // what scans list folders with
    std::optional<ks::FileReplacer> replacer;   // how a tag write puts the rewritten file in place
    platform::FileTrash* trash = nullptr;       // where deleted files go
};

// The user's own music folders (on this computer or on mounted shares) as a source, over
// library.db and the art folder. Ids are a kind letter and a row number: "l" folder, "t" track,
// "b" album, "r" artist, "p" playlist; a playlist item is its bare row number.
//
// It follows the disk: a scan queue drained one folder at a time, a recursive watch of every
// folder whose changes become partial scans 3 s after the first of them, retries of folders that
// cannot be watched or reached every 60 s, and a whole rescan 10 s after a watch that may have
// missed changes is back. Whole-library reads run in a reader worker with its own read-only
// connection and transaction; reads of one item or a short list and all writes run on the main
// connection. Index rebuilds and the removal of big folders run one after another on the rebuild
// chain, which every write waits behind.
//
// Everything runs on the UI thread. `changed` fires whenever the folders, the scan progress, the
// errors or the counters change, and never after dispose.
//
// The source and its database must outlive the operations started on it: callers wait for the
// drain (rescanAll, resume) and removals before they let it go.
class LocalBackend : public ks::MusicBackend, public DeletesFiles {
    Q_OBJECT

public:
    using Options = LocalBackendOptions;
    // A read run in the reader worker: it sees one committed state of the whole database.
    template <typename T>
    using ReadTask = std::function<T(ks::LocalDb& db, const ks::LocalReads& reads)>;
    // The queue of scans in the order they are drained: folder id and the paths of a partial
    // scan, or none for a whole scan.
    using ScanQueue = std::vector<std::pair<QString, std::optional<QStringList>>>;

    static constexpr qint64 seenSettleMs = 3000;
    static constexpr qint64 rewatchAfterMs = 60'000;
    static constexpr qint64 catchUpAfterMs = 10'000;
    static constexpr qint64 inPlaceRemovalLimit = 2000;
    static constexpr qsizetype idsPerStatement = 500;
    static inline const QString inMemory = QStringLiteral(":memory:");

    // The retry rounds of tag changes that wait for their files.
    static constexpr qint64 firstRetryMs = 120'000;
    static constexpr qint64 longestRetryMs = 1'800'000;
    static constexpr qint64 retrySoonMs = 3000;
    // Writes of a file the player let go of.
    static constexpr int letGoTries = 10;
    static constexpr qint64 letGoPauseMs = 200;
    // How long a deleted file is held aside, so that the delete can be undone.
    static constexpr qint64 holdMs = 9000;

    // Has the player let go of the file at `path` while `action` runs, when it holds it as its
    // current or next item, and answers true; otherwise answers false without running `action`.
    using LetGo = std::function<QCoro::Task<bool>(QString path, std::function<QCoro::Task<void>()> action)>;

    // Makes the folders of the database and the art folder, opens (and migrates) the database,
    // drops rows of folders that are gone and loads the folder list. Failures pass to the caller.
    static QCoro::Task<std::unique_ptr<LocalBackend>> open(QString artDir, QString dbPath, Options options = {});

    LocalBackend(ks::LocalDb db, QString dbPath, QString artDir, Options options = {}, QObject* parent = nullptr);
    ~LocalBackend() override;

    // Connects the network share behind a folder path with its stored sign-in; fails with
    // ks::ShareConnectException.
    std::function<QCoro::Task<void>(QString folderPath)> shareSignIn;

    // Starts the background work: queues a whole scan of folders never scanned and a partial one
    // of folders holding tracks read by an older tag reader, watches the others, and completes
    // after the first drain if one started.
    QCoro::Task<void> resume();
    // Closes the source: writes do nothing or fail, the main connection is closed, no listener is
    // called again. Reads in the reader worker still complete on their own connections.
    void dispose();
    bool isClosed() const { return closed_; }

    // The folder list and the state the sources panel shows.
    void reloadLibraries();
    std::optional<QString> pathForLibrary(const QString& folderId) const;
    qint64 trackCountFor(const QString& folderId);
    // Whether a whole scan of the folder has ended once (its first scan is not the one running).
    bool scannedBefore(const QString& folderId);
    bool scanning() const { return scanning_; }
    bool updating() const { return updating_; }
    qint64 scanFiles() const { return scanFiles_; }
    qint64 scanChanged() const { return scanChanged_; }
    std::optional<QString> scanName() const { return scanName_; }
    std::optional<QString> scanId() const { return scanId_; }
    std::optional<QString> lastError() const { return lastError_; }
    const QHash<QString, QString>& errors() const { return errors_; }
    // Moves when a drain changed the set of tracks.
    qint64 generation() const { return generation_; }
    // Moves at the end of every drain and when a folder is dropped.
    qint64 revision() const { return revision_; }
    qint64 lyricsRevision() const { return revision_; }
    // Moves after every index rebuild of all folders.
    qint64 indexGeneration() const { return indexGeneration_; }

    // Folders.
    QCoro::Task<ks::Library> addFolder(QString path);
    QCoro::Task<void> renameFolder(QString folderId, QString name);
    // Completes when the folder's rows are gone; a folder of more than 2000 tracks leaves the
    // list at once and is removed in the background.
    QCoro::Task<void> removeFolder(QString folderId);
    QCoro::Task<void> rescanAll();
    QCoro::Task<void> rescanFolder(QString folderId);
    // The last part of the path, or the whole path for a root.
    static QString folderName(const QString& path);
    // The paths, in order, without those that lie inside another of them.
    static QStringList outermost(const QStringList& paths);

    // What is queued and watched now (for the sources panel and tests).
    const ScanQueue& queued() const { return queue_; }
    bool isDraining() const { return draining_ != nullptr; }
    bool isWatched(const QString& folderId) const { return watches_.count(folderId) > 0; }
    bool isMissed(const QString& folderId) const { return missed_.contains(folderId); }

    // For the writes: waits behind pending index rebuilds and answers whether the source is still
    // open; queues a rebuild of every folder's index on the rebuild chain; runs a task once no
    // rebuild is pending (unless the source closed meanwhile).
    QCoro::Task<bool> writable();
    QCoro::Task<void> rebuildAll();
    QCoro::Task<void> whenQuiet(std::function<QCoro::Task<void>()> task);

    // The main connection.
    ks::LocalDb& db() { return db_; }

    // Tag writes. Every write into a file goes through one queue, one file at a time in the order
    // asked for. A file another program holds is asked back from the player (playerLetGo) or its
    // changes wait in waiting_tags for retry rounds 120 s, 240 s ... up to 30 min apart.
    LetGo playerLetGo;
    QCoro::Task<void> retryWaitingTags();
    qint64 waitingCount() const { return waitingCount_; }
    // The pause before the next retry round, and whether one is due.
    qint64 retryDelayMs() const { return retryDelayMs_; }
    bool retryPending() const { return retryTimer_ != nullptr; }
    // The changes of a track that wait for its file, or none.
    std::optional<ks::TagChanges> waitingFor(qint64 trackId);

    // Identity and capabilities.
    QString sourceId() const override { return QStringLiteral("local"); }
    QString displayName() const override { return QStringLiteral("Local folders"); }
    QList<ks::Library> libraries() const override { return libraries_; }
    bool isLocalConnection() const override { return true; }
    QList<ks::StreamCodec> transcodeCodecs() const override { return {}; }
    bool listsComposers() const override { return true; }
    bool writesTags() const override { return true; }
    ks::MetadataFieldSet editableFields(ks::ItemKind kind) const override;
    bool canMergeAlbums() const override { return true; }
    bool canFixMatch() const override { return false; }
    bool canSetBackground() const override { return true; }
    bool canRemoveBackground() const override { return true; }
    bool supportsPlaylistCovers() const override { return true; }
    bool canSetArtwork(ks::ItemKind kind) const override { return kind != ks::ItemKind::track; }
    bool canRemoveArtwork(ks::ItemKind kind) const override { return kind != ks::ItemKind::track; }

    // Deleting files: each file is renamed aside (".ks-deleted") and its row, playlist entries and
    // waiting tag changes are held for 9 s; then it goes to the trash, unless restored before.
    // The held list beside the database ("<database>.deleting") finishes a hold that a quit or a
    // crash cut short at the next start.
    bool canDeleteFile(const ks::Track& track) const override;
    QCoro::Task<FilesDeleted> deleteFiles(QStringList ids, qint64 undoMs) override;
    QCoro::Task<std::pair<qint64, std::optional<QString>>> restoreFiles(QStringList ids) override;
    QString deletedFilesGo() const override { return QStringLiteral("to the Trash"); }
    QString heldListPath() const { return dbPath_ + QStringLiteral(".deleting"); }
    qsizetype heldCount() const { return qsizetype(held_.size()); }

    // Reads.
    QCoro::Task<QList<ks::Track>> tracks(ks::LibraryFilter libraryIds) override;
    QCoro::Task<QList<ks::Track>> tracksById(QStringList ids) override;
    QCoro::Task<QList<ks::Track>> tracksForAlbum(QString albumId) override;
    QCoro::Task<QList<ks::Track>> tracksForArtist(QString artistId) override;
    QCoro::Task<QSet<QString>> tracksGone(QStringList ids) override;
    QCoro::Task<qint64> trackTotal(ks::LibraryFilter libraryIds = std::nullopt) override;
    QCoro::Task<QList<ks::Album>> albums(ks::LibraryFilter libraryIds) override;
    QCoro::Task<std::optional<ks::Album>> album(QString albumId) override;
    QCoro::Task<QList<ks::Album>> albumsForArtist(QString artistId) override;
    QCoro::Task<QList<ks::Album>> albumsForGenre(QString genre, ks::LibraryFilter libraryIds) override;
    QCoro::Task<QList<ks::Album>> appearsOn(QString artistId) override;
    QCoro::Task<ks::CreditedAlbums> creditedOn(QString artistId) override;
    QCoro::Task<QList<ks::Artist>> artists(ks::LibraryFilter libraryIds) override;
    QCoro::Task<std::optional<ks::Artist>> artistNamed(QString name, ks::Library library) override;
    QCoro::Task<QList<ks::Artist>> composers(ks::LibraryFilter libraryIds) override;
    QCoro::Task<QList<ks::Genre>> genres(ks::LibraryFilter libraryIds = std::nullopt) override;
    QCoro::Task<ks::SearchResults> search(QString query, int limit, ks::LibraryFilter libraryIds = std::nullopt) override;
    QCoro::Task<QList<ks::Album>> recentlyAdded(int limit = 20, ks::LibraryFilter libraryIds = std::nullopt) override;
    QCoro::Task<QList<ks::Album>> recentlyPlayed(ks::LibraryFilter libraryIds, int limit = 20) override;
    QCoro::Task<QList<ks::Track>> randomTracks(ks::LibraryFilter libraryIds, int count) override;
    QCoro::Task<QList<ks::Track>> radioTracks(ks::RadioSeed seed, ks::LibraryFilter libraryIds, int count) override;
    QCoro::Task<QList<ks::Track>> favoriteTracks(ks::LibraryFilter libraryIds) override;
    QCoro::Task<QList<ks::Album>> favoriteAlbums(ks::LibraryFilter libraryIds) override;
    QCoro::Task<QList<ks::Artist>> favoriteArtists(ks::LibraryFilter libraryIds) override;
    QCoro::Task<std::optional<ks::Lyrics>> lyrics(ks::Track track) override;

    // Playlists; each write runs in one transaction, so a failure leaves the playlist as it was.
    QCoro::Task<QList<ks::Playlist>> playlists() override;
    QCoro::Task<QList<ks::PlaylistItem>> playlistItems(QString playlistId) override;
    QCoro::Task<ks::Playlist> createPlaylist(QString name, QStringList trackIds) override;
    QCoro::Task<void> renamePlaylist(QString playlistId, QString name,
                                     std::optional<QString> summary = std::nullopt) override;
    QCoro::Task<void> deletePlaylist(QString playlistId) override;
    QCoro::Task<void> addToPlaylist(QString playlistId, QStringList trackIds) override;
    QCoro::Task<void> removeFromPlaylist(QString playlistId, QString itemId) override;
    QCoro::Task<void> movePlaylistItem(QString playlistId, QString itemId, std::optional<QString> afterItemId) override;
    QCoro::Task<void> setPlaylistCover(QString playlistId, QByteArray picture) override;

    // Edits.
    QCoro::Task<double> setRating(QString itemId, double rating) override;
    QCoro::Task<void> updateMetadata(ks::MetadataEdit edit) override;
    QCoro::Task<void> updateArtwork(ks::ArtworkEdit edit) override;
    QCoro::Task<void> updateBackground(ks::ArtworkEdit edit) override;
    // A picture file in the artist's own folder (the folder above its album folders) named
    // fanart, backdrop or background; none when there is no such single folder.
    QCoro::Task<std::optional<QString>> findBackground(QString artistId) override;
    std::optional<QUrl> backgroundUri(const QString& path, int widthPx) const override;
    // The file address of a picture key (the path library.db keeps), or none.
    std::optional<QUrl> imageUri(const QString& path, int sizePx) const override;
    QCoro::Task<ks::AlbumMerge> mergeAlbums(QString keptAlbumId, QStringList otherAlbumIds) override;
    QCoro::Task<QList<ks::AlbumMatch>> albumMatches(QString albumId, std::optional<QString> title,
                                                    std::optional<QString> artist) override;
    QCoro::Task<bool> fixAlbumMatch(QString albumId, ks::AlbumMatch match) override;

    QCoro::Task<void> reportPlayback(ks::Track track, ks::PlaybackState state, ks::Duration position) override;

    QUrl streamUri(const ks::Track& track, ks::StreamQuality quality = ks::StreamQuality::original,
                   std::optional<ks::StreamCodec> codec = std::nullopt) const override;

    // Runs a read: in place on the main connection for an in-memory database, else in a reader
    // worker of its own over a read-only connection, inside one transaction.
    template <typename T>
    QCoro::Task<T> read(ReadTask<T> task);

Q_SIGNALS:
    void changed();

private:
    // The row number of an id: the text after its first character.
    static qint64 num(const QString& id);
    ks::LocalReads mainReads() { return ks::LocalReads(db_, libraries_); }
    std::optional<QString> nameOf(const QString& folderId) const;
    void notify();

    // The scan queue and its drain.
    void enqueue(const QString& folderId, std::optional<QStringList> paths);
    void enqueueWhole(const QString& folderId);
    QCoro::Task<void> run();
    QCoro::Task<void> drain();
    void showProgress(const QString& folderId, bool partial);
    void hideProgress();
    void finishDrain(qint64 startCount);
    qint64 countAllTracks();

    // Watching.
    QCoro::Task<void> signInAndWatch(QString folderId);
    QCoro::Task<void> watch(QString folderId);
    void rewatch(const QString& folderId);
    void unwatch(const QString& folderId);
    void watchFailed(platform::WatchFailure failure, const QString& reason);
    void missedChanges(const QString& folderId);
    void startCatchUp(const QString& folderId);
    void onEvent(const QString& folderId, const platform::FolderEvent& event);
    void scanSeen();

    // Removal.
    QCoro::Task<void> removeBig(QString folderId, std::shared_ptr<SharedTask<void>> scan);
    void dropFolder(const QString& folderId);
    void folderDropped(const QString& folderId);

    // The rebuild chain.
    QCoro::Task<void> inRebuilds(std::function<QCoro::Task<void>()> task);
    void scanRebuilding(bool rebuilding);
    QCoro::Task<void> afterRebuild();
    QCoro::Task<void> rebuildNow();

    // Playlists.
    void appendToPlaylist(qint64 playlist, const QStringList& trackIds);

    // The tag-write queue.
    QCoro::Task<bool> writeTags(qint64 trackId, QString path, ks::TagChanges changes);
    QCoro::Task<bool> oneAtATime(std::function<QCoro::Task<bool>()> task);
    QCoro::Task<bool> writeNow(qint64 trackId, QString path, ks::TagChanges changes, bool interrupt = true);
    QCoro::Task<bool> replaceTags(QString path, ks::TagChanges changes, bool interrupt);
    QCoro::Task<void> writeInBackground(QString path, ks::TagChanges changes);
    QCoro::Task<void> retryRound();
    void retryWaiting(std::optional<qint64> afterMs = std::nullopt);
    void waitingChanged();
    void park(qint64 trackId, const ks::TagChanges& changes);
    void tagWriteFailed(qint64 trackId, const QString& message);

    // Deleting files.
    struct HeldFile;
    struct LeftOver {
        QString path;
        QString held;
    };
    QCoro::Task<void> finishHeld(qint64 rowId);
    QCoro::Task<void> trashHeld(QString path, QString held);
    void rowBack(qint64 rowId, const HeldFile& held);
    // Writes the held list: the files held now and `toHold`, which are about to be. Answers
    // whether the list is on the disk.
    bool saveHeldList(const std::vector<LeftOver>& toHold = {});
    QCoro::Task<void> finishHeldFromLastTime();
    void startHold(qint64 rowId);
    void releaseHeld();

    // Pictures.
    QString cacheArt(const QByteArray& bytes);
    void dropUnusedArt(const QStringList& paths);
    std::optional<QString> lookForBackground(qint64 artistId);
    QCoro::Task<void> setArtwork(ks::ArtworkEdit edit, std::optional<QString> newPath, QStringList& oldPaths);
    static QString meeting(const QString& a, const QString& b);

    // Metadata edits.
    QCoro::Task<void> editTracks(ks::MetadataEdit edit);
    QCoro::Task<void> editAlbums(ks::MetadataEdit edit);
    QCoro::Task<void> editArtists(ks::MetadataEdit edit);
    std::optional<QString> lineFor(const QStringList& names, const std::optional<QString>& line,
                                   const std::optional<QString>& list, const QString& path, bool album);
    static std::optional<QString> fileLine(const std::optional<QString>& line, const std::optional<QString>& list,
                                           const QString& path, bool album);
    void setCredits(qint64 trackId, ks::CreditRole role, const QStringList& names);
    void mirrorBookTags(qint64 trackId, const ks::MetadataValues& fields);
    void mirrorMoreTags(qint64 trackId, const ks::MetadataValues& fields);

    ks::LocalDb db_;
    QString dbPath_;
    // The searches of a database on disk, until dispose.
    std::unique_ptr<LocalSearchReader> searcher_;
    QString artDir_;
    ks::Clock& clock_;
    platform::FolderWatcher& watcher_;
    ks::ScanEnvironment scanEnvironment_;

    QList<ks::Library> libraries_;
    QHash<QString, QString> paths_;
    bool scanning_ = false;
    qint64 scanFiles_ = 0;
    qint64 scanChanged_ = 0;
    std::optional<QString> lastError_;
    bool updating_ = false;
    std::optional<QString> scanName_;
    std::optional<QString> scanId_;
    QHash<QString, QString> errors_;
    qint64 generation_ = 0;
    qint64 revision_ = 0;
    QSet<QString> removing_;
    std::shared_ptr<ks::ScanCancel> cancel_;
    ScanQueue queue_;
    std::optional<QString> scanningId_;
    bool scanningWhole_ = false;
    std::shared_ptr<SharedTask<void>> draining_;
    std::shared_ptr<SharedTask<void>> scanRun_;
    bool resumed_ = false;
    std::map<QString, std::unique_ptr<platform::FolderWatch>> watches_;
    std::map<QString, std::unique_ptr<ks::ClockTimer>> watchTimers_;
    QSet<QString> missed_;
    // Folders whose scan at start is for their index: its rebuild changes what the library shows
    // even when no file changed.
    QSet<QString> reindexing_;
    bool reindexed_ = false;
    std::vector<std::pair<QString, QStringList>> seen_;
    std::unique_ptr<ks::ClockTimer> seenTimer_;
    QSet<QString> checking_;
    std::shared_ptr<Latch> scanRebuild_;
    std::shared_ptr<SharedTask<void>> rebuilds_;
    int rebuildsPending_ = 0;
    bool closed_ = false;
    // Set to false when the source goes, for a resume whose read ends after it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    qint64 indexGeneration_ = 0;
    ks::FileReplacer replacer_;
    std::shared_ptr<SharedTask<void>> writes_;
    qint64 waitingCount_ = 0;
    std::optional<QString> loadedId_;
    std::optional<QString> countedId_;
    // Backgrounds found in artist folders, by artist id, for one revision.
    QHash<QString, std::optional<QString>> backgrounds_;
    qint64 backgroundsRevision_ = -1;
    platform::FileTrash& trash_;
    std::map<qint64, std::shared_ptr<HeldFile>> held_;
    // Entries of the held list of an earlier run that could not be finished yet.
    std::vector<LeftOver> leftOver_;
    std::unique_ptr<ks::ClockTimer> retryTimer_;
    qint64 retryDelayMs_ = firstRetryMs;
    // Folders whose error entry tells of a tag write that keeps failing, by track.
    QHash<qint64, QString> tagWriteErrors_;
    // Gone with the source: a watch that was still being set up then stops where it waited.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

template <typename T>
QCoro::Task<T> LocalBackend::read(ReadTask<T> task) {
    if (dbPath_ == inMemory) {
        if (!db_.isOpen()) throw ks::Error(QStringLiteral("The database of your folders is closed."));
        const ks::LocalReads reads = mainReads();
        co_return task(db_, reads);
    }
    QFuture<T> future = ks::runOnNewThread<T>([path = dbPath_, libraries = libraries_, task = std::move(task)]() -> T {
        ks::LocalDb db = ks::LocalDb::openReader(path);
        db.db().exec(QStringLiteral("BEGIN"));
        const ks::LocalReads reads(db, libraries);
        // The transaction only holds the snapshot: it ends the same way whether the task
        // answered or failed, and the connection closes with `db`.
        struct Commit {
            ks::LocalDb& db;
            ~Commit() {
                try {
                    db.db().exec(QStringLiteral("COMMIT"));
                } catch (...) {
                }
            }
        } commit{db};
        return task(db, reads);
    });
    // The answer comes on a later turn, when this source, and the library that asked it, may
    // have gone.
    const std::weak_ptr<int> life = life_;
    T answer = co_await future;
    if (life.expired()) throw ks::GoneError(QStringLiteral("The folder library closed before its read ended."));
    co_return answer;
}

} // namespace app
