#include "ks_core/scanner/local_scanner.h"
#include "ks_core/scanner/audio_extensions.h"

#include "ks_core/db/sqlite_transaction.h"
#include "ks_core/base/error.h"
#include "ks_core/tags/file_replacer.h"
#include "ks_core/tags/tag_mapping.h"
#include "ks_core/tags/tag_reader.h"
#include "ks_core/scanner/cover_art.h"
#include "ks_core/scanner/embedded_cover.h"
#include "ks_core/scanner/library_scan_gate.h"
#include "ks_core/scanner/path_set.h"
#include "ks_core/scanner/scan_port.h"
#include "ks_core/scanner/scan_worker.h"
#include "ks_core/base/log.h"

#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace ks {
namespace {

QString extensionOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < slash) return {};
    return path.mid(dot).toLower();
}

QString nameOf(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// The canonical form of a path that may not exist: the deepest part that exists with its links
// and ".." resolved by the file system, then the rest cleaned as text.
QString canonicalOf(const QString& path) {
    const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
    QStringList rest;
    QString at = absolute;
    while (true) {
        const QString canonical = QFileInfo(at).canonicalFilePath();
        if (!canonical.isEmpty()) {
            std::reverse(rest.begin(), rest.end());
            return QDir::cleanPath(rest.isEmpty() ? canonical : canonical + QLatin1Char('/') + rest.join(QLatin1Char('/')));
        }
        const QString parent = PathSet::parentOf(at);
        if (parent == at) return QDir::cleanPath(absolute);
        rest.append(nameOf(at));
        at = parent;
    }
}

bool isStrictlyUnder(const QString& path, const QString& folder) {
    const QString key = PathSet::keyOf(path);
    QString prefix = PathSet::keyOf(folder);
    if (!prefix.endsWith(QLatin1Char('/'))) prefix += QLatin1Char('/');
    return key.size() > prefix.size() && key.startsWith(prefix);
}

} // namespace

const QSet<QString>& LocalScanner::audioExtensions() {
    static const QSet<QString> extensions = [] {
        QSet<QString> all(openableAudioExtensions().cbegin(), openableAudioExtensions().cend());
        all.insert(QStringLiteral(".m4b"));
        return all;
    }();
    return extensions;
}

QString codecFor(const QString& path, const std::optional<AudioMetadata>& metadata) {
    const QString extension = extensionOf(path).mid(1);
    if (extension == u"m4a" || extension == u"m4b" || extension == u"mp4") {
        if (metadata && metadata->mp4Codec) return *metadata->mp4Codec;
        return QStringLiteral("aac");
    }
    if (extension == u"oga") return QStringLiteral("ogg");
    if (extension == u"aif") return QStringLiteral("aiff");
    return extension;
}

LocalScanner::LocalScanner(LocalDb& db, ScanArgs args, Send send, const FolderLister& lister, Clock& clock)
    : db_(db), args_(std::move(args)), send_(std::move(send)), lister_(lister), clock_(clock),
      folder_(QDir::cleanPath(args_.folder)), stopwatchStart_(clock.monotonicMs()),
      rewalked_(std::make_unique<PathSet>()) {
    readers_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    readAheadLimit_ = std::size_t(4 * readers_.maxThreadCount());
    largeReaders_.setMaxThreadCount(1);
    writer_.setMaxThreadCount(1);
}

// The reader threads end with the pool, after every read still running.
LocalScanner::~LocalScanner() = default;

