#pragma once

#include "ks_core/base/clock.h"
#include "ks_core/tags/audio_metadata.h"
#include "ks_core/scanner/folder_lister.h"
#include "ks_core/library_db/local_db.h"
#include "ks_core/scanner/scan_cancel.h"
#include "ks_core/scanner/scan_progress.h"
#include "ks_core/library_db/track_row_values.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace ks {

class PathSet;

// What a delete of the local folders source names a file while it can be undone: the scan counts
// such a file as the music it was.
inline const QString heldFileSuffix = QStringLiteral(".ks-deleted");

// What a scan is given when it starts.
struct ScanArgs {
    QString databasePath;
    qint64 libraryId = 0;
    QString folder;    // the root of the scan
    QString artFolder; // the library's art folder, made when missing; embedded covers stay in their files
    std::shared_ptr<const std::atomic<qint32>> cancel; // the ScanCancel cell, or none
    std::optional<QStringList> changedPaths;      // a partial scan's files and folders; none for a full scan
    // Set by scanLibrary when its owner stops listening: the worker then ends like a cancelled scan.
    std::shared_ptr<const std::atomic<bool>> abandoned;

    bool cancelled() const {
        return (cancel && cancel->load(std::memory_order_relaxed) != 0) ||
               (abandoned && abandoned->load(std::memory_order_relaxed));
    }
};

// The worker side of one folder scan: brings the tracks rows of one folder library in line with
// the audio files under its folder, on its own database connection. It reports through `send`;
// the last report has `done` set. Database and file-system errors propagate out of run().
//
// Files are considered one by one in walk order; the tag reads they need run ahead on a few
// threads of the scanner's own, and their rows are written in that same order (each batch
// committed on a writer thread while the walk goes on), so the outcome is that of reading each
// file in turn.
class LocalScanner {
public:
    using Send = std::function<void(const ScanProgress&)>;

    static constexpr int pendingWritesLimit = 100;
    static constexpr qint64 flushAfterMs = 2000;
    static constexpr qint64 progressEveryMs = 250;
    // The read-ahead holds at most this many bytes of tags (counted by file size until a folder's
    // first read tells how much its files' pictures take); one read is always allowed.
    static constexpr qint64 readAheadBytesLimit = 32LL << 20;
    // A read that may hold more than this many bytes runs on a reader of its own: each thread's
    // allocator keeps what its largest reads took, so few threads take the large ones.
    static constexpr qint64 largeReadBytes = 4LL << 20;

    LocalScanner(LocalDb& db, ScanArgs args, Send send, const FolderLister& lister = FolderLister::system(),
                 Clock& clock = Clock::system());
    ~LocalScanner();

    void run();

    // How many write transactions the scan has committed (batches and the deletion).
    int flushCount() const { return flushes_; }
    // How many tag reads were asked for the files' pictures, a folder's second try included.
    int picturedReadCount() const { return picturedReads_; }

    // The 14 audio file extensions, with their dot, in lower case.
    static const QSet<QString>& audioExtensions();

private:
    struct Rename {
        qint64 id;
        QString path;
    };
    using WriteAction = std::variant<TrackRowValues, Rename>;

    // What reading one file gives: its row (all but the artwork), its pictures if asked for, and
    // how many bytes of pictures its tags hold either way.
    struct ReadFile {
        TrackRowValues row;
        std::vector<MetadataPicture> pictures;
        qint64 pictureBytes = 0;
    };

    // A considered file whose writes wait for its tag read (or that was only renamed).
    struct FileWork {
        std::optional<Rename> rename;
        std::optional<std::future<ReadFile>> read;
        bool withPictures = false;
        qint64 bytes = 0; // what the read may hold, as counted against the read-ahead's bytes
    };

    struct Listing {
        QList<FolderLister::Entry> entries; // sorted by path
        QHash<QString, QString> byName;     // by the name as the platform compares names
        // By the lower-cased name; made on first use, which a walk of unchanged files never needs.
        const QHash<QString, QString>& byLowerName() const;

    private:
        mutable std::optional<QHash<QString, QString>> byLowerName_;
    };

    void visitChanged();
    // Walks the folder, which lies on the file system `device` (none when unknown).
    void walk(const QString& folder, std::optional<quint64> device);
    // Counts the audio files below a folder whose name cannot be read as skipped.
    void countSkippedBelow(const QByteArray& folder);
    void noteUnreadable(const QString& folder);
    // Whether a folder that was a mount point is one no more while rows below it have no file
    // there: its file system went, and the rows wait for it as for an unreadable folder.
    bool mountIsLost(const QString& folder);
    // Whether the path lies in (or is) a recorded mount point whose mount is lost; that folder is
    // then noted as unreadable.
    bool underLostMount(const QString& path);
    QStringList mountsToKeep(const PathSet& unreadable) const;
    void consider(const QString& file);
    void readAhead(FileWork& work, const QString& file, qint64 modifiedMs, qint64 size);
    static ReadFile readFile(const QString& file, qint64 modifiedMs, qint64 size, qint64 libraryId, bool withPictures);
    // Turns the oldest considered files' reads into writes until at most `waiting` remain.
    void completeWork(std::size_t waiting);
    void completeOldest();
    // Looks for the folder's own image file once, and caches what it finds.
    void lookForArtFile(const QString& folder);
    bool hasArt(const QString& folder) const;
    // The folder's artwork: its image file, else the key of the cover the read file's tags hold.
    std::optional<QString> artFor(const QString& folder, const TrackRowValues& row,
                                  const std::vector<MetadataPicture>& pictures);
    // Gives every row of a folder that names an embedded cover the cover this scan found for the
    // folder, and a folder whose cover was in a file that went or was renamed the cover of its
    // first file that holds one (or none).
    void repointFolderCovers();
    void flushIfDue();
    void flush();
    // Waits for the batch being committed, if any; rethrows its failure.
    void finishWrites();
    void write(const std::function<void()>& action);
    // Deletes the rows whose files are gone, noting their paths in lostPaths_; answers false,
    // deleting none, when rows would go while nothing under the folder can be music.
    bool deleteWhatIsGone(const PathSet& stillGone, const PathSet& unreadable);
    bool indexLacksTracks();
    // Whether the folder's listing cannot be the library: it lists nothing, or the file system that
    // was mounted there is gone, while the library has rows.
    bool rootLooksUnmounted(const Listing& root);
    // The device of the path (or of its nearest folder that exists) and the highest folder above
    // it on that device; none when nothing up to the root answers.
    std::optional<LocalDb::LibraryMount> mountOf(const QString& path) const;
    bool everyRowsFileIsHere() const;
    // Whether an audio file lies somewhere under the folder; stops at the first.
    bool holdsAudio(const QString& folder) const;
    void report(bool done = false, std::optional<QString> error = {}, bool rebuilding = false);
    std::optional<QString> finalComplaint() const;

