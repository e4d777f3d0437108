/*
 * Turns audio files that belong to no library into tracks and keeps them in a hash keyed by path.
 * trackOf does the reading and touches no member, so it can run away from the object's thread;
 * read joins it with keep, and tracksById answers from the hash or reads on a miss. The cover
 * comes from artOf, which prefers a picture file in the folder to one taken out of the tags.
 * Operations that need a library end in refuse, which throws, while album, artistNamed and
 * tracksGone give an empty result instead.
 */
#include "app/backends/opened/opened_files.h"

#include "ks_core/base/atomic_file.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/lyrics/local_lyrics.h"
#include "ks_core/scanner/cover_art.h"
#include "ks_core/scanner/local_scanner.h"
#include "ks_core/tags/tag_mapping.h"
#include "ks_core/tags/tag_reader.h"
#include "ks_core/unsupported_error.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace app {
namespace {

// Marked noreturn so that functions with a return type can have this call as their whole body
// without a return statement.
[[noreturn]] void refuse(const char* operation) {
    throw ks::UnsupportedError(QStringLiteral("Opened files have no ") + QString::fromLatin1(operation));
}

// Trims the texts and drops those left empty, so " Rock " and "  " together give just "Rock".
// Order and repeats stay as they were.
QStringList nonBlank(const QStringList& texts) {
    QStringList kept;
    for (const QString& text : texts) {
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty()) kept.append(trimmed);
    }
    return kept;
}

// A tag made of blanks counts as missing, which lets trackOf put value_or behind it for a
// fallback.
std::optional<QString> nonBlank(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

// Keeps absence apart from zero: an empty optional stays empty, while 0 becomes a present 0.
template <typename T>
std::optional<qint64> wide(const std::optional<T>& value) {
    if (!value) return std::nullopt;
    return qint64(*value);
}

// Stamped on the tracks read here, although libraries() lists nothing. Its id is the same text as
// sourceId().
const ks::Library openedLibrary{QStringLiteral("opened"), QStringLiteral("Opened files")};

} // namespace

std::optional<qint64> OpenedFiles::bitrateKbits(const std::optional<int>& reported) {
    if (!reported) return std::nullopt;
    // 1411 stays 1411 and 320000 becomes 320. The division drops the remainder, so 128500 gives
    // 128; exactly 10000 still counts as kbit/s.
    return *reported > 10000 ? qint64(*reported / 1000) : qint64(*reported);
}

OpenedFiles::OpenedFiles(QString artFolder, QObject* parent) : MusicBackend(parent), artFolder_(std::move(artFolder)) {}

std::optional<ks::Track> OpenedFiles::kept(const QString& path) const {
    const auto found = byPath_.constFind(path);
    if (found == byPath_.cend()) return std::nullopt;
    return *found;
}

// Reads the file anew even when its path is already kept; the fresh track then replaces the old
// one in the hash.
ks::Track OpenedFiles::read(const QString& path) {
    ks::Track track = trackOf(path, artFolder_);
    keep(track);
    return track;
}

// Writes the hash without a lock, so a track read on another thread has to be brought back to the
// object's own thread before it is kept.
void OpenedFiles::keep(const ks::Track& track) { byPath_.insert(track.id, track); }

