#include "ks_core/scanner/local_scanner.h"

#include "ks_core/base/atomic_file.h"
#include "ks_core/db/sqlite_transaction.h"
#include "ks_core/base/error.h"
#include "ks_core/tags/file_replacer.h"
#include "ks_core/tags/tag_mapping.h"
#include "ks_core/tags/tag_reader.h"
#include "ks_core/scanner/path_set.h"
#include "ks_core/scanner/scan_port.h"
#include "ks_core/scanner/scan_worker.h"
#include "ks_core/base/log.h"

#include <QCoroSignal>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <chrono>

namespace ks {
namespace {

constexpr int pictureTypeFrontCover = 3;

const QStringList artNames{QStringLiteral("cover"), QStringLiteral("folder"), QStringLiteral("front"),
                           QStringLiteral("album"), QStringLiteral("artwork")};
const QStringList artExtensions{QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                QStringLiteral(".webp")};

QString extensionOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < slash) return {};
    return path.mid(dot).toLower();
}

QString nameOf(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// The name of an extracted cover: the MD5 digest of the folder path's UTF-8 bytes, so that two
// folders whose names differ only outside Latin-1 never share a file.
QString extractedArtName(const QString& folder, const QString& mime) {
    const QByteArray digest = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Md5).toHex();
    return QString::fromLatin1(digest) + (mime.contains(QStringLiteral("png")) ? QStringLiteral(".png")
                                                                                : QStringLiteral(".jpg"));
}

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
    static const QSet<QString> extensions{
        QStringLiteral(".flac"), QStringLiteral(".mp3"), QStringLiteral(".m4a"), QStringLiteral(".mp4"),
        QStringLiteral(".aac"),  QStringLiteral(".ogg"), QStringLiteral(".oga"), QStringLiteral(".opus"),
        QStringLiteral(".wav"),  QStringLiteral(".aiff"), QStringLiteral(".aif"), QStringLiteral(".ape"),
        QStringLiteral(".wma"),  QStringLiteral(".m4b")};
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
    for (auto it = stamps_.cbegin(); it != stamps_.cend(); ++it) storedByLowerPath_.insert(it.key().toLower(), it.key());
    QDir().mkpath(args_.artFolder);
    lastFlush_ = clock_.monotonicMs();

    if (full()) walk(folder_);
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
    const bool rootUnreadable = unreadable.covers(folder_);

    QStringList stillGone;
    for (const auto& path : std::as_const(gone_)) {
        if (!lister_.status(path)) stillGone.append(path);
    }
    qint64 deleted = 0;
    if (reachable && !rootUnreadable) {
        const qint64 before = stamps_.size();
        deleteWhatIsGone(PathSet(stillGone), unreadable);
        deleted = before - stamps_.size();
    }

    // A scan cancelled (or failed) after a flush leaves rows the index does not know yet; the
    // next scan of any kind rebuilds for them.
    if (full() || changed_ > 0 || deleted > 0 || indexLacksTracks()) {
        report(false, std::nullopt, true);
        db_.rebuildIndexStaged(args_.libraryId);
    }
    if (full() && reachable && !rootUnreadable) db_.markScanned(args_.libraryId);

    if (reachable) report(true, finalComplaint());
    else report(true, QStringLiteral("Can't reach ") + args_.folder);
}

std::optional<QString> LocalScanner::finalComplaint() const {
    if (unreadable_.isEmpty()) return std::nullopt;
    if (unreadable_.size() == 1) return QStringLiteral("Couldn't read ") + unreadable_.first();
    return QStringLiteral("Couldn't read %1 folders").arg(unreadable_.size());
}

void LocalScanner::visitChanged() {
    QSet<QString> handled;
    for (const auto& changed : std::as_const(*args_.changedPaths)) {
        if (stopped()) return;
        const auto path = insideFolder(changed);
        if (!path) continue;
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
            walk(real);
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
        if (!lister_.status(path)) {
            if (gone(path)) gone_.append(path);
        } else {
            consider(path);
        }
    }
}

void LocalScanner::walk(const QString& folder) {
    const Listing* listing = listingOf(folder);
    if (!listing) {
        unreadable_.append(folder);
        return;
    }
    const QList<FolderLister::Entry> entries = listing->entries; // a copy: walking below adds listings
    for (const auto& entry : entries) {
        if (stopped()) return;
        if (entry.kind == FolderLister::Kind::File && removeStaleNewVersion(entry.path)) continue; // left behind by a killed tag write
        if (entry.kind == FolderLister::Kind::File) consider(entry.path);
        else if (entry.kind == FolderLister::Kind::Folder) walk(entry.path);
    }
}