void LocalScanner::run() {
    if (!listingOf(folder_)) {
        send_({0, 0, true, false, QStringLiteral("Can't reach ") + args_.folder});
        return;
    }
    // Every row the scan writes can be read from its file again, so its commits need not wait
    // for the disk; with the write-ahead log a crash still leaves a sound database.
    db_.db().exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // The statement journals of the batches and the staged tables of the rebuild are scratch
    // space of this connection alone: kept in memory, they cost no file writes.
    db_.db().exec(QStringLiteral("PRAGMA temp_store=MEMORY"));
    stamps_ = db_.trackStamps(args_.libraryId);
    hadRows_ = !stamps_.isEmpty();
    const QStringList storedMounts = db_.mountsBelow(args_.libraryId);
    storedMounts_ = QSet<QString>(storedMounts.begin(), storedMounts.end());
    indexWasBehind_ = db_.indexBehind(args_.libraryId);
    QDir().mkpath(args_.artFolder);
    lastFlush_ = clock_.monotonicMs();

    // A folder that cannot be the library is not walked, and nothing is deleted for it.
    if (rootLooksUnmounted(*listingOf(folder_))) unreadable_.append(folder_);
    else if (full()) walk(folder_, rootDevice_);
    else visitChanged();
    // What was considered before a cancel is finished as if each file had been read in turn.
    completeWork(0);

    if (stopped()) {
        finishWrites(); // a batch already flushed stays
        report(true); // what was not flushed yet is dropped; nothing is deleted, rebuilt or marked
        return;
    }
    flush();
    finishWrites();

    listings_.remove(folder_);
    const bool reachable = listingOf(folder_) != nullptr;
    const PathSet unreadable(unreadable_);
    bool rootUnreadable = unreadable.covers(folder_);

    QStringList stillGone;
    for (const auto& path : std::as_const(gone_)) {
        if (!lister_.status(path)) stillGone.append(path);
    }
    qint64 deleted = 0;
    if (reachable && !rootUnreadable) {
        const qint64 before = stamps_.size();
        if (!deleteWhatIsGone(PathSet(stillGone), unreadable)) {
            // Nothing that can be music is left under the folder: it is not the library now.
            unreadable_.append(folder_);
            rootUnreadable = true;
        }
        deleted = before - stamps_.size();
    }
    repointFolderCovers();

    // A scan cancelled (or failed) after a flush leaves rows the index does not know yet; the
    // next scan of any kind rebuilds for them.
    if (full() || changed_ > 0 || deleted > 0 || indexWasBehind_ || indexLacksTracks()) {
        report(false, std::nullopt, true);
        db_.rebuildIndexStaged(args_.libraryId);
        if (indexWasBehind_ || markedBehind_) db_.setIndexBehind(args_.libraryId, false);
    }
    if (reachable && !rootUnreadable && ownDevice_ && *ownDevice_ != db_.onOwnDevice(args_.libraryId))
        db_.setOnOwnDevice(args_.libraryId, *ownDevice_);
    if (reachable && !rootUnreadable && mount_ && db_.mountOf(args_.libraryId) != mount_)
        db_.setMountOf(args_.libraryId, *mount_);
    if (reachable && !rootUnreadable) {
        const QStringList mounts = mountsToKeep(unreadable);
        if (QSet<QString>(mounts.begin(), mounts.end()) != storedMounts_) db_.setMountsBelow(args_.libraryId, mounts);
    }
    if (full() && reachable && !rootUnreadable) db_.markScanned(args_.libraryId);

    if (reachable) report(true, finalComplaint());
    else report(true, QStringLiteral("Can't reach ") + args_.folder);
}

std::optional<QString> LocalScanner::finalComplaint() const {
    QStringList complaints;
    if (unreadable_.size() == 1) complaints.append(QStringLiteral("Couldn't read ") + unreadable_.first());
    else if (unreadable_.size() > 1) complaints.append(QStringLiteral("Couldn't read %1 folders").arg(unreadable_.size()));
    if (unreadableNames_ == 1) complaints.append(QStringLiteral("1 file with a name that cannot be read was skipped"));
    else if (unreadableNames_ > 1)
        complaints.append(QStringLiteral("%1 files with names that cannot be read were skipped").arg(unreadableNames_));
    if (complaints.isEmpty()) return std::nullopt;
    return complaints.join(QStringLiteral("; "));
}

bool LocalScanner::rootLooksUnmounted(const Listing& root) {
    const QString real = canonicalOf(folder_);
    const QString parent = PathSet::parentOf(real);
    const auto rootStatus = lister_.status(real);
    if (rootStatus) rootDevice_ = rootStatus->device;
    if (parent != real) {
        const auto parentStatus = lister_.status(parent);
        if (rootStatus && parentStatus) ownDevice_ = rootStatus->device != parentStatus->device;
    }
    mount_ = mountOf(real);
    if (stamps_.isEmpty()) return false;
    if (root.entries.isEmpty()) return true;

    if (const auto stored = db_.mountOf(args_.libraryId)) {
        // The same file system, or one mounted at the same place (a network file system gets a
        // new device number when it is mounted again).
        if (!mount_ || mount_->device == stored->device || mount_->mountPoint == stored->mountPoint) return false;
        // The file system the rows came from is not mounted now. A folder that holds the file of
        // every row is the library all the same (moved there for good); that keeps every row.
        return !everyRowsFileIsHere();
    }

    // Rows of a scan that recorded no mount: the folder was a mount point of its own, or not.
    if (!ownDevice_ || *ownDevice_ || !db_.onOwnDevice(args_.libraryId)) return false;
    for (auto it = stamps_.cbegin(); it != stamps_.cend(); ++it) {
        if (lister_.status(it.key())) {
            ownDevice_ = false;
            return false;
        }
    }
    return true;
}

