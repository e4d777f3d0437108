// Pictures of the local source: album and artist artwork, artist backgrounds, and backgrounds
// found in an artist's own folder.

#include "app/backends/local/local_backend.h"

#include "ks_core/base/atomic_file.h"
#include "ks_core/scanner/embedded_cover.h"
#include "ks_core/tags/image_type.h"
#include "ks_core/unsupported_error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <set>

namespace app {
namespace {

// Stores the pictures a user sets, points the track, album and artist rows at them, and looks for
// a background in an artist's folder. An edit takes one path: cacheArt writes the bytes under a
// name made from their hash, the rows switch to that path, and dropUnusedArt then removes stored
// pictures that no row names any more. The database decides whether a stored picture is still
// wanted, so the rows must change before the clean-up runs. Background lookups work from the track
// paths in the database and are cached until revision_ moves on.
const QStringList backgroundNames{QStringLiteral("fanart"), QStringLiteral("backdrop"), QStringLiteral("background")};
const QStringList backgroundExtensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                       QStringLiteral("webp")};

// The slash added to the folder makes the test stop at a whole folder name: "/music/ab" does not
// lie in "/music/a". The folder itself does not count as inside. This compares text only: case
// matters and links are not followed.
bool liesStrictlyInside(const QString& path, const QString& folder) {
    QString prefix = QDir::cleanPath(folder);
    if (!prefix.endsWith(QLatin1Char('/'))) prefix += QLatin1Char('/');
    const QString clean = QDir::cleanPath(path);
    return clean.size() > prefix.size() && clean.startsWith(prefix);
}

// Cleaned first, because a closing slash would make a folder its own parent: "/a/b/" becomes
// "/a/b" and gives "/a".
QString parentOf(const QString& path) { return QFileInfo(QDir::cleanPath(path)).path(); }

} // namespace

// Equal bytes give the same name, so several rows can share one file and it is written once. Bytes
// that are not recognised as PNG get the ending ".jpg", whatever they are.
QString LocalBackend::cacheArt(const QByteArray& bytes) {
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    const QString extension = ks::imageMime(bytes) == QLatin1String("image/png") ? QStringLiteral(".png")
                                                                                   : QStringLiteral(".jpg");
    const QString path = QDir(artDir_).filePath(QStringLiteral("user_") + digest + extension);
    if (!QFileInfo::exists(path)) ks::writeFileAtomically(path, bytes);
    return path;
}

// The paths are only candidates: a file goes when it is one that cacheArt could have made and no
// row refers to it.
void LocalBackend::dropUnusedArt(const QStringList& paths) {
    if (closed_) return;
    for (const QString& path : paths) {
        // art_path can also name a cover in a music folder. Both the place and the "user_"
        // beginning must fit before a file is removed, so such covers stay.
        if (!liesStrictlyInside(path, artDir_) || !QFileInfo(path).fileName().startsWith(QLatin1String("user_"))) continue;
        // Artwork and backgrounds share one store, so an artist's background_path counts as a use
        // just as the three art_path columns do. ?1 is bound once for all four comparisons.
        auto used = db_.db().prepare(
            QStringLiteral("SELECT 1 FROM albums WHERE art_path = ?1 UNION ALL SELECT 1 FROM tracks WHERE art_path = ?1 "
                           "UNION ALL SELECT 1 FROM artists WHERE art_path = ?1 OR background_path = ?1 LIMIT 1"));
        used.bindAll(path);
        if (used.step()) continue;
        QFile::remove(path);
    }
}

QCoro::Task<void> LocalBackend::updateArtwork(ks::ArtworkEdit edit) {
    if (!co_await writable()) co_return;
    // Stays none when the edit brings no bytes; the updates then write NULL, which takes the
    // picture away.
    std::optional<QString> newPath;
    if (edit.bytes) newPath = cacheArt(*edit.bytes);
    QStringList oldPaths;
    std::exception_ptr failure;
    // A failure is held back until the clean-up is done: rows changed before it already point at
    // the new picture, and their old ones may be unused now.
    try {
        co_await setArtwork(edit, newPath, oldPaths);
    } catch (...) {
        failure = std::current_exception();
    }
    // The new picture is a candidate too: if the edit failed before any row took it, the file just
    // stored is removed again.
    if (newPath) oldPaths.append(*newPath);
    dropUnusedArt(oldPaths);
    if (failure) std::rethrow_exception(failure);
}