void LocalScanner::consider(const QString& file) {
    if (!audioExtensions().contains(extensionOf(file))) return;
    if (considered_.contains(file)) return;
    ++seen_;
    considered_.insert(file);

    const auto status = lister_.status(file);
    if (!status || status->kind != FolderLister::Kind::File) return;

    std::optional<LocalDb::TrackStamp> stamp;
    bool renamed = false;
    if (const auto found = stamps_.constFind(file); found != stamps_.constEnd()) {
        stamp = *found;
    } else if (const auto stored = storedByLowerPath_.constFind(file.toLower());
               stored != storedByLowerPath_.constEnd() && !considered_.contains(*stored) && !lister_.status(*stored)) {
        // The same file under new letter case (a case-insensitive file system, or a rename that
        // changed only the case): the row keeps its id. A row whose file still exists is left
        // alone, since a case-sensitive file system holds both names as two files.
        considered_.insert(*stored);
        stamp = stamps_.value(*stored);
        renamed = true;
    }

    const bool mustRead = !stamp || stamp->mtime != status->modifiedMs || stamp->size != status->size ||
                          stamp->reader < LocalDb::readerVersion;
    if (mustRead || renamed) {
        ++changed_;
        FileWork work;
        if (renamed) work.rename = Rename{stamp->id, file};
        if (mustRead) work.read = readAhead(file, status->modifiedMs, status->size);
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

std::future<LocalScanner::ReadFile> LocalScanner::readAhead(const QString& file, qint64 modifiedMs, qint64 size) {
    const auto cached = artCache_.constFind(PathSet::parentOf(file));
    const bool withPictures = cached == artCache_.constEnd() || !cached->has_value();
    auto read = std::make_shared<std::packaged_task<ReadFile()>>(
        [file, modifiedMs, size, withPictures, libraryId = args_.libraryId] {
            return readFile(file, modifiedMs, size, libraryId, withPictures);
        });
    auto result = read->get_future();
    readers_.start([read] { (*read)(); });
    return result;
}

void LocalScanner::completeWork(std::size_t waiting) {
    while (work_.size() > waiting) {
        FileWork work = std::move(work_.front());
        work_.pop_front();
        if (work.rename) pending_.emplace_back(*work.rename);
        if (work.read) {
            ReadFile read = work.read->get();
            read.row.artPath = artFor(PathSet::parentOf(read.row.path), read.pictures);
            pending_.emplace_back(std::move(read.row));
        }
        if (pending_.size() >= std::size_t(pendingWritesLimit)) flush();
    }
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
        metadata = TagReader::read(file, withPictures);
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
    if (metadata) read.pictures = std::move(metadata->pictures);
    return read;
}

std::optional<QString> LocalScanner::artFor(const QString& folder, const std::vector<MetadataPicture>& pictures) {
    const auto cached = artCache_.constFind(folder);
    if (cached != artCache_.constEnd() && cached->has_value()) return *cached;
    if (cached == artCache_.constEnd()) {
        // Names compare without regard to case, as on the platform the library comes from:
        // "Cover.JPG" is a cover too.
        const Listing* listing = listingOf(folder);
        for (const auto& name : artNames) {
            for (const auto& extension : artExtensions) {
                const QString path = listing ? listing->byLowerName.value(name + extension)
                                             : folder + QLatin1Char('/') + name + extension;
                if (path.isEmpty()) continue;
                const auto status = lister_.status(path);
                if (status && status->kind == FolderLister::Kind::File) {
                    artCache_.insert(folder, path);
                    return path;
                }
            }
        }
        artCache_.insert(folder, std::nullopt);
    }

    if (pictures.empty()) return std::nullopt;
    const auto front = std::find_if(pictures.begin(), pictures.end(),
                                    [](const MetadataPicture& picture) { return picture.type == pictureTypeFrontCover; });
    const MetadataPicture& picture = front != pictures.end() ? *front : pictures.front();
    const QString path = QDir(args_.artFolder).filePath(extractedArtName(folder, picture.mime));
    try {
        writeFileAtomically(path, picture.data);
    } catch (const std::exception& failure) {
        debugLog(QStringLiteral("the cover of %1 could not be written: %2").arg(folder, messageOf(failure)));
        return std::nullopt;
    }
    artCache_.insert(folder, path);
    return path;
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
        auto commit = std::make_shared<std::packaged_task<void()>>([this, batch] {
            write([this, &batch] {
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

void LocalScanner::deleteWhatIsGone(const PathSet& stillGone, const PathSet& unreadable) {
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
    if (ids.isEmpty()) return;
    write([&] { db_.deleteTracks(ids); });
    for (const auto& path : std::as_const(paths)) stamps_.remove(path);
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
            for (const auto& entry : std::as_const(listing->entries)) {
                listing->byName.insert(PathSet::keyOf(entry.name), entry.path);
                listing->byLowerName.insert(entry.name.toLower(), entry.path);
            }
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

QString LocalScanner::realPathOf(const QString& path) {
    const Listing* listing = listingOf(PathSet::parentOf(path));
    if (!listing) return path;
    const QString name = nameOf(path);
    if (const QString exact = listing->byName.value(PathSet::keyOf(name)); !exact.isEmpty()) return exact;
    return listing->byLowerName.value(name.toLower(), path);
}

QCoro::Task<void> scanLibrary(QString artFolder, ScanCancel* cancel, QString databasePath, qint64 libraryId,
                              std::function<void(const ScanProgress&)> onProgress,
                              std::optional<QStringList> changedPaths, QString folder, ScanEnvironment environment) {
    using namespace std::chrono_literals;
    auto abandoned = std::make_shared<std::atomic<bool>>(false);
    ScanArgs args{std::move(databasePath), libraryId,       std::move(folder), std::move(artFolder),
                  cancel ? cancel->address() : nullptr, std::move(changedPaths), abandoned};
    std::shared_ptr<const FolderLister> lister = environment.lister;
    if (!lister) lister = std::shared_ptr<const FolderLister>(&FolderLister::system(), [](const FolderLister*) {});
    Clock& clock = environment.clock ? *environment.clock : Clock::system();

    // The worker and its thread delete themselves when the thread ends; the port goes with this
    // call, and Qt drops what the worker still sends to it after that.
    ScanPort port;
    auto* thread = new QThread;
    auto* worker = new ScanWorker(std::move(args), std::move(lister), clock);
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
                co_await qCoro(&port, &ScanPort::changed, 1s);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }

    // Stop the worker if it still runs, and let it close its connection before returning.
    abandoned->store(true, std::memory_order_relaxed);
    const QDeadlineTimer deadline(30s);
    while (!port.exited() && !deadline.hasExpired()) co_await qCoro(&port, &ScanPort::changed, 1s);
    if (failure) std::rethrow_exception(failure);
}

} // namespace ks