std::optional<LocalDb::LibraryMount> LocalScanner::mountOf(const QString& path) const {
    // The nearest folder up from the path that exists, then up while the device stays the same.
    QString at = path;
    std::optional<FolderLister::Status> status = lister_.status(at);
    while (!status) {
        const QString parent = PathSet::parentOf(at);
        if (parent == at) return std::nullopt;
        at = parent;
        status = lister_.status(at);
    }
    const quint64 device = status->device;
    while (true) {
        const QString parent = PathSet::parentOf(at);
        if (parent == at) break;
        const auto parentStatus = lister_.status(parent);
        if (!parentStatus || parentStatus->device != device) break;
        at = parent;
    }
    return LocalDb::LibraryMount{device, at};
}

bool LocalScanner::everyRowsFileIsHere() const {
    for (auto it = stamps_.cbegin(); it != stamps_.cend(); ++it) {
        const auto status = lister_.status(it.key());
        if (!status || status->kind != FolderLister::Kind::File) return false;
    }
    return true;
}

bool LocalScanner::holdsAudio(const QString& folder) const {
    const auto entries = lister_.list(folder);
    if (!entries) return false;
    QStringList folders;
    for (const auto& entry : *entries) {
        if (entry.kind == FolderLister::Kind::Folder) {
            folders.append(entry.path);
        } else if (entry.kind == FolderLister::Kind::File && !entry.name.startsWith(QLatin1String("._"))) {
            // A file set aside by a delete that can still be undone is music that was there.
            QString name = entry.name;
            if (name.endsWith(heldFileSuffix)) name.chop(heldFileSuffix.size());
            if (audioExtensions().contains(extensionOf(name))) return true;
        }
    }
    for (const QString& below : std::as_const(folders)) {
        if (stopped()) return false; // a scan that stops meanwhile deletes nothing
        if (holdsAudio(below)) return true;
    }
    return false;
}

void LocalScanner::visitChanged() {
    QSet<QString> handled;
    for (const auto& changed : std::as_const(*args_.changedPaths)) {
        if (stopped()) return;
        const auto path = insideFolder(changed);
        if (!path) continue;
        if (underLostMount(*path)) continue;
        if (!lister_.status(*path)) {
            if (gone(*path)) gone_.append(*path);
            continue;
        }
        const QString real = realPathOf(*path);
        const QString key = PathSet::keyOf(real);
        if (handled.contains(key)) continue;
        handled.insert(key);
        const auto status = lister_.status(real);
        if (!status) continue;
        if (status->kind == FolderLister::Kind::Folder) {
            rewalked_->add(real);
            walk(real, status->device);
        } else if (status->kind == FolderLister::Kind::File) {
            consider(real);
        }
    }

    const PathSet goneSet(gone_);
    for (auto it = stamps_.cbegin(); it != stamps_.cend(); ++it) {
        if (stopped()) return;
        if (it->reader >= LocalDb::readerVersion) continue;
        const QString& path = it.key();
        if (goneSet.covers(path)) continue;
        if (underLostMount(path)) continue;
        if (!lister_.status(path)) {
            if (gone(path)) gone_.append(path);
        } else {
            consider(path);
        }
    }
}

void LocalScanner::walk(const QString& folder, std::optional<quint64> device) {
    const Listing* listing = listingOf(folder);
    if (!listing) {
        noteUnreadable(folder);
        return;
    }
    const QList<FolderLister::Entry> entries = listing->entries; // a copy: walking below adds listings
    for (const auto& entry : entries) {
        if (stopped()) return;
        if (entry.nameUnreadable) {
            if (entry.kind == FolderLister::Kind::Folder) countSkippedBelow(entry.nativePath);
            else if (audioExtensions().contains(extensionOf(entry.name))) ++unreadableNames_;
            continue;
        }
        if (entry.kind == FolderLister::Kind::File && removeStaleNewVersion(entry.path)) continue; // left behind by a killed tag write
        if (entry.kind == FolderLister::Kind::File) {
            consider(entry.path);
        } else if (entry.kind == FolderLister::Kind::Folder) {
            const auto status = lister_.status(entry.path);
            const std::optional<quint64> own = status ? std::optional<quint64>(status->device) : device;
            if (own && device && *own != *device) {
                mountsSeen_.append(entry.path);
            } else if (storedMounts_.contains(entry.path) && mountIsLost(entry.path)) {
                noteUnreadable(entry.path);
                continue;
            }
            walk(entry.path, own);
        }
    }
}

void LocalScanner::countSkippedBelow(const QByteArray& folder) {
    const auto entries = lister_.listNative(folder);
    if (!entries) return;
    for (const auto& entry : *entries) {
        if (stopped()) return;
        if (entry.kind == FolderLister::Kind::Folder) countSkippedBelow(entry.nativePath);
        else if (audioExtensions().contains(extensionOf(entry.name))) ++unreadableNames_;
    }
}

