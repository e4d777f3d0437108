#pragma once

#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/music_backend.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace app {

class LibraryListings;

// The albums of a listing by id and by album artist. The album artists of an album are its
// `artists` when it lists any, else its one artist line with its id; each files the album under
// its id, or under its lower-cased name when it has none.
class AlbumIndex {
public:
    AlbumIndex() = default;
    explicit AlbumIndex(QList<ks::Album> albums);

    // The albums filed under the artist's id, then those filed under its lower-cased name.
    QList<ks::Album> ofArtist(const ks::Artist& artist) const;
    // The album with that id (the last of the listing with it), or none.
    const ks::Album* album(const std::optional<QString>& id) const;
    qsizetype size() const { return albums_.size(); }

private:
    QList<ks::Album> albums_;
    QHash<QString, qsizetype> byId_;
    QHash<QString, QList<qsizetype>> byArtistId_;
    QHash<QString, QList<qsizetype>> byArtistName_;
};

// The album index a page reads beside its own listing: pending until the album listing has
// arrived, then arrived (with the index) or failed (with the error, kept for the page to show and
// reported nowhere else). It says `settled` once.
class AlbumIndexRead : public QObject {
    Q_OBJECT

public:
    enum class Stage { pending, arrived, failed };

    AlbumIndexRead() = default;
    // An index that is there at once.
    static std::shared_ptr<AlbumIndexRead> ready(AlbumIndex index = {});

    Stage stage() const { return stage_; }
    bool arrived() const { return stage_ == Stage::arrived; }
    // The index once arrived, else none.
    const AlbumIndex* index() const { return arrived() ? &index_ : nullptr; }
    std::exception_ptr failure() const { return failure_; }

    void arrive(AlbumIndex index);
    void fail(std::exception_ptr failure);

Q_SIGNALS:
    void settled();

private:
    Stage stage_ = Stage::pending;
    AlbumIndex index_;
    std::exception_ptr failure_;
};
using AlbumIndexPtr = std::shared_ptr<AlbumIndexRead>;

// A page's listing with the album index read beside it.
template <typename T>
struct WithAlbums {
    QList<T> listing;
    AlbumIndexPtr albums;
};

// Start the album listing of the selection, to become the pending index, then wait for the page's
// own listing only (the artists or the tracks): the page shows its list as soon as that has arrived.
QCoro::Task<WithAlbums<ks::Artist>> artistsWithAlbums(LibraryListings& listings, ks::LibraryFilter selection);
QCoro::Task<WithAlbums<ks::Track>> tracksWithAlbums(LibraryListings& listings, ks::LibraryFilter selection);
// The read of the album listing into an index, started now.
AlbumIndexPtr readAlbumIndex(LibraryListings& listings, ks::LibraryFilter selection);

// The genre and decade picks of one page, and the test of an item against them. Nothing of it is
// saved: every page starts with empty picks. A pick that no longer occurs among the items stays
// and keeps filtering.
class Facets {
public:
    const QSet<QString>& pickedGenres() const { return genres_; }
    const QSet<int>& pickedDecades() const { return decades_; }
    // A new genre pick; matching compares lower-cased names.
    void pickGenres(QSet<QString> genres);
    void pickDecades(QSet<int> decades);

    bool faceted() const { return !genres_.isEmpty() || !decades_.isEmpty(); }
    // Within one facet any picked value will do; with both in use both must match. An item
    // without genres fails every genre pick, one without a year every decade pick.
    bool passes(const QStringList& genres, const QList<std::optional<qint64>>& years) const;
    bool passes(const QStringList& genres, std::optional<qint64> year) const;

private:
    bool genrePasses(const QStringList& genres) const;
    bool decadePasses(std::optional<qint64> year) const;

    QSet<QString> genres_;
    QSet<int> decades_;
    QSet<QString> genreKeys_; // the genre pick lower-cased
};

// A year that counts: 1 or more.
std::optional<qint64> countedYear(std::optional<qint64> year);
// The first year of the year's decade (1990 for 1999).
int decadeOf(qint64 year);
// "1990s".
QString decadeLabel(int decade);
// The options of the Genre chip: every name once (letter case counts), A to Z without regard to case.
QStringList genreOptions(const QStringList& names);
// The options of the Decade chip: the decades of the counted years, newest first.
QList<int> decadeOptions(const QList<std::optional<qint64>>& years);

// The texts of the chips.
namespace facet_text {
QString genre();
QString decade();
QString noGenre();
QString noYear();
QString albumsFailed();
QString readingAlbums();
QString readingTracks();
} // namespace facet_text

// The text both chips show, offering nothing, while the album index decides their options: it
// failed, it has not arrived, or (the tracks page) the facet values are still being gathered.
// None when the chips show their options.
std::optional<QString> unavailableWhile(AlbumIndexRead::Stage stage, bool gathering = false);

} // namespace app