// Fills oldPaths while it goes, so the caller has the paths of the rows already handled even when
// this throws.
QCoro::Task<void> LocalBackend::setArtwork(ks::ArtworkEdit edit, std::optional<QString> newPath, QStringList& oldPaths) {
    const auto remember = [&oldPaths](const std::optional<QString>& path) {
        if (path && !path->isEmpty() && !oldPaths.contains(*path)) oldPaths.append(*path);
    };
    switch (edit.kind) {
    case ks::ItemKind::track: throw ks::UnsupportedError(QStringLiteral("A track shows its album\u2019s artwork"));
    case ks::ItemKind::album:
        for (const QString& id : edit.ids) {
            const qint64 album = num(id);
            {
                auto old = db_.db().prepare(QStringLiteral("SELECT art_path FROM albums WHERE id = ?"));
                old.bindAll(album);
                if (old.step()) remember(old.optionalText(0));
            }
            // The rows are read to the end before the loop, which waits for file writes and
            // updates the same table.
            std::vector<std::pair<qint64, QString>> tracks;
            {
                auto rows = db_.db().prepare(QStringLiteral("SELECT id, path, art_path FROM tracks WHERE album_id = ?"));
                rows.bindAll(album);
                while (rows.step()) {
                    tracks.emplace_back(rows.int64(0), rows.text(1));
                    remember(rows.optionalText(2));
                }
            }
            for (const auto& [trackId, path] : tracks) {
                ks::TagChanges changes;
                changes.cover = edit.bytes;
                // Exactly one of the two is set: bytes replace the picture in the file, no bytes
                // remove it.
                changes.removeCover = !edit.bytes;
                // Stays true when writeTags throws UnsupportedError, so such a track goes on to
                // its row update. Other exceptions leave the whole edit.
                bool open = true;
                try {
                    open = co_await writeTags(trackId, path, changes);
                } catch (const ks::UnsupportedError&) {
                    // The file's format holds no picture: its row still takes the new one.
                }
                // A false answer ends the edit at once: this track's row, the tracks after it and
                // the album row keep their old paths.
                if (!open) co_return;
                db_.db().run(QStringLiteral("UPDATE tracks SET art_path = ? WHERE id = ?"), newPath, trackId);
            }
            db_.db().run(QStringLiteral("UPDATE albums SET art_path = ? WHERE id = ?"), newPath, album);
        }
        break;
    case ks::ItemKind::artist:
        for (const QString& id : edit.ids) {
            const qint64 artist = num(id);
            auto old = db_.db().prepare(QStringLiteral("SELECT art_path FROM artists WHERE id = ?"));
            old.bindAll(artist);
            if (old.step()) remember(old.optionalText(0));
            // Ends the select before the same row is updated.
            old = {};
            db_.db().run(QStringLiteral("UPDATE artists SET art_path = ? WHERE id = ?"), newPath, artist);
        }
        break;
    }
}