void LocalScanner::noteUnreadable(const QString& folder) {
    if (!unreadable_.contains(folder)) unreadable_.append(folder);
}

bool LocalScanner::mountIsLost(const QString& folder) {
    if (const auto known = lostMounts_.constFind(folder); known != lostMounts_.cend()) return *known;
    // No longer a mount point: the folder lies on the file system of the folder above it. It is
    // the library all the same when it holds the file of every row below it (moved there for good).
    bool lost = false;
    const auto status = lister_.status(folder);
    const auto above = lister_.status(PathSet::parentOf(folder));
    if (status && status->kind == FolderLister::Kind::Folder && above && status->device == above->device) {
        for (auto it = stamps_.cbegin(); it != stamps_.cend() && !lost; ++it) {
            if (!isStrictlyUnder(it.key(), folder)) continue;
            const auto file = lister_.status(it.key());
            lost = !file || file->kind != FolderLister::Kind::File;
        }
    }
    lostMounts_.insert(folder, lost);
    return lost;
}

bool LocalScanner::underLostMount(const QString& path) {
    for (const QString& mount : std::as_const(storedMounts_)) {
        if (PathSet::keyOf(path) != PathSet::keyOf(mount) && !isStrictlyUnder(path, mount)) continue;
        if (!mountIsLost(mount)) continue;
        noteUnreadable(mount);
        return true;
    }
    return false;
}

QStringList LocalScanner::mountsToKeep(const PathSet& unreadable) const {
    // The mount points seen now, and those recorded before whose mount is gone; a recorded one
    // this scan did not look at stays too when a partial scan or an unreadable folder hid it.
    QStringList kept = mountsSeen_;
    for (const QString& mount : storedMounts_) {
        const auto decided = lostMounts_.constFind(mount);
        const bool keep = decided != lostMounts_.cend() ? *decided : (!full() || unreadable.covers(mount));
        if (keep && !kept.contains(mount)) kept.append(mount);
    }
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    return kept;
}

void LocalScanner::consider(const QString& file) {
    if (!audioExtensions().contains(extensionOf(file))) return;
    // What macOS writes beside a file on a foreign file system ("._Song.flac"): no audio.
    if (nameOf(file).startsWith(QLatin1String("._"))) return;
    if (considered_.contains(file)) return;
    ++seen_;
    considered_.insert(file);

    const auto status = lister_.status(file);
    if (!status || status->kind != FolderLister::Kind::File) return;

    std::optional<LocalDb::TrackStamp> stamp;
    bool renamed = false;
    if (const auto found = stamps_.constFind(file); found != stamps_.constEnd()) {
        stamp = *found;
    } else if (const auto stored = storedByLowerPath().constFind(file.toLower());
               stored != storedByLowerPath().constEnd() && !considered_.contains(*stored) && !listedExactly(*stored)) {
        // The same file under new letter case (a case-insensitive file system, or a rename that
        // changed only the case): the row keeps its id. A row whose file is still listed under
        // its own letters is left alone, since a case-sensitive file system holds both names as
        // two files. The listings decide, not the file's status: a case-insensitive file system
        // answers for the old letters too.
        considered_.insert(*stored);
        stamp = stamps_.value(*stored);
        renamed = true;
        lostPaths_.append(*stored);
    }

    const bool mustRead = !stamp || stamp->mtime != status->modifiedMs || stamp->size != status->size ||
                          stamp->reader < LocalDb::readerVersion;
    // A file read again may no longer hold the cover its folder's rows name.
    if (stamp && mustRead && !renamed) lostPaths_.append(file);
    if (mustRead || renamed) {
        ++changed_;
        FileWork work;
        if (renamed) work.rename = Rename{stamp->id, file};
        if (mustRead) readAhead(work, file, status->modifiedMs, status->size);
        workBytes_ += work.bytes;
        work_.push_back(std::move(work));
    }

    completeWork(readAheadLimit_);
    flushIfDue();
    const qint64 now = clock_.monotonicMs();
    if (seen_ == 1 || now - stopwatchStart_ >= progressEveryMs) {
        stopwatchStart_ = now;
        report();
    }
}