ks::Track OpenedFiles::trackOf(const QString& path, const QString& artFolder) {
    // Stays empty when the reader throws. codecFor and creditsOf below are given this optional
    // itself, while the other fields are filled through t.
    std::optional<ks::AudioMetadata> tags;
    try {
        tags = ks::TagReader::read(path, true);
    } catch (const std::exception& failure) {
        ks::debugLog(QStringLiteral("the tags of the opened file %1 could not be read: %2").arg(path, ks::messageOf(failure)));
    }
    // Stands in for tags that could not be read, so the fields below fall back to their defaults
    // without a check of their own. It has to live as long as t, which may refer to it.
    const ks::AudioMetadata none;
    const ks::AudioMetadata& t = tags ? *tags : none;
    const QFileInfo file(path);

    ks::Track track;
    track.id = path;
    track.mediaKey = path;
    track.file = path;
    track.library = openedLibrary;
    // completeBaseName cuts just the last suffix: "Song.live.flac" gives the title "Song.live".
    track.title = nonBlank(t.title).value_or(file.completeBaseName());
    track.sortTitle = track.title;
    const ks::ArtistCredits credits = ks::creditsFor(nonBlank(t.artist).value_or(QString()), t.artists);
    track.artistName = credits.line;
    for (const QString& name : credits.names) track.artists.append({name, std::nullopt});
    track.albumTitle = nonBlank(t.album).value_or(QString());
    track.albumArtist = nonBlank(t.albumArtist);
    // Rounds to the nearest millisecond, so 1999.6 becomes 2000. A missing duration counts as 0,
    // and where durationFromMs gives nothing the track gets a default Duration.
    track.duration = ks::durationFromMs(qint64(std::llround(t.durationMs.value_or(0)))).value_or(ks::Duration{});
    track.index = wide(t.trackNumber);
    track.discNumber = wide(t.discNumber);
    if (t.year && *t.year >= 1) track.year = *t.year; // a tag without a date gives 0
    track.codec = ks::codecFor(path, tags);
    track.bitrate = bitrateKbits(t.bitrate);
    track.sampleRate = wide(t.sampleRate);
    track.bitDepth = wide(t.bitDepth);
    track.gain = t.trackGain;
    track.albumGain = t.albumGain;
    track.peak = t.trackPeak;
    track.albumPeak = t.albumPeak;
    track.genres = nonBlank(t.genres);
    track.contributors = ks::creditsOf(tags);
    track.work = nonBlank(t.work);
    track.movementName = nonBlank(t.movementName);
    // A whole number such as 2.0 is taken as 2. A value like 2.5 leaves this field empty but can
    // still reach seriesPart below, which takes it unrounded.
    if (t.movementNumber && std::floor(*t.movementNumber) == *t.movementNumber)
        track.movementNumber = qint64(*t.movementNumber);
    track.movementCount = wide(t.movementCount);
    track.grouping = nonBlank(t.grouping);
    track.series = nonBlank(t.series);
    // The movement name stands in for a missing series. The fallback for the part is separate, so
    // a file with a series but no part still takes its movement number.
    if (!track.series) track.series = track.movementName;
    track.seriesPart = t.seriesPart ? t.seriesPart : t.movementNumber;
    track.discSubtitle = nonBlank(t.discSubtitle);
    track.originalYear = wide(t.originalYear);
    track.moods = nonBlank(t.moods);
    track.comment = nonBlank(t.comment);
    track.bpm = wide(t.bpm);
    track.thumb = artOf(file.absolutePath(), t.pictures, artFolder);
    return track;
}

std::optional<QString> OpenedFiles::artOf(const QString& folder, const std::vector<ks::MetadataPicture>& pictures,
                                          const QString& artFolder) {
    const QDir dir(folder);
    // The extensions are tried in full for one name before the next name begins, so the order of
    // the names outweighs that of the extensions.
    for (const QString& name : ks::coverArtNames()) {
        for (const QString& extension : ks::coverArtExtensions()) {
            const QString candidate = dir.filePath(name + extension);
            if (QFileInfo(candidate).isFile()) return candidate;
        }
    }
    const ks::MetadataPicture* picture = ks::coverPictureOf(pictures);
    if (!picture) return std::nullopt;
    // The name is made from the folder and the MIME type, not from the picture's bytes. Two files
    // of one folder with different pictures of the same type therefore share one target.
    const QString target = QDir(artFolder).filePath(ks::extractedArtName(folder, picture->mime));
    if (QFileInfo::exists(target)) return target;
    try {
        // mkpath also succeeds when the folder already exists. A failure here or in the write
        // costs the track its cover, not its other fields.
        if (!QDir().mkpath(artFolder)) return std::nullopt;
        // Written atomically because the exists test above takes whatever stands at the target as
        // finished; half a picture left there would be handed out from then on.
        ks::writeFileAtomically(target, picture->data);
    } catch (const std::exception& failure) {
        ks::debugLog(QStringLiteral("the cover of the opened file's folder %1 could not be kept: %2")
                         .arg(folder, ks::messageOf(failure)));
        return std::nullopt;
    }
    return target;
}

QCoro::Task<QList<ks::Track>> OpenedFiles::tracksById(QStringList ids) {
    QList<ks::Track> found;
    for (const QString& id : ids) {
        // Tested before the hash is asked, so a kept track is left out as well once its file has
        // disappeared.
        if (!QFileInfo::exists(id)) continue;
        const auto known = byPath_.constFind(id);
        // read inserts into the hash and may move its entries, so the iterator is not used after
        // this line and is looked up afresh for the next id.
        found.append(known != byPath_.cend() ? *known : read(id));
    }
    co_return found;
}

// These three answer with nothing instead of refusing, so a caller that follows a track to its
// album or artist meets an ordinary "not found".
QCoro::Task<std::optional<ks::Album>> OpenedFiles::album(QString) { co_return std::nullopt; }
QCoro::Task<std::optional<ks::Artist>> OpenedFiles::artistNamed(QString, ks::Library) { co_return std::nullopt; }
QCoro::Task<QSet<QString>> OpenedFiles::tracksGone(QStringList) { co_return QSet<QString>{}; }

QCoro::Task<std::optional<ks::Lyrics>> OpenedFiles::lyrics(ks::Track track) {
    co_return co_await ks::readLyricsInBackground(track.mediaKey);
}

// Quality and codec are ignored: the address is that of the file itself, which fits
// transcodeCodecs() being empty. fromLocalFile also takes care of characters such as "#" that
// would otherwise be read as URL syntax.
QUrl OpenedFiles::streamUri(const ks::Track& track, ks::StreamQuality, std::optional<ks::StreamCodec>) const {
    return QUrl::fromLocalFile(track.mediaKey);
}