// Follows the order of updateArtwork, but touches only artist rows and no audio file. The kind is
// checked first, so a wrong one throws even when nothing can be written.
QCoro::Task<void> LocalBackend::updateBackground(ks::ArtworkEdit edit) {
    if (edit.kind != ks::ItemKind::artist) throw ks::UnsupportedError(QStringLiteral("Only an artist has a background"));
    if (!co_await writable()) co_return;
    std::optional<QString> newPath;
    if (edit.bytes) newPath = cacheArt(*edit.bytes);
    QStringList oldPaths;
    std::exception_ptr failure;
    try {
        for (const QString& id : edit.ids) {
            const qint64 artist = num(id);
            auto old = db_.db().prepare(QStringLiteral("SELECT background_path FROM artists WHERE id = ?"));
            old.bindAll(artist);
            if (old.step()) {
                if (const auto path = old.optionalText(0); path && !path->isEmpty()) oldPaths.append(*path);
            }
            old = {};
            db_.db().run(QStringLiteral("UPDATE artists SET background_path = ? WHERE id = ?"), newPath, artist);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (newPath) oldPaths.append(*newPath);
    dropUnusedArt(oldPaths);
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<std::optional<QString>> LocalBackend::findBackground(QString artistId) {
    if (revision_ != backgroundsRevision_) {
        backgrounds_.clear();
        backgroundsRevision_ = revision_;
    }
    // A cached none is an answer as well: the artist was looked up and has no background, so the
    // folder is not read again.
    if (const auto cached = backgrounds_.constFind(artistId); cached != backgrounds_.cend()) {
        if (!*cached) co_return std::nullopt;
        // The file may have been deleted since it was cached; the entry is then dropped and the
        // folder searched anew.
        if (QFileInfo::exists(**cached)) co_return *cached;
        backgrounds_.remove(artistId);
    }
    // Both counters are noted before the lookup; if either has moved by its end, the result is
    // returned but not cached.
    const qint64 revision = revision_;
    const qint64 generation = indexGeneration_;
    const std::optional<QString> found = lookForBackground(num(artistId));
    if (revision == revision_ && generation == indexGeneration_) backgrounds_.insert(artistId, found);
    co_return found;
}

std::optional<QUrl> LocalBackend::backgroundUri(const QString& path, int) const {
    if (path.isEmpty()) return std::nullopt;
    return QUrl::fromLocalFile(path);
}

std::optional<QUrl> LocalBackend::imageUri(const QString& path, int) const {
    // A picture key of this source is the absolute path of a picture file that library.db names
    // (a folder's cover, one taken out of a tag by an earlier scan, or one the user set), shown
    // at its own size, or the key of a cover left in its audio file, whose address is the key
    // itself: the image loader makes the size it shows. Anything else names no picture of this
    // source.
    if (ks::EmbeddedCover::isKey(path)) {
        // A key of this form that cannot be read ends here with none and is not tried as a file
        // path.
        const auto cover = ks::EmbeddedCover::fromKey(path);
        if (!cover) return std::nullopt;
        return cover->url();
    }
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return std::nullopt;
    return QUrl::fromLocalFile(path);
}

std::optional<QString> LocalBackend::lookForBackground(qint64 artistId) {
    if (closed_) return std::nullopt;
    struct Row {
        qint64 album;
        QString lowest;
        QString highest;
        QString root;
    };
    std::vector<Row> rows;
    {
        // Any path that sorts between two others shares their common beginning, so the lowest and
        // the highest path are enough to find the folder that holds all of an album's tracks.
        auto read = db_.db().prepare(
            QStringLiteral("SELECT t.album_id, MIN(t.path) AS lowest, MAX(t.path) AS highest, l.path AS root FROM tracks t "
                           "JOIN albums b ON b.id = t.album_id JOIN libraries l ON l.id = t.library_id "
                           "WHERE b.artist_id = ? GROUP BY t.album_id, t.library_id"));
        read.bindAll(artistId);
        while (read.step()) rows.push_back({read.int64(0), read.text(1), read.text(2), read.text(3)});
    }
    if (rows.empty()) return std::nullopt;

    QHash<qint64, QString> albumFolders;
    for (const Row& row : rows) {
        // Discs in folders of their own meet one level up: "/m/X/A/CD1" and "/m/X/A/CD2" give
        // "/m/X/A", whose parent "/m/X" is then the candidate for the artist's folder.
        const QString folder = meeting(parentOf(row.lowest), parentOf(row.highest));
        const auto known = albumFolders.find(row.album);
        // An album with tracks in several libraries has one row for each; their folders are
        // narrowed to the common one.
        if (known == albumFolders.end()) {
            albumFolders.insert(row.album, folder);
        } else {
            *known = meeting(*known, folder);
        }
    }
    std::set<QString> candidates;
    for (const QString& folder : albumFolders) candidates.insert(parentOf(folder));
    // Albums under different parents leave no single artist folder, and guessing could show
    // another artist's picture.
    if (candidates.size() != 1) return std::nullopt;
    const QString artistFolder = *candidates.begin();
    for (const Row& row : rows) {
        // An album directly under the library root, such as "/m/A" in "/m", makes the root the
        // candidate. Its pictures belong to no one artist, so it is refused.
        if (!liesStrictlyInside(artistFolder, row.root)) return std::nullopt;
    }

    const QFileInfoList entries =
        QDir(artistFolder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
    QHash<QString, QString> kept; // "name.extension" in lower case -> the first such file
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || !entry.isFile()) continue;
        const QString base = entry.completeBaseName().toLower();
        const QString extension = entry.suffix().toLower();
        if (!backgroundNames.contains(base) || !backgroundExtensions.contains(extension)) continue;
        const QString key = base + QLatin1Char('.') + extension;
        // The entries come sorted by name, so of files that differ only in case the first one is
        // kept.
        if (!kept.contains(key)) kept.insert(key, entry.absoluteFilePath());
    }
    // The name outranks the extension: "fanart.webp" wins over "backdrop.jpg", and "fanart.jpg"
    // over both.
    for (const QString& name : backgroundNames) {
        for (const QString& extension : backgroundExtensions) {
            const auto file = kept.constFind(name + QLatin1Char('.') + extension);
            if (file != kept.cend()) return *file;
        }
    }
    return std::nullopt;
}

// Compares whole path parts, not letters: "/m/Ab" and "/m/Ac" meet in "/m". For "/a" and "/b" only
// the empty part before the first slash agrees, which joins to nothing and is returned as "/".
QString LocalBackend::meeting(const QString& a, const QString& b) {
    const QStringList left = QDir::cleanPath(a).split(QLatin1Char('/'));
    const QStringList right = QDir::cleanPath(b).split(QLatin1Char('/'));
    qsizetype same = 0;
    while (same < left.size() && same < right.size() && left[same] == right[same]) ++same;
    // Paths on two different drives agree in no part at all; the first one then comes back as it
    // was given.
    if (same == 0) return a;
    const QString joined = left.mid(0, same).join(QLatin1Char('/'));
    return joined.isEmpty() ? QStringLiteral("/") : joined;
}

} // namespace app