void LocalScanner::readAhead(FileWork& work, const QString& file, qint64 modifiedMs, qint64 size) {
    const QString folder = PathSet::parentOf(file);
    // Until a read of the folder has told how many bytes its pictures take, a read may take as
    // many as the file has.
    const auto known = folderPictureBytes_.constFind(folder);
    work.bytes = known == folderPictureBytes_.constEnd() ? size : std::min(size, *known + (qint64(1) << 20));
    while (!work_.empty() && workBytes_ + work.bytes > readAheadBytesLimit) completeOldest();

    // Pictures are asked for until the folder has its cover: not when it has an image file, nor
    // while an earlier read of the folder that was asked for them is in flight.
    lookForArtFile(folder);
    work.withPictures = !hasArt(folder) && !picturesInFlight_.contains(folder);
    if (work.withPictures) {
        ++picturesInFlight_[folder];
        ++picturedReads_;
    }
    auto read = std::make_shared<std::packaged_task<ReadFile()>>(
        [file, modifiedMs, size, withPictures = work.withPictures, libraryId = args_.libraryId] {
            return readFile(file, modifiedMs, size, libraryId, withPictures);
        });
    work.read = read->get_future();
    (work.bytes > largeReadBytes ? largeReaders_ : readers_).start([read] { (*read)(); });
}

void LocalScanner::completeWork(std::size_t waiting) {
    while (work_.size() > waiting) completeOldest();
}

void LocalScanner::completeOldest() {
    FileWork work = std::move(work_.front());
    work_.pop_front();
    workBytes_ -= work.bytes;
    if (work.rename) pending_.emplace_back(*work.rename);
    if (work.read) {
        ReadFile read = work.read->get();
        const QString folder = PathSet::parentOf(read.row.path);
        if (work.withPictures) {
            if (--picturesInFlight_[folder] == 0) picturesInFlight_.remove(folder);
        }
        qint64& most = folderPictureBytes_[folder];
        most = std::max(most, read.pictureBytes);
        if (!work.withPictures && read.pictureBytes > 0 && !hasArt(folder)) {
            // The read that was to give the folder its cover found none: as if the files were
            // read in turn, this one's pictures are taken now.
            ++picturedReads_;
            try {
                read.pictures = TagReader::readLeavingPicturesInPlace(read.row.path).pictures;
            } catch (const std::exception& failure) {
                debugLog(QStringLiteral("the pictures of %1 could not be read: %2").arg(read.row.path, messageOf(failure)));
            }
        }
        read.row.artPath = artFor(folder, read.row, read.pictures);
        pending_.emplace_back(std::move(read.row));
    }
    if (pending_.size() >= std::size_t(pendingWritesLimit)) flush();
}

// Runs on a reader thread: touches nothing of the scanner.
LocalScanner::ReadFile LocalScanner::readFile(const QString& file, qint64 modifiedMs, qint64 size, qint64 libraryId,
                                              bool withPictures) {
    const QString folder = PathSet::parentOf(file);
    const QString fallbackAlbum = nameOf(folder);
    const QString fallbackArtist = nameOf(PathSet::parentOf(folder));
    const QString fileName = nameOf(file);
    const QString fallbackTitle = fileName.left(fileName.lastIndexOf(QLatin1Char('.')));

    std::optional<AudioMetadata> metadata;
    try {
        metadata = withPictures ? TagReader::readLeavingPicturesInPlace(file) : TagReader::read(file, false);
    } catch (const std::exception& failure) {
        debugLog(QStringLiteral("the tags of %1 could not be read: %2").arg(file, messageOf(failure)));
    }

    const FileTags tags = fileTagsOf(metadata, fallbackTitle, fallbackAlbum, fallbackArtist);
    ReadFile read;
    TrackRowValues& row = read.row;
    row.libraryId = libraryId;
    row.path = file;
    row.mtime = modifiedMs;
    row.size = size;
    row.title = tags.title.value_or(fallbackTitle);
    row.artist = tags.artist.value_or(fallbackArtist);
    row.albumArtist = tags.albumArtist.value_or(fallbackArtist);
    row.album = tags.album.value_or(fallbackAlbum);
    row.artists = tags.artists;
    row.albumArtists = tags.albumArtists;
    row.trackNumber = tags.trackNumber;
    row.discNumber = tags.discNumber;
    row.year = tags.year;
    row.genres = tags.genres;
    row.durationMs = tags.durationMs;
    row.codec = codecFor(file, metadata);
    row.bitrate = tags.bitrate;
    row.sampleRate = tags.sampleRate;
    row.bitDepth = tags.bitDepth;
    row.gain = tags.gain;
    row.albumGain = tags.albumGain;
    row.peak = tags.peak;
    row.albumPeak = tags.albumPeak;
    row.mediaKind = tags.mediaKind;
    row.podcastFeed = tags.podcastFeed;
    row.episodeId = tags.episodeId;
    row.description = tags.description;
    row.chapters = tags.chapters;
    row.work = tags.work;
    row.movementName = tags.movementName;
    row.movementNumber = tags.movementNumber;
    row.movementCount = tags.movementCount;
    row.grouping = tags.grouping;
    row.series = tags.series;
    row.seriesPart = tags.seriesPart;
    row.compilation = tags.compilation;
    row.discSubtitle = tags.discSubtitle;
    row.originalYear = tags.originalYear;
    row.moods = tags.moods;
    row.comment = tags.comment;
    row.bpm = tags.bpm;
    row.releaseType = tags.releaseType;
    row.label = tags.label;
    row.credits = tags.credits;
    if (metadata) {
        read.pictures = std::move(metadata->pictures);
        read.pictureBytes = metadata->pictureBytes;
    }
    return read;
}

