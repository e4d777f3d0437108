#pragma once

#include "ks_core/base/clock.h"
#include "ks_core/db/sqlite_database.h"
#include "ks_core/library_db/track_row_values.h"
#include "ks_core/models/credit.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace ks {

// The database of the local folder libraries (library.db): one open connection, owned by the
// worker that opened it. Every open through `open` brings a file of any older layout to the
// current one; readers and writers of background workers open without migrating.
class LocalDb {
public:
    // The tag-mapping version written with every upserted row; rows below it are read again.
    static constexpr int readerVersion = 17;
    // The version of the rules that derive a library's artists and albums from its tracks, kept
    // with the library by every rebuild; a library indexed by older rules is rebuilt by its next
    // scan. 1: an album's genres are all the genres of its tracks.
    static constexpr int indexVersion = 1;
    static constexpr int busyTimeoutMs = 5000;

    struct TrackStamp {
        qint64 id = 0;
        qint64 mtime = 0;
        qint64 reader = 0;
        qint64 size = 0;
    };

    // A row of a folder as the folder's cover is decided from it.
    struct FolderTrack {
        QString path;
        qint64 mtime = 0;
        qint64 size = 0;
        std::optional<QString> artPath;
    };

    struct LibraryRow {
        qint64 id = 0;
        QString name;
        QString path;
    };

    // Opens (or creates) the file with WAL, foreign keys and the busy time-out, then migrates.
    static LocalDb open(const QString& path, Clock& clock = Clock::system());
    // A query-only connection for a read worker; no migration.
    static LocalDb openReader(const QString& path);
    // A connection for a writing worker (staged rebuild, library removal); no migration.
    static LocalDb openWriter(const QString& path, Clock& clock = Clock::system());

    LocalDb(LocalDb&&) noexcept = default;
    LocalDb& operator=(LocalDb&&) noexcept = default;
    LocalDb(const LocalDb&) = delete;
    LocalDb& operator=(const LocalDb&) = delete;
    ~LocalDb() = default;

    void close();
    bool isOpen() const { return db_.isOpen(); }
    SqliteDb& db() { return db_; }

    // Encodings shared by every writer and reader of the database.
    static std::optional<QString> joinArtists(const QStringList& names);
    static std::optional<QString> joinMoods(const QStringList& moods);
    static QStringList splitArtists(const std::optional<QString>& value);
    // A list of genres as tracks and albums store it: "; " between the names, the empty text for
    // none; read back, blank names are dropped.
    static QString joinGenres(const QStringList& genres);
    static QStringList splitGenres(const std::optional<QString>& text);
    static QString sortKey(const QString& text);

    // The generation counter: grows with every change of the index's inputs and every rebuild.
    qint64 generation();

    // Index rebuild of one library: in place in one transaction, or staged in private tables and
    // swapped in only when no input changed meanwhile (three tries, then in place). A staged
    // rebuild of a library whose index was derived at the present generation by the present
    // rules would write nothing but the generation: it writes just that, without deriving.
    void rebuildIndex(qint64 libraryId);
    void rebuildIndexStaged(qint64 libraryId);

    // Called between deriving the staged index and swapping it in, once per attempt. Lets a test
    // commit a change from another connection at exactly that moment.
    void setBeforeSwap(std::function<void()> hook) { beforeSwap_ = std::move(hook); }
    // Called once, by the next open that finds a tracks table to give AUTOINCREMENT ids, between
    // that first look and the conversion's transaction. Lets a test convert the file from another
    // connection at exactly that moment.
    static void setBeforeIdConversion(std::function<void()> hook);

