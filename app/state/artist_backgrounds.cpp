/*
 * Keeps one background picture per artist, either in the artist's own source when that takes
 * backgrounds or as a file under the application's support folder. A file's name carries a stem
 * made from the artist id, and each folder is read once into a shared listing that later edits
 * keep in step with the disk. Lookups try the file first, then what the artist or its source
 * offers. Every edit raises a counter per artist, by which a lookup that was suspended meanwhile
 * notices that its answer may be old.
 */
#include "app/state/artist_backgrounds.h"

#include "app/core/artists/artist_photos.h"
#include "app/core/combined/combined_backend.h"
#include "ks_core/base/atomic_file.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/models/artwork_edit.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace app {
namespace {

QString md5Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Made outside the coroutines: GCC 12 mishandles this initializer inside one.
ks::ArtworkEdit editOf(const ks::Artist& artist, std::optional<QByteArray> bytes) {
    ks::ArtworkEdit edit;
    edit.kind = ks::ItemKind::artist;
    edit.ids = QStringList{artist.id};
    edit.libraryId = artist.library.id;
    // Without bytes the edit asks for removal, which is how `remove` uses it.
    edit.bytes = std::move(bytes);
    return edit;
}

// The result is dropped, so a file that is already gone is no error for the callers.
void deleteQuietly(const QString& path) {
    QFile::remove(path);
}

// Stem to path of the pictures in one folder; stale ".tmp" files are deleted on the way.
QHash<QString, QString> listFolder(const QString& folder) {
    QHash<QString, QString> found;
    // A young ".tmp" file may belong to a write still running on another thread, so only old ones
    // go.
    const QDateTime staleBefore = QDateTime::currentDateTimeUtc().addMSecs(-ArtistBackgrounds::staleTemporaryMs);
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        if (name.endsWith(QStringLiteral(".tmp"))) {
            if (file.lastModified().toUTC() < staleBefore) deleteQuietly(file.filePath());
            continue;
        }
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString base = dot < 0 ? name : name.left(dot);
        const qsizetype tilde = base.lastIndexOf(QLatin1Char('~'));
        // A name without "~", or with nothing before it, has no stem and is left alone.
        // "ab-12~34.jpg" gives the base "ab-12~34" and the stem "ab-12".
        if (tilde < 1) continue;
        // Files come in name order and an insert replaces, so of two files with one stem the later
        // name wins.
        found.insert(base.left(tilde), file.filePath());
    }
    return found;
}

} // namespace

ArtistBackgrounds::ArtistBackgrounds(std::function<QString()> appSupportFolder, QObject* parent)
    : QObject(parent), appSupportFolder_(std::move(appSupportFolder)) {}

// The hash covers the whole raw id, so ids that look alike once cleaned and cut still get
// different stems.
QString ArtistBackgrounds::stemOf(const QString& rawArtistId) {
    return ArtistPhotos::safe(rawArtistId).left(stemIdLength) + QLatin1Char('-') + md5Hex(rawArtistId.toUtf8()).left(12);
}

// The hash of the bytes is part of the name, so a new picture gets a new path and the same picture
// gets its old path again.
QString ArtistBackgrounds::fileNameOf(const QString& rawArtistId, const QByteArray& bytes) {
    return stemOf(rawArtistId) + QLatin1Char('~') + md5Hex(bytes).left(12) + ArtistPhotos::extension(bytes);
}

QString ArtistBackgrounds::folderOf(const QString& sourceId) const {
    return QDir(appSupportFolder_()).filePath(QStringLiteral("artwork/backgrounds/") + ArtistPhotos::safe(sourceId));
}

// None when the id has no tag or its source is not among the backend's present ones; callers then
// have no folder to look in.
std::optional<ArtistBackgrounds::Key> ArtistBackgrounds::keyOf(const QString& artistId, const CombinedBackend& backend) {
    const std::optional<QString> tag = CombinedBackend::tagOf(artistId);
    if (!tag) return std::nullopt;
    const auto ids = backend.sourceIds();
    const auto source = ids.find(*tag);
    if (source == ids.end()) return std::nullopt;
    return Key{source->second, CombinedBackend::raw(artistId)};
}

bool ArtistBackgrounds::writesThrough(const ks::Artist& artist, const CombinedBackend& backend) {
    if (CombinedBackend::isMadeUpArtist(artist.id)) return false;
    const ks::MusicBackend* owner = backend.ownerOf(artist.id);
    return owner && owner->canSetBackground();
}