void LocalScanner::lookForArtFile(const QString& folder) {
    if (artCache_.contains(folder)) return;
    // Names compare without regard to case, as on the platform the library comes from:
    // "Cover.JPG" is a cover too.
    const Listing* listing = listingOf(folder);
    for (const auto& name : coverArtNames()) {
        for (const auto& extension : coverArtExtensions()) {
            const QString path = listing ? listing->byLowerName().value(name + extension)
                                         : folder + QLatin1Char('/') + name + extension;
            if (path.isEmpty()) continue;
            const auto status = lister_.status(path);
            if (status && status->kind == FolderLister::Kind::File) {
                artCache_.insert(folder, path);
                return;
            }
        }
    }
    artCache_.insert(folder, std::nullopt);
}

bool LocalScanner::hasArt(const QString& folder) const {
    const auto cached = artCache_.constFind(folder);
    return cached != artCache_.constEnd() && cached->has_value();
}

std::optional<QString> LocalScanner::artFor(const QString& folder, const TrackRowValues& row,
                                           const std::vector<MetadataPicture>& pictures) {
    lookForArtFile(folder);
    if (auto cached = artCache_.value(folder)) return cached;
    const MetadataPicture* cover = coverPictureOf(pictures);
    if (!cover) return std::nullopt;
    // The picture stays where it is: the row names its place in the file.
    EmbeddedCover embedded{row.path, row.mtime, row.size, cover->place, int(cover - pictures.data())};
    const QString key = embedded.key();
    artCache_.insert(folder, key);
    foundCovers_.insert(folder, key);
    return key;
}

void LocalScanner::repointFolderCovers() {
    QHash<QString, std::optional<QString>> covers;
    // In a first scan every row of a folder was written with the cover the scan found for it.
    if (hadRows_) {
        for (auto it = foundCovers_.cbegin(); it != foundCovers_.cend(); ++it) covers.insert(it.key(), it.value());
    }
    const QSet<QString> lost(lostPaths_.cbegin(), lostPaths_.cend());
    QSet<QString> looked;
    for (const QString& path : std::as_const(lostPaths_)) {
        const QString folder = PathSet::parentOf(path);
        if (covers.contains(folder) || looked.contains(folder) || stopped()) continue;
        looked.insert(folder);
        const QList<LocalDb::FolderTrack> tracks = db_.tracksInFolder(args_.libraryId, folder);
        const bool namesLost = std::any_of(tracks.cbegin(), tracks.cend(), [&](const LocalDb::FolderTrack& track) {
            const auto cover = track.artPath ? EmbeddedCover::fromKey(*track.artPath) : std::nullopt;
            return cover && lost.contains(cover->file);
        });
        if (!namesLost) continue;
        std::optional<QString> found;
        for (const LocalDb::FolderTrack& track : tracks) {
            ++picturedReads_;
            try {
                const AudioMetadata metadata = TagReader::readLeavingPicturesInPlace(track.path);
                if (const MetadataPicture* cover = coverPictureOf(metadata.pictures)) {
                    found = EmbeddedCover{track.path, track.mtime, track.size, cover->place,
                                          int(cover - metadata.pictures.data())}
                                .key();
                    break;
                }
            } catch (const std::exception& failure) {
                debugLog(QStringLiteral("the pictures of %1 could not be read: %2").arg(track.path, messageOf(failure)));
            }
        }
        covers.insert(folder, found);
    }
    if (covers.isEmpty()) return;
    write([&] {
        for (auto it = covers.cbegin(); it != covers.cend(); ++it)
            db_.replaceFolderArt(args_.libraryId, it.key(), EmbeddedCover::scheme() + QLatin1Char(':'), it.value());
    });
}

// Batches of 100 go out as their reads complete (completeWork); after 2 s everything considered
// so far goes out, its reads completed first.
void LocalScanner::flushIfDue() {
    if (clock_.monotonicMs() - lastFlush_ <= flushAfterMs) return;
    completeWork(0);
    flush();
}