// The bodies from here on contain no co_await or co_return, so they are plain functions and not
// coroutines. The exception leaves the call itself instead of waiting in a task until someone
// awaits it; adding a co_return would change that.
QCoro::Task<QList<ks::Track>> OpenedFiles::tracks(ks::LibraryFilter) { refuse("tracks"); }
QCoro::Task<QList<ks::Track>> OpenedFiles::tracksForAlbum(QString) { refuse("tracksForAlbum"); }
QCoro::Task<QList<ks::Track>> OpenedFiles::tracksForArtist(QString) { refuse("tracksForArtist"); }
QCoro::Task<qint64> OpenedFiles::trackTotal(ks::LibraryFilter) { refuse("trackTotal"); }
QCoro::Task<QList<ks::Album>> OpenedFiles::albums(ks::LibraryFilter) { refuse("albums"); }
QCoro::Task<QList<ks::Album>> OpenedFiles::albumsForArtist(QString) { refuse("albumsForArtist"); }
QCoro::Task<QList<ks::Album>> OpenedFiles::albumsForGenre(QString, ks::LibraryFilter) { refuse("albumsForGenre"); }
QCoro::Task<QList<ks::Artist>> OpenedFiles::artists(ks::LibraryFilter) { refuse("artists"); }
QCoro::Task<QList<ks::Genre>> OpenedFiles::genres(ks::LibraryFilter) { refuse("genres"); }
QCoro::Task<ks::SearchResults> OpenedFiles::search(QString, int, ks::LibraryFilter) { refuse("search"); }
QCoro::Task<QList<ks::Album>> OpenedFiles::recentlyAdded(int, ks::LibraryFilter) { refuse("recentlyAdded"); }
QCoro::Task<QList<ks::Album>> OpenedFiles::recentlyPlayed(ks::LibraryFilter, int) { refuse("recentlyPlayed"); }
QCoro::Task<QList<ks::Track>> OpenedFiles::randomTracks(ks::LibraryFilter, int) { refuse("randomTracks"); }
QCoro::Task<QList<ks::Track>> OpenedFiles::radioTracks(ks::RadioSeed, ks::LibraryFilter, int) { refuse("radioTracks"); }
QCoro::Task<QList<ks::Track>> OpenedFiles::favoriteTracks(ks::LibraryFilter) { refuse("favoriteTracks"); }
QCoro::Task<QList<ks::Album>> OpenedFiles::favoriteAlbums(ks::LibraryFilter) { refuse("favoriteAlbums"); }
QCoro::Task<QList<ks::Artist>> OpenedFiles::favoriteArtists(ks::LibraryFilter) { refuse("favoriteArtists"); }
QCoro::Task<QList<ks::Playlist>> OpenedFiles::playlists() { refuse("playlists"); }
QCoro::Task<QList<ks::PlaylistItem>> OpenedFiles::playlistItems(QString) { refuse("playlistItems"); }
QCoro::Task<ks::Playlist> OpenedFiles::createPlaylist(QString, QStringList) { refuse("createPlaylist"); }
QCoro::Task<void> OpenedFiles::renamePlaylist(QString, QString, std::optional<QString>) { refuse("renamePlaylist"); }
QCoro::Task<void> OpenedFiles::deletePlaylist(QString) { refuse("deletePlaylist"); }
QCoro::Task<void> OpenedFiles::addToPlaylist(QString, QStringList) { refuse("addToPlaylist"); }
QCoro::Task<void> OpenedFiles::removeFromPlaylist(QString, QString) { refuse("removeFromPlaylist"); }
QCoro::Task<void> OpenedFiles::movePlaylistItem(QString, QString, std::optional<QString>) { refuse("movePlaylistItem"); }
QCoro::Task<void> OpenedFiles::setPlaylistCover(QString, QByteArray) { refuse("setPlaylistCover"); }
QCoro::Task<double> OpenedFiles::setRating(QString, double) { refuse("setRating"); }
QCoro::Task<void> OpenedFiles::updateMetadata(ks::MetadataEdit) { refuse("updateMetadata"); }
QCoro::Task<void> OpenedFiles::updateArtwork(ks::ArtworkEdit) { refuse("updateArtwork"); }
QCoro::Task<void> OpenedFiles::updateBackground(ks::ArtworkEdit) { refuse("updateBackground"); }
QCoro::Task<ks::AlbumMerge> OpenedFiles::mergeAlbums(QString, QStringList) { refuse("mergeAlbums"); }
QCoro::Task<QList<ks::AlbumMatch>> OpenedFiles::albumMatches(QString, std::optional<QString>, std::optional<QString>) {
    refuse("albumMatches");
}
QCoro::Task<bool> OpenedFiles::fixAlbumMatch(QString, ks::AlbumMatch) { refuse("fixAlbumMatch"); }

} // namespace app