    const Listing* listingOf(const QString& folder);
    bool gone(const QString& path);
    // Whether the path exists under exactly these letters, by the listings of its folders.
    bool listedExactly(const QString& path);
    bool strictlyInside(const QString& path) const;
    std::optional<QString> insideFolder(const QString& path) const;
    QString realPathOf(const QString& path);
    bool stopped() const { return args_.cancelled(); }
    bool full() const { return !args_.changedPaths; }

    LocalDb& db_;
    ScanArgs args_;
    Send send_;
    const FolderLister& lister_;
    Clock& clock_;

    QString folder_; // the scan's root, cleaned
    QHash<QString, std::optional<QString>> artCache_;
    qint64 seen_ = 0;
    qint64 changed_ = 0;
    qint64 stopwatchStart_ = 0;
    QStringList unreadable_;
    QHash<QString, std::optional<Listing>> listings_;

    QHash<QString, LocalDb::TrackStamp> stamps_;
    // The stored paths by their lower-cased form, made on the first file without a stamp.
    const QHash<QString, QString>& storedByLowerPath();
    std::optional<QHash<QString, QString>> storedByLowerPath_;
    QSet<QString> considered_;
    std::vector<WriteAction> pending_;
    qint64 lastFlush_ = 0;
    QThreadPool readers_;
    QThreadPool largeReaders_;
    std::size_t readAheadLimit_ = 0;
    std::deque<FileWork> work_;
    qint64 workBytes_ = 0;
    // Folders with a read in flight that was asked for pictures: the others of the folder are
    // not, unless that read turns out to have none.
    QHash<QString, int> picturesInFlight_;
    QHash<QString, qint64> folderPictureBytes_; // the most a read of the folder found
    qint64 unreadableNames_ = 0;
    bool indexWasBehind_ = false;
    bool markedBehind_ = false;
    std::optional<bool> ownDevice_; // whether the root is a mount point, once asked
    std::optional<LocalDb::LibraryMount> mount_; // the file system the root lies on now
    std::optional<quint64> rootDevice_;
    QSet<QString> storedMounts_; // the mount points below the root that earlier scans recorded
    QStringList mountsSeen_;     // those this scan found mounted
    QHash<QString, bool> lostMounts_; // recorded mount points looked at, and whether their mount is lost
    std::unique_ptr<PathSet> rewalked_;
    QStringList gone_;
    int flushes_ = 0;
    int picturedReads_ = 0;
    // The embedded covers this scan found, by folder.
    QHash<QString, QString> foundCovers_;
    bool hadRows_ = false; // whether the library had rows when the scan began
    // The paths whose rows were deleted, renamed or read again: a folder cover in one of them may
    // be lost.
    QStringList lostPaths_;
    // Batches are committed on a thread of their own, one at a time and in order, while the walk
    // goes on; the scanner touches the connection only once the last batch is done. Last of the
    // members, so that it waits for a batch still running before anything that batch uses goes.
    std::future<void> writing_;
    QThreadPool writer_;
};

// The codec name stored for a file: for MP4 files ("m4a", "m4b", "mp4") the one the tag reader
// reports ("alac" or "aac"), else "aac"; "oga" gives "ogg", "aif" gives "aiff", and any other
// extension stands for itself.
QString codecFor(const QString& path, const std::optional<AudioMetadata>& metadata);

// How a scan reaches the file system and the time; the real ones unless a test says otherwise.
// The worker shares both, so that they outlive it whatever the caller does meanwhile.
struct ScanEnvironment {
    std::shared_ptr<const FolderLister> lister;
    std::shared_ptr<Clock> clock;
};

// Runs one scan of a folder library on a worker thread of its own with its own connection to
// the database, and completes when the scan has ended and its worker with it. Every message of
// the worker reaches `onProgress` on the calling thread, the last one with `done` set; a failure
// of the worker arrives as such a message with the failure's text. `changedPaths` makes the scan
// partial. A scan of a library that another scan in this process is running waits for that one
// to end; a failure of `onProgress` stops the worker and reaches the caller once it has ended.
QCoro::Task<void> scanLibrary(QString artFolder, ScanCancel* cancel, QString databasePath, qint64 libraryId,
                              std::function<void(const ScanProgress&)> onProgress,
                              std::optional<QStringList> changedPaths, QString folder,
                              ScanEnvironment environment = {});

} // namespace ks