void LocalScanner::flush() {
    if (!pending_.empty()) {
        finishWrites();
        auto batch = std::make_shared<std::vector<WriteAction>>(std::move(pending_));
        pending_.clear();
        // The first write of the scan records that the index is behind, in the same transaction.
        const bool markBehind = !std::exchange(markedBehind_, true);
        auto commit = std::make_shared<std::packaged_task<void()>>([this, batch, markBehind] {
            write([this, &batch, markBehind] {
                if (markBehind) db_.setIndexBehind(args_.libraryId, true);
                for (const auto& action : *batch) {
                    if (const auto* rename = std::get_if<Rename>(&action)) db_.renameTrack(rename->id, rename->path);
                    else db_.upsertTrack(std::get<TrackRowValues>(action));
                }
            });
        });
        writing_ = commit->get_future();
        writer_.start([commit] { (*commit)(); });
    }
    lastFlush_ = clock_.monotonicMs();
}

void LocalScanner::finishWrites() {
    if (writing_.valid()) writing_.get();
}

void LocalScanner::write(const std::function<void()>& action) {
    SqliteTransaction transaction(db_.db(), SqliteTransaction::Kind::Immediate);
    action();
    transaction.commit();
    ++flushes_;
}

bool LocalScanner::deleteWhatIsGone(const PathSet& stillGone, const PathSet& unreadable) {
    const auto goes = [&](const QString& path) {
        if (stillGone.covers(path)) return true;
        if (considered_.contains(path)) return false;
        // A partial scan saw only the folders it walked whole.
        if (!full() && (rewalked_->isEmpty() || !rewalked_->covers(path))) return false;
        return !unreadable.covers(path);
    };
    QList<qint64> ids;
    QStringList paths;
    for (auto it = stamps_.cbegin(); it != stamps_.cend(); ++it) {
        if (!goes(it.key())) continue;
        ids.append(it->id);
        paths.append(it.key());
    }
    if (ids.isEmpty()) return true;
    // A folder with no audio left (a cover, empty folders, a bare mount point) is not taken as
    // the library with all its music deleted.
    if ((!full() || seen_ == 0) && !holdsAudio(folder_)) return false;
    const bool markBehind = !std::exchange(markedBehind_, true);
    write([&] {
        if (markBehind) db_.setIndexBehind(args_.libraryId, true);
        db_.deleteTracks(ids);
    });
    for (const auto& path : std::as_const(paths)) stamps_.remove(path);
    lostPaths_.append(paths);
    return true;
}

bool LocalScanner::indexLacksTracks() {
    auto query = db_.db().prepare(
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM tracks WHERE library_id = ? AND album_id IS NULL)"));
    query.bind(1, args_.libraryId);
    return query.step() && query.int64(0) != 0;
}

void LocalScanner::report(bool done, std::optional<QString> error, bool rebuilding) {
    send_({seen_, changed_, done, rebuilding, std::move(error)});
}

const LocalScanner::Listing* LocalScanner::listingOf(const QString& folder) {
    auto found = listings_.find(folder);
    if (found == listings_.end()) {
        std::optional<Listing> listing;
        if (auto entries = lister_.list(folder)) {
            listing.emplace();
            listing->entries = std::move(*entries);
            std::sort(listing->entries.begin(), listing->entries.end(),
                      [](const auto& a, const auto& b) { return a.path < b.path; });
            for (const auto& entry : std::as_const(listing->entries)) listing->byName.insert(PathSet::keyOf(entry.name), entry.path);
        }
        found = listings_.insert(folder, std::move(listing));
    }
    return found->has_value() ? &**found : nullptr;
}

bool LocalScanner::gone(const QString& path) {
    if (!strictlyInside(path)) return false;
    const QString parent = PathSet::parentOf(path);
    const Listing* listing = listingOf(parent);
    if (!listing) return gone(parent);
    return !listing->byName.contains(PathSet::keyOf(nameOf(path)));
}

bool LocalScanner::listedExactly(const QString& path) {
    if (!strictlyInside(path)) return PathSet::keyOf(path) == PathSet::keyOf(folder_) || lister_.status(path).has_value();
    const QString parent = PathSet::parentOf(path);
    if (!listedExactly(parent)) return false;
    const Listing* listing = listingOf(parent);
    if (!listing) return lister_.status(path).has_value(); // no listing to tell: take it as there
    return listing->byName.contains(PathSet::keyOf(nameOf(path)));
}

bool LocalScanner::strictlyInside(const QString& path) const { return isStrictlyUnder(path, folder_); }

