/*
 * Files albums by id and artist, reads that index in the background, and filters items by genre
 * and decade. A read starts the album listing as a detached coroutine, which settles a shared
 * `AlbumIndexRead` exactly once if somebody still holds it. The page's own listing is awaited
 * separately, so it does not wait for the index. The rest normalises genre names and years the
 * same way for the picks and for the options offered.
 */
#include "app/ui/library/common/facets.h"

#include "app/state/library_listings.h"
#include "ks_core/base/detached_task.h"

#include <QPointer>

#include <algorithm>

namespace app {

// The maps hold positions in `albums_`, not pointers, so they stay valid when the index is copied
// or moved. An album is filed once per credited artist: at position 3, with one artist of id "7"
// and one named "Bo" without id, it adds 3 under "7" and 3 under "bo".
AlbumIndex::AlbumIndex(QList<ks::Album> albums) : albums_(std::move(albums)) {
    byId_.reserve(albums_.size());
    for (qsizetype i = 0; i < albums_.size(); ++i) {
        const ks::Album& album = albums_[i];
        // A repeated id overwrites the earlier position, yet the earlier album can still be found
        // through its artists.
        byId_.insert(album.id, i);
        if (!album.artists.isEmpty()) {
            for (const ks::ArtistRef& artist : album.artists) {
                if (artist.id) byArtistId_[*artist.id].append(i);
                else byArtistName_[artist.name.toLower()].append(i);
            }
        } else if (album.artistId) {
            byArtistId_[*album.artistId].append(i);
        } else {
            byArtistName_[album.artistName.toLower()].append(i);
        }
    }
}

QList<ks::Album> AlbumIndex::ofArtist(const ks::Artist& artist) const {
    QList<ks::Album> found;
    // `value` gives an empty list for an unknown key, so an artist without albums yields an empty
    // result.
    for (qsizetype i : byArtistId_.value(artist.id)) found.append(albums_[i]);
    for (qsizetype i : byArtistName_.value(artist.name.toLower())) found.append(albums_[i]);
    return found;
}

// The pointer leads into this index's own list and must not be kept beyond the index or across an
// assignment to it.
const ks::Album* AlbumIndex::album(const std::optional<QString>& id) const {
    if (!id) return nullptr;
    const auto at = byId_.constFind(*id);
    return at == byId_.constEnd() ? nullptr : &albums_[at.value()];
}

std::shared_ptr<AlbumIndexRead> AlbumIndexRead::ready(AlbumIndex index) {
    auto read = std::make_shared<AlbumIndexRead>();
    // `settled` goes out here before the caller has the object, so users must look at the stage
    // and not only wait for the signal.
    read->arrive(std::move(index));
    return read;
}

void AlbumIndexRead::arrive(AlbumIndex index) {
    // The first outcome stands; a later `arrive` or `fail` is ignored.
    if (stage_ != Stage::pending) return;
    index_ = std::move(index);
    // Index and stage are both set before the signal, so a handler can use `index()` at once.
    stage_ = Stage::arrived;
    Q_EMIT settled();
}

void AlbumIndexRead::fail(std::exception_ptr failure) {
    if (stage_ != Stage::pending) return;
    failure_ = failure;
    stage_ = Stage::failed;
    Q_EMIT settled();
}

namespace {

// The weak pointer keeps a waiting listing from holding the index alive. If the last holder lets
// go meanwhile, the albums or the error are dropped.
QCoro::Task<void> fillIndex(QCoro::Task<QList<ks::Album>> albums, std::weak_ptr<AlbumIndexRead> read) {
    std::optional<QList<ks::Album>> listing;
    std::exception_ptr failure;
    try {
        listing = co_await std::move(albums);
    } catch (...) {
        failure = std::current_exception();
    }
    // Nobody shows the index any more.
    const std::shared_ptr<AlbumIndexRead> shown = read.lock();
    if (!shown) co_return;
    // Without a failure the await has filled `listing`, so it can be dereferenced.
    if (failure) shown->fail(failure);
    else shown->arrive(AlbumIndex(std::move(*listing)));
}

} // namespace

AlbumIndexPtr readAlbumIndex(LibraryListings& listings, ks::LibraryFilter selection) {
    auto read = std::make_shared<AlbumIndexRead>();
    ks::runDetached(fillIndex(listings.albums(std::move(selection)), read), QStringLiteral("album index not kept: "));
    return read;
}

QCoro::Task<WithAlbums<ks::Artist>> artistsWithAlbums(LibraryListings& listings, ks::LibraryFilter selection) {
    // The selection is copied here because the second listing takes it by move. Starting the album
    // read before the await lets it proceed while the artists are awaited.
    AlbumIndexPtr albums = readAlbumIndex(listings, selection);
    QList<ks::Artist> artists = co_await listings.artists(std::move(selection));
    co_return WithAlbums<ks::Artist>{std::move(artists), std::move(albums)};
}

// A failed track listing throws to whoever awaits this, while a failed album listing only marks
// the returned index as failed.
QCoro::Task<WithAlbums<ks::Track>> tracksWithAlbums(LibraryListings& listings, ks::LibraryFilter selection) {
    AlbumIndexPtr albums = readAlbumIndex(listings, selection);
    QList<ks::Track> tracks = co_await listings.tracks(std::move(selection));
    co_return WithAlbums<ks::Track>{std::move(tracks), std::move(albums)};
}

void Facets::pickGenres(QSet<QString> genres) {
    genres_ = std::move(genres);
    // The lower-cased keys are rebuilt with every pick to stay in step with `genres_`: picking
    // "Rock" and "rock" keeps two names but one key.
    genreKeys_.clear();
    for (const QString& genre : std::as_const(genres_)) genreKeys_.insert(genre.toLower());
}

void Facets::pickDecades(QSet<int> decades) { decades_ = std::move(decades); }

bool Facets::genrePasses(const QStringList& genres) const {
    if (genres_.isEmpty()) return true;
    return std::any_of(genres.begin(), genres.end(), [this](const QString& g) { return genreKeys_.contains(g.toLower()); });
}

// With no decade picked this is false for every year, so both callers check for an empty pick
// first.
bool Facets::decadePasses(std::optional<qint64> year) const {
    const std::optional<qint64> counted = countedYear(year);
    return counted && decades_.contains(decadeOf(*counted));
}

bool Facets::passes(const QStringList& genres, const QList<std::optional<qint64>>& years) const {
    if (!genrePasses(genres)) return false;
    if (decades_.isEmpty()) return true;
    // One matching year is enough: with 1990 picked, the years none, 0 and 1994 pass, while 0
    // alone does not.
    return std::any_of(years.begin(), years.end(), [this](std::optional<qint64> y) { return decadePasses(y); });
}

bool Facets::passes(const QStringList& genres, std::optional<qint64> year) const {
    return genrePasses(genres) && (decades_.isEmpty() || decadePasses(year));
}

std::optional<qint64> countedYear(std::optional<qint64> year) {
    // A source that knows no year may still send 0: that is no year here either.
    if (!year || *year < 1) return std::nullopt;
    return year;
}

// Integer division drops the last digit, so years 1 to 9 give decade 0. The callers here pass
// counted years, so no negative year reaches it.
int decadeOf(qint64 year) { return int(year / 10 * 10); }

QString decadeLabel(int decade) { return QString::number(decade) + QStringLiteral("s"); }

QStringList genreOptions(const QStringList& names) {
    QStringList options;
    QSet<QString> seen;
    for (const QString& name : names) {
        if (seen.contains(name)) continue;
        seen.insert(name);
        options.append(name);
    }
    QList<QPair<QString, QString>> keyed;
    keyed.reserve(options.size());
    for (const QString& option : std::as_const(options)) keyed.append({option.toLower(), option});
    // The stable sort keeps names that differ only in case in order of first appearance: "rock",
    // "Pop", "Rock", "rock" become "Pop", "rock", "Rock".
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList sorted;
    sorted.reserve(keyed.size());
    for (const auto& each : std::as_const(keyed)) sorted.append(each.second);
    return sorted;
}

QList<int> decadeOptions(const QList<std::optional<qint64>>& years) {
    QSet<int> decades;
    for (const std::optional<qint64>& year : years)
        if (const std::optional<qint64> counted = countedYear(year)) decades.insert(decadeOf(*counted));
    QList<int> sorted(decades.begin(), decades.end());
    // A set has no order, hence the sort: 1994, 0, 1999 and 2003 give 2000, 1990.
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    return sorted;
}

namespace facet_text {
QString genre() { return QStringLiteral("Genre"); }
QString decade() { return QStringLiteral("Decade"); }
QString noGenre() { return QStringLiteral("Nothing here has a genre"); }
QString noYear() { return QStringLiteral("Nothing here has a year"); }
QString albumsFailed() { return QStringLiteral("Could not read the albums"); }
QString readingAlbums() { return QStringLiteral("Reading the albums…"); }
QString readingTracks() { return QStringLiteral("Reading the tracks…"); }
} // namespace facet_text

std::optional<QString> unavailableWhile(AlbumIndexRead::Stage stage, bool gathering) {
    switch (stage) {
    case AlbumIndexRead::Stage::failed: return facet_text::albumsFailed();
    case AlbumIndexRead::Stage::pending: return facet_text::readingAlbums();
    case AlbumIndexRead::Stage::arrived: break;
    }
    // Reached only once the index has arrived, so a failed or pending album read takes precedence
    // over the gathering text.
    if (gathering) return facet_text::readingTracks();
    return std::nullopt;
}

} // namespace app