QCoro::Task<std::shared_ptr<ArtistBackgrounds::Listing>> ArtistBackgrounds::files(QString sourceId) {
    // The listing is keyed by the same cleaned text that names the folder, so ids sharing a folder
    // also share its listing.
    const QString safeId = ArtistPhotos::safe(sourceId);
    if (const auto held = listings_.value(safeId)) {
        QCoro::Task<bool> waiting = SharedOutcome<bool>::wait(held->ready);
        const bool ready = co_await std::move(waiting);
        Q_UNUSED(ready);
        co_return held;
    }
    auto listing = std::make_shared<Listing>();
    // Stored before the read starts, so a second caller during the read finds this listing and
    // waits for it instead of reading the folder again.
    listings_.insert(safeId, listing);
    const QString folder = folderOf(sourceId);
    // Named before it is awaited: see the coroutine notes of the project.
    QFuture<QHash<QString, QString>> reading = QtConcurrent::run([folder] { return listFolder(folder); });
    QHash<QString, QString> found = co_await reading;
    listing->files = std::move(found);
    // Finished only after the files are in place, because the waiting callers use the listing as
    // soon as they resume.
    listing->ready->finish(true);
    co_return listing;
}

QCoro::Task<std::optional<QString>> ArtistBackgrounds::ownFile(QString artistId, const CombinedBackend& backend) {
    const std::optional<Key> key = keyOf(artistId, backend);
    if (!key) co_return std::nullopt;
    const std::shared_ptr<Listing> listing = co_await files(key->sourceId);
    const QString path = listing->files.value(stemOf(key->raw));
    // The listing is not read again, so a file deleted from outside is noticed only by this check.
    if (path.isEmpty() || !QFileInfo::exists(path)) co_return std::nullopt;
    co_return path;
}

QCoro::Task<bool> ArtistBackgrounds::hasOwn(ks::Artist artist, const CombinedBackend& backend) {
    const std::optional<QString> own = co_await ownFile(artist.id, backend);
    co_return own.has_value();
}

// Follows the same order as `remove`: an own file can go at any time, otherwise the source has to
// allow it.
QCoro::Task<bool> ArtistBackgrounds::canRemove(ks::Artist artist, const CombinedBackend& backend) {
    const std::optional<QString> own = co_await ownFile(artist.id, backend);
    if (own) co_return true;
    if (!writesThrough(artist, backend)) co_return false;
    const ks::MusicBackend* owner = backend.ownerOf(artist.id);
    co_return owner && owner->canRemoveBackground();
}