std::optional<QString> LocalScanner::insideFolder(const QString& path) const {
    // Compared once ".." and links are resolved, so that neither can lead a changed path out of
    // the library; the path is then named from the library's folder, as stored paths are.
    const QString root = canonicalOf(folder_);
    const QString canonical = canonicalOf(path);
    if (!isStrictlyUnder(canonical, root)) return std::nullopt;
    const QString relative = canonical.mid(root.endsWith(QLatin1Char('/')) ? root.size() : root.size() + 1);
    return QDir::cleanPath(folder_ + QLatin1Char('/') + relative);
}

const QHash<QString, QString>& LocalScanner::Listing::byLowerName() const {
    if (!byLowerName_) {
        byLowerName_.emplace();
        for (const auto& entry : entries) byLowerName_->insert(entry.name.toLower(), entry.path);
    }
    return *byLowerName_;
}

const QHash<QString, QString>& LocalScanner::storedByLowerPath() {
    if (!storedByLowerPath_) {
        storedByLowerPath_.emplace();
        for (auto it = stamps_.cbegin(); it != stamps_.cend(); ++it) storedByLowerPath_->insert(it.key().toLower(), it.key());
    }
    return *storedByLowerPath_;
}

QString LocalScanner::realPathOf(const QString& path) {
    const Listing* listing = listingOf(PathSet::parentOf(path));
    if (!listing) return path;
    const QString name = nameOf(path);
    if (const QString exact = listing->byName.value(PathSet::keyOf(name)); !exact.isEmpty()) return exact;
    return listing->byLowerName().value(name.toLower(), path);
}

QCoro::Task<void> scanLibrary(QString artFolder, ScanCancel* cancel, QString databasePath, qint64 libraryId,
                              std::function<void(const ScanProgress&)> onProgress,
                              std::optional<QStringList> changedPaths, QString folder, ScanEnvironment environment) {
    using namespace std::chrono_literals;
    auto abandoned = std::make_shared<std::atomic<bool>>(false);
    ScanArgs args{std::move(databasePath), libraryId,       std::move(folder), std::move(artFolder),
                  cancel ? cancel->cell() : nullptr, std::move(changedPaths), abandoned};
    std::shared_ptr<const FolderLister> lister = std::move(environment.lister);
    if (!lister) lister = std::shared_ptr<const FolderLister>(&FolderLister::system(), [](const FolderLister*) {});
    std::shared_ptr<Clock> clock = std::move(environment.clock);
    if (!clock) clock = std::shared_ptr<Clock>(&Clock::system(), [](Clock*) {});

    // Two scans of one library never overlap: this one waits until the other's worker has ended.
    std::unique_ptr<LibraryScanGate::Claim> claim = LibraryScanGate::tryClaim(args.databasePath, libraryId);
    while (!claim) {
        if (args.cancelled()) {
            onProgress({0, 0, true, false, std::nullopt});
            co_return;
        }
        co_await QCoro::sleepFor(25ms);
        claim = LibraryScanGate::tryClaim(args.databasePath, libraryId);
    }

    // The worker and its thread delete themselves when the thread ends; the port goes with this
    // call, which does not return before the thread has ended.
    const QString scanned = args.folder;
    ScanPort port;
    auto* thread = new QThread;
    auto* worker = new ScanWorker(std::move(args), std::move(lister), std::move(clock), std::move(claim));
    worker->moveToThread(thread);
    QObject::connect(thread, &QThread::started, worker, &ScanWorker::run);
    QObject::connect(worker, &ScanWorker::message, &port, &ScanPort::deliver);
    QObject::connect(thread, &QThread::finished, &port, &ScanPort::exit);
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();

    std::exception_ptr failure;
    try {
        while (true) {
            if (port.hasMessage()) {
                const ScanProgress progress = port.take();
                onProgress(progress);
                if (progress.done) break;
            } else if (port.exited()) {
                onProgress({0, 0, true, false, QStringLiteral("The scan stopped")});
                break;
            } else {
                co_await port.change(1s);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }

    // Stop the worker if it still runs, and wait until it has closed its connection: it stops
    // before its next file, but a file system that does not answer can hold it up for long.
    abandoned->store(true, std::memory_order_relaxed);
    const QDeadlineTimer patience(30s);
    bool toldOfDelay = false;
    while (!port.exited()) {
        while (port.hasMessage()) port.take(); // what it says now goes unheard
        co_await port.change(1s);
        if (!toldOfDelay && patience.hasExpired() && !port.exited()) {
            toldOfDelay = true;
            debugLog(QStringLiteral("the scan of %1 is still stopping").arg(scanned));
        }
    }
    if (failure) std::rethrow_exception(failure);
}

} // namespace ks
