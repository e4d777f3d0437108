#pragma once

#include "ks_core/library_db/sql_row.h"
#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/credit.h"
#include "ks_core/models/genre.h"
#include "ks_core/models/library.h"
#include "ks_core/models/playlist.h"
#include "ks_core/models/playlist_item.h"
#include "ks_core/models/search_results.h"
#include "ks_core/models/track.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace ks {

class LocalDb;
class SearchText;

// The selected library ids ("l3"), in the selection's order; none selects every library.
using LibrarySelection = std::optional<QStringList>;

// Every query by which the local folders answer for their library: rows of library.db turned
// into model records. It writes nothing, keeps no state between calls and runs on whichever
// connection it is given (one that sees committed rows).
//
// The `extra` conditions are SQL of the program (for example which artists a caller wants),
// never text from outside; every value is bound.
class LocalReads {
public:
    using SqlValue = std::variant<qint64, QString>;

    LocalReads(LocalDb& db, QList<Library> libraries);

    // The WHERE part for a library selection and an extra condition, or the empty text.
    static QString libFilter(const LibrarySelection& libraries, const QString& extra = {});
    // The numbers of the selected libraries, matching libFilter's placeholders.
    static QList<qint64> libArgs(const LibrarySelection& libraries);

    // Row mappings.
    Track track(const SqlRow& row, QList<Credit> credits) const;
    Album album(const SqlRow& row) const;
    Artist artist(const SqlRow& row) const;
    Playlist playlist(const SqlRow& row) const;
    Library lib(const SqlRow& row) const;

    // The tracks of every row of the statement, in row order, with their composer credits (all
    // credits when `allCredits`).
    QList<Track> tracksOf(SqliteStatement& rows, bool allCredits = false) const;
    // Credits by track id, in position order; a track without credits has no entry.
    QHash<qint64, QList<Credit>> creditsOf(const QList<qint64>& trackIds, bool allCredits = false) const;

    QList<Track> allTracks(const LibrarySelection& libraries, const QString& extra = {}) const;
    QList<Album> albumsWhere(const LibrarySelection& libraries, const QString& extra = {}) const;
    QList<Album> albumsForGenre(const QString& genre, const LibrarySelection& libraries) const;
    QList<Artist> artistsWhere(const LibrarySelection& libraries, const QString& extra = {}) const;
    QList<Track> tracksForArtist(const QString& artistId) const;
    QList<Genre> genres(const LibrarySelection& libraries) const;
    QList<Track> genreRadio(const QString& genre, const LibrarySelection& libraries) const;
    QList<Track> randomTracks(qint64 count, const LibrarySelection& libraries) const;
    QList<Album> recentlyPlayed(qint64 limit, const LibrarySelection& libraries) const;
    // With the search text of the tracks and albums in memory, those are found there rather than
    // by the SQL scans; the answer is the same.
    SearchResults search(const QString& query, qint64 limit, const LibrarySelection& libraries,
                         const SearchText* trackText = nullptr, const SearchText* albumText = nullptr) const;
    QList<PlaylistItem> playlistItems(const QString& playlistId) const;

private:
    // The row number of a record id: the text after its one-letter prefix, a decimal integer.
    static qint64 num(const QString& id);

    // The tracks of these row ids in this order, with their composer credits; ids of no row are left out.
    QList<Track> tracksInOrder(const QList<qint64>& ids) const;
    // The albums of these row ids in this order; ids of no row are left out.
    QList<Album> albumsInOrder(const QList<qint64>& ids) const;
    QList<Track> collectTracks(SqliteStatement& rows, bool allCredits,
                               const std::function<void(const SqlRow&)>& eachRow) const;
    SqliteStatement query(const QString& sql, const std::vector<SqlValue>& values) const;
    static std::vector<SqlValue> argsOf(const LibrarySelection& libraries);
    template <typename Record, typename Map>
    QList<Record> recordsOf(const QString& sql, const std::vector<SqlValue>& values, Map map) const;

    LocalDb& db_;
    QList<Library> libraries_;
};

} // namespace ks