QCoro::Task<std::optional<QUrl>> ArtistBackgrounds::resolveNow(ks::Artist artist, CombinedBackend& backend) {
    const std::optional<QString> own = co_await ownFile(artist.id, backend);
    if (own) co_return QUrl::fromLocalFile(*own);
    if (artist.background)
        if (auto uri = backend.backgroundUri(*artist.background, widthPx)) co_return uri;
    if (CombinedBackend::isMadeUpArtist(artist.id)) co_return std::nullopt;
    try {
        const std::optional<QString> found = co_await backend.findBackground(artist.id);
        if (found) co_return backend.backgroundUri(*found, widthPx);
    } catch (...) {
        // A source that cannot find one gives none.
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QUrl>> ArtistBackgrounds::resolve(ks::Artist artist, CombinedBackend& backend) {
    std::optional<QUrl> answer;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Other calls can run while the lookup is suspended. If the count was 4 before and is 5
        // after, the answer may predate the edit and is not recorded.
        const quint64 before = changes_.value(artist.id);
        answer = co_await resolveNow(artist, backend);
        if (before == changes_.value(artist.id)) {
            const auto held = known_.constFind(artist.id);
            // Signalling only a new answer lets listeners resolve again on `changed` without
            // causing an endless round of signals.
            if (held != known_.constEnd() && *held == answer) co_return answer;
            known_.insert(artist.id, answer);
            Q_EMIT changed();
            co_return answer;
        }
        const ks::MusicBackend* owner = backend.ownerOf(artist.id);
        const bool sourceKeeps = !CombinedBackend::isMadeUpArtist(artist.id) && owner && owner->canSetBackground();
        // The artist passed in still names the background from before the edit, so another attempt
        // could bring the old picture back.
        if (sourceKeeps) co_return std::nullopt;
    }
    co_return answer;
}

void ArtistBackgrounds::markChanged(const QString& artistId, bool notify) {
    ++changes_[artistId];
    // Forgetting the answer makes the next `resolve` signal again, even when it finds the same
    // address.
    known_.remove(artistId);
    if (notify) Q_EMIT changed();
}

QCoro::Task<void> ArtistBackgrounds::set(ks::Artist artist, CombinedBackend& backend, QByteArray bytes) {
    if (writesThrough(artist, backend)) {
        co_await backend.updateBackground(editOf(artist, bytes));
        const std::optional<QString> own = co_await ownFile(artist.id, backend);
        if (own) {
            // An own file comes first in `resolveNow` and would hide the picture just given to the
            // source. It goes only after the source's update has returned, so a failed update
            // leaves it in place.
            deleteQuietly(*own);
            if (const auto key = keyOf(artist.id, backend))
                if (const auto listing = listings_.value(ArtistPhotos::safe(key->sourceId)))
                    listing->files.remove(stemOf(key->raw));
        }
        markChanged(artist.id);
        co_return;
    }
    const std::optional<Key> key = keyOf(artist.id, backend);
    if (!key) throw ks::Error(QStringLiteral("No connected source for %1").arg(artist.id));
    const std::shared_ptr<Listing> listing = co_await files(key->sourceId);
    const QString folder = folderOf(key->sourceId);
    const QString path = QDir(folder).filePath(fileNameOf(key->raw, bytes));
    const auto write = [folder, path, bytes] {
        if (!QDir().mkpath(folder)) throw ks::Error(QStringLiteral("The folder %1 could not be made.").arg(folder));
        ks::writeFileAtomically(path, bytes); // through "<path>.tmp", which goes when the write fails
    };
    QFuture<void> writing = QtConcurrent::run(write);
    co_await writing;
    writing.waitForFinished(); // passes the write's failure on
    const QString stem = stemOf(key->raw);
    // Read after the write, so it names the file that is current now, even if another call
    // replaced it meanwhile.
    const QString before = listing->files.value(stem);
    listing->files.insert(stem, path);
    // The old file goes last, so a failed write keeps it. Setting the same bytes again gives the
    // same path, which must not be deleted.
    if (!before.isEmpty() && before != path) deleteQuietly(before);
    markChanged(artist.id);
}

QCoro::Task<void> ArtistBackgrounds::remove(ks::Artist artist, CombinedBackend& backend) {
    const std::optional<QString> own = co_await ownFile(artist.id, backend);
    // Only one layer goes per call: with an own file the source is not asked, and its background
    // can show again.
    if (own) {
        deleteQuietly(*own);
        if (const auto key = keyOf(artist.id, backend))
            if (const auto listing = listings_.value(ArtistPhotos::safe(key->sourceId)))
                listing->files.remove(stemOf(key->raw));
    } else if (writesThrough(artist, backend)) {
        const ks::MusicBackend* owner = backend.ownerOf(artist.id);
        if (owner && owner->canRemoveBackground())
            co_await backend.updateBackground(editOf(artist, std::nullopt));
    }
    markChanged(artist.id);
}

QCoro::Task<void> ArtistBackgrounds::move(QString oldId, QString newId, const CombinedBackend& backend) {
    if (oldId == newId) co_return;
    const std::optional<Key> from = keyOf(oldId, backend), to = keyOf(newId, backend);
    if (!from || !to) co_return;
    const std::shared_ptr<Listing> listing = co_await files(from->sourceId);
    const QString oldStem = stemOf(from->raw), newStem = stemOf(to->raw);
    const QString oldPath = listing->files.value(oldStem);
    if (!oldPath.isEmpty()) {
        const QString newPath = listing->files.value(newStem);
        // A picture already kept under the new id wins, and the old id's file is then deleted
        // instead of renamed.
        if (newPath.isEmpty()) {
            const QString name = QFileInfo(oldPath).fileName();
            // Only the stem changes; the part from "~" on still fits the bytes. "a-11~22.jpg"
            // becomes "b-33~22.jpg".
            const QString moved = QDir(folderOf(from->sourceId)).filePath(newStem + name.mid(name.indexOf(QLatin1Char('~'))));
            // Throws before the listing is touched, so it still matches the disk after a failed
            // rename.
            if (!QFile::rename(oldPath, moved))
                throw ks::Error(QStringLiteral("The background file %1 could not be renamed.").arg(oldPath));
            listing->files.remove(oldStem);
            listing->files.insert(newStem, moved);
        } else {
            deleteQuietly(oldPath);
            listing->files.remove(oldStem);
        }
    }
    // Both ids are marked silently, so listeners get one signal, when both are up to date.
    markChanged(oldId, false);
    markChanged(newId, false);
    Q_EMIT changed();
}

} // namespace app