    // Writes of tracks, credits and libraries. None opens a transaction except removeLibrary.
    void upsertTrack(const TrackRowValues& values);
    QHash<QString, TrackStamp> trackStamps(qint64 libraryId);
    void deleteTracks(const QList<qint64>& ids);
    void renameTrack(qint64 id, const QString& path);
    // The library's rows of the files directly in the folder, by path.
    QList<FolderTrack> tracksInFolder(qint64 libraryId, const QString& folder);
    // Gives the rows of the files directly in the folder whose artwork path begins with `prefix`
    // the artwork path `with` (none clears it).
    void replaceFolderArt(qint64 libraryId, const QString& folder, const QString& prefix,
                          const std::optional<QString>& with);
    void markScanned(qint64 libraryId);
    // Whether the library's index lags behind its tracks: a scan sets it with its first write and
    // clears it once its rebuild is done, so that a scan that ends before that (cancelled, failed
    // or killed) leaves it for the next one. An index derived by older rules (indexVersion) lags
    // behind too, until a rebuild.
    void setIndexBehind(qint64 libraryId, bool behind);
    bool indexBehind(qint64 libraryId);
    // Whether the library's folder was a file system of its own (mounted there) when a scan last
    // found it.
    void setOnOwnDevice(qint64 libraryId, bool own);
    bool onOwnDevice(qint64 libraryId);
    // The file system the library's rows came from, as the last scan that could read the folder
    // found it: its device and the folder it is mounted at. None before such a scan.
    struct LibraryMount {
        quint64 device = 0;
        QString mountPoint;
        bool operator==(const LibraryMount&) const = default;
    };
    void setMountOf(qint64 libraryId, const LibraryMount& mount);
    std::optional<LibraryMount> mountOf(qint64 libraryId);
    // The folders below the library's folder that were mount points (a file system of their own)
    // when scans found them, replaced as a whole.
    void setMountsBelow(qint64 libraryId, const QStringList& folders);
    QStringList mountsBelow(qint64 libraryId);
    void replaceCredits(qint64 trackId, const QList<Credit>& credits);
    // Adds the credits of a track that has none stored.
    void addCredits(qint64 trackId, const QList<Credit>& credits);
    QList<LibraryRow> libraries();
    // The id of the library of the folder, added unless it exists. A folder inside or around
    // another library is refused with an Error.
    qint64 addLibrary(const QString& name, const QString& path);
    void renameLibrary(qint64 id, const QString& name);
    void removeLibrary(qint64 id);
    void pruneOrphans();

private:
    // The six tables one derivation reads and writes: the real ones or the staged copies.
    struct Tables {
        QString tracks;
        QString artists;
        QString albums;
        QString trackArtists;
        QString albumArtists;
        QString credits;

        // The SQL text with {tracks}, {artists}, {albums}, {track_artists}, {album_artists} and
        // {credits} replaced by this set's names.
        QString fill(QString sql) const;
    };
    static const Tables& realTables();
    static const Tables& stagedTables();

    LocalDb(SqliteDb db, Clock& clock) : db_(std::move(db)), clock_(&clock) {}

    void migrate();
    bool addColumnIfMissing(const QString& table, const QString& column, const QString& type);
    void ensureTrigger(const QString& name, const QString& event);
    void keepTrackIdsUnique();
    void rebuildIndexOfOlderKeys();

    void rebuild(qint64 libraryId, const Tables& tables);
    void setAlbumArtists(qint64 libraryId, const Tables& tables);
    void setNarrators(qint64 libraryId, const Tables& tables);
    // Every album's genres: all the genres its tracks name.
    void setAlbumGenres(qint64 libraryId, const Tables& tables);
    // Gives `column` of every album of the library its text in `texts` (NULL for an album without
    // one), writing only the albums whose text changes.
    void setAlbumTexts(qint64 libraryId, const Tables& tables, const QString& column, const QHash<qint64, QString>& texts);
    // When nothing the index of the library is derived from changed since its last rebuild (and
    // the scan did not leave it behind), counts a rebuild as done and answers true.
    bool rebuildOfUnchangedInputs(qint64 libraryId);
    void stage(qint64 libraryId);
    void listChanges(qint64 libraryId);
    bool swap(qint64 libraryId, qint64 generation);
    void unstage();
    void runForLibrary(const QString& sql, qint64 libraryId);

    SqliteDb db_;
    Clock* clock_;
    std::function<void()> beforeSwap_;
};

} // namespace ks
