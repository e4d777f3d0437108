/*
 * Turns rows of the local SQLite library into track, album, artist, genre and playlist records,
 * and answers searches and random picks over them. Ids handed out are a letter and a row number,
 * such as t12 for track row 12; prefixed adds the letter and num drops it. Values are bound by
 * position, so library numbers from argsOf come before the values of other conditions. Simple
 * records pass through recordsOf, while tracks pass through collectTracks, which adds their
 * credits in a second step. Search may instead get ids from a text held in memory and load those
 * rows in the given order.
 */
#include "ks_core/library_db/local_reads.h"

#include "ks_core/base/error.h"
#include "ks_core/base/case_folding.h"
#include "ks_core/library_db/local_db.h"
#include "ks_core/library_db/search_text.h"

#include <QRegularExpression>
#include <QSet>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace ks {
namespace {

// The most ids put into one IN list, since SQLite caps how many values a statement may bind. 1200
// ids are read as 500, 500 and 200.
constexpr qsizetype creditBatch = 500;
// Above this many tracks, composer credits are read in one pass over all composer rows and
// filtered here. Exactly 2000 ids still go through four batches.
constexpr qsizetype composerScanAbove = 2000;

// A null number gives no id at all rather than a bare letter, so a missing artist or album stays
// distinct from row 0.
std::optional<QString> prefixed(const char* prefix, const std::optional<qint64>& number) {
    if (!number) return std::nullopt;
    return QString::fromLatin1(prefix) + QString::number(*number);
}

// Zero and negative years count as unknown: 1984 is kept, 0 becomes no year.
std::optional<qint64> positiveYear(const std::optional<qint64>& year) {
    if (year && *year >= 1) return year;
    return std::nullopt;
}

std::optional<TimePoint> timeOf(const std::optional<qint64>& ms) {
    if (!ms) return std::nullopt;
    return timeFromEpochMs(*ms);
}

// The album artists of an album row: a JSON array of {"name", "id"} objects.
QList<ArtistRef> artistRefsOf(const std::optional<QString>& text) {
    // Bad data costs as little as possible: null text, broken JSON or a value that is not an array
    // gives an empty list, and one bad item does not spoil its neighbours.
    QList<ArtistRef> refs;
    if (!text) return refs;
    // The final false turns parse exceptions off. Broken text then yields a discarded value, which
    // fails the array test below.
    const auto json = nlohmann::json::parse(text->toStdString(), nullptr, false);
    if (!json.is_array()) return refs;
    for (const auto& item : json) {
        if (!item.is_object()) continue;
        const auto name = item.find("name");
        const auto id = item.find("id");
        // A name is required, an id is not. {"name": "A", "id": 7} gives A with r7, while an id
        // that is absent or not an integer leaves A without one.
        if (name == item.end() || !name->is_string()) continue;
        ArtistRef ref{QString::fromStdString(name->get<std::string>()), std::nullopt};
        if (id != item.end() && id->is_number_integer()) ref.id = QStringLiteral("r") + QString::number(id->get<qint64>());
        refs.append(ref);
    }
    return refs;
}

// Gives one mark per value to bind: 3 becomes ?,?,? and 0 an empty string.
QString placeholders(qsizetype count) {
    QStringList marks;
    marks.reserve(count);
    for (qsizetype i = 0; i < count; ++i) marks.append(QStringLiteral("?"));
    return marks.join(QLatin1Char(','));
}

} // namespace

// The library list is what lib and genres look ids up in, and its order is the order of the
// libraries within a genre.
LocalReads::LocalReads(LocalDb& db, QList<Library> libraries) : db_(db), libraries_(std::move(libraries)) {}

// Drops the first character whatever it is, so the caller must know which table the id belongs to:
// b42 and t42 both give 42. Text that is not a decimal number, or that overflows 64 bits, throws.
qint64 LocalReads::num(const QString& id) {
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+$"));
    const QString rest = id.mid(1);
    bool ok = false;
    const qint64 number = rest.toLongLong(&ok, 10);
    // Both tests are needed: toLongLong finds overflow but accepts a leading plus sign or space,
    // which the pattern refuses.
    if (!ok || !decimal.match(rest).hasMatch())
        throw Error(QStringLiteral("The id \"%1\" does not name a row of the local library.").arg(id));
    return number;
}

// No selection means all libraries and adds no condition. A selection that is present but empty
// gives IN (), which SQLite accepts and which matches no row. The library marks precede extra, so
// values for extra must be bound after those of argsOf.
QString LocalReads::libFilter(const LibrarySelection& libraries, const QString& extra) {
    QStringList parts;
    if (libraries) parts.append(QStringLiteral("library_id IN (") + placeholders(libraries->size()) + QLatin1Char(')'));
    if (!extra.isEmpty()) parts.append(extra);
    if (parts.isEmpty()) return {};
    return QStringLiteral("WHERE ") + parts.join(QStringLiteral(" AND "));
}

// Must yield one number per mark written by libFilter, in the same order. An id that num cannot
// read throws before any statement runs.
QList<qint64> LocalReads::libArgs(const LibrarySelection& libraries) {
    QList<qint64> numbers;
    if (!libraries) return numbers;
    for (const auto& id : *libraries) numbers.append(num(id));
    return numbers;
}

std::vector<LocalReads::SqlValue> LocalReads::argsOf(const LibrarySelection& libraries) {
    std::vector<SqlValue> values;
    for (const qint64 number : libArgs(libraries)) values.emplace_back(number);
    return values;
}

// Visiting each value picks the bind overload for the type it holds. The statement comes back
// bound but not yet stepped.
SqliteStatement LocalReads::query(const QString& sql, const std::vector<SqlValue>& values) const {
    SqliteStatement statement = db_.db().prepare(sql);
    int index = 0;
    // SQLite numbers parameters from 1, so the index is raised before it is used.
    for (const auto& value : values) std::visit([&](const auto& v) { statement.bind(++index, v); }, value);
    return statement;
}

// One SqlRow serves the whole loop: it reads whichever row the statement stands on, so map must
// copy out what it needs before the next step.
template <typename Record, typename Map>
QList<Record> LocalReads::recordsOf(const QString& sql, const std::vector<SqlValue>& values, Map map) const {
    SqliteStatement statement = query(sql, values);
    const SqlRow row(statement);
    QList<Record> records;
    while (statement.step()) records.append(map(row));
    return records;
}

// A library id that is not in the list still gives a Library, with that id and an empty name, so a
// record is never dropped for it. A row without a library number gets the bare letter.
Library LocalReads::lib(const SqlRow& row) const {
    const QString id = prefixed("l", row.integer("library_id")).value_or(QStringLiteral("l"));
    for (const auto& library : libraries_) {
        if (library.id == id) return library;
    }
    return Library{id, QString()};
}

// Fills the record from the current row alone. Credits live in another table; collectTracks passes
// an empty list here and sets them once all rows are read.
Track LocalReads::track(const SqlRow& row, QList<Credit> credits) const {
    Track track;
    track.id = prefixed("t", row.integer("id")).value_or(QString());
    track.title = row.text("title").value_or(QString());
    // The title must be set first, as it stands in for a missing sort title.
    track.sortTitle = row.text("sort_title").value_or(track.title);
    track.artistName = row.text("artist").value_or(QString());
    track.artistId = prefixed("r", row.integer("artist_id"));
    track.albumArtist = row.text("album_artist");

    const QStringList albumArtists = LocalDb::splitArtists(row.text("album_artists"));
    // The row has a single artist id, which goes to the first album artist. With artist_id 7 and
    // the names A and B, A gets r7 and B gets none.
    for (qsizetype i = 0; i < albumArtists.size(); ++i)
        track.albumArtists.append({albumArtists[i], i == 0 ? track.artistId : std::nullopt});
    // Older single-name data is not assumed: the plain album_artist column serves only when the
    // split list is empty.
    const QString leadAlbumArtist = albumArtists.isEmpty() ? track.albumArtist.value_or(QString()) : albumArtists.first();
    for (const auto& name : LocalDb::splitArtists(row.text("artists"))) {
        // A track artist gets the id only if the name equals the lead album artist's, ignoring
        // case. Guests keep their name without an id, so they are not tied to the wrong artist.
        const bool isAlbumArtist = caseFolded(name) == caseFolded(leadAlbumArtist);
        track.artists.append({name, isAlbumArtist ? track.artistId : std::nullopt});
    }

    track.albumTitle = row.text("album").value_or(QString());
    track.albumId = prefixed("b", row.integer("album_id"));
    // Both a missing length and one that durationFromMs cannot convert end up as zero.
    track.duration = durationFromMs(row.integer("duration_ms").value_or(0)).value_or(Duration{});
    track.mediaKey = row.text("path").value_or(QString());
    track.file = row.text("path");
    track.library = lib(row);
    track.thumb = row.text("art_path");
    track.index = row.integer("track_no");
    track.discNumber = row.integer("disc_no");
    track.year = positiveYear(row.integer("year"));
    track.codec = row.text("codec");
    track.bitrate = row.integer("bitrate");
    track.sampleRate = row.integer("sample_rate");
    track.bitDepth = row.integer("bit_depth");
    track.rating = row.real("rating");
    track.gain = row.real("gain");
    track.albumGain = row.real("album_gain");
    track.peak = row.real("peak");
    track.albumPeak = row.real("album_peak");
    track.lastPlayed = timeOf(row.integer("last_played"));
    track.playCount = row.integer("play_count");
    track.added = timeOf(row.integer("added"));
    track.genres = LocalDb::splitGenres(row.text("genres"));
    track.contributors = std::move(credits);
    track.work = row.text("work");
    track.movementName = row.text("movement_name");
    track.movementNumber = row.integer("movement_no");
    track.movementCount = row.integer("movement_count");
    track.grouping = row.text("grouping_tag");
    track.series = row.text("series");
    track.seriesPart = row.real("series_part");
    track.discSubtitle = row.text("disc_subtitle");
    track.originalYear = positiveYear(row.integer("original_year"));
    track.moods = LocalDb::splitArtists(row.text("moods"));
    track.comment = row.text("comment");
    track.bpm = row.integer("bpm");
    return track;
}

Album LocalReads::album(const SqlRow& row) const {
    Album album;
    album.id = prefixed("b", row.integer("id")).value_or(QString());
    album.title = row.text("title").value_or(QString());
    album.sortTitle = row.text("sort_title").value_or(album.title);
    album.artistName = row.text("artist_name").value_or(QString());
    album.artistId = prefixed("r", row.integer("artist_id"));
    album.artists = artistRefsOf(row.text("artist_refs"));
    // A null column compares unequal to 1 and so reads as not a compilation.
    album.compilation = row.integer("compilation") == 1;
    album.library = lib(row);
    album.thumb = row.text("art_path");
    album.year = positiveYear(row.integer("year"));
    album.genres = LocalDb::splitGenres(row.text("genres"));
    album.rating = row.real("rating");
    album.summary = row.text("summary");
    album.added = timeOf(row.integer("added"));
    // The count is a subquery that albumsWhere adds to its SELECT. The other album queries here do
    // not compute it, hence the test for the column before reading it.
    if (row.has("track_count")) album.trackCount = row.integer("track_count");
    album.narrator = row.text("narrator");
    album.series = row.text("series");
    album.seriesPart = row.real("series_part");
    album.releaseType = row.text("release_type");
    album.originalYear = positiveYear(row.integer("original_year"));
    album.label = row.text("label");
    return album;
}

Artist LocalReads::artist(const SqlRow& row) const {
    Artist artist;
    artist.id = prefixed("r", row.integer("id")).value_or(QString());
    artist.name = row.text("name").value_or(QString());
    artist.sortName = row.text("sort_name").value_or(artist.name);
    artist.library = lib(row);
    artist.thumb = row.text("art_path");
    artist.background = row.text("background_path");
    artist.rating = row.real("rating");
    artist.summary = row.text("summary");
    return artist;
}

// Runs one extra statement per playlist for its totals. The join to tracks leaves out items whose
// track row is gone, so the count agrees with what playlistItems returns.
Playlist LocalReads::playlist(const SqlRow& row) const {
    Playlist playlist;
    const qint64 id = row.integer("id").value_or(0);
    SqliteStatement totals = query(QStringLiteral("SELECT COUNT(*) AS n, COALESCE(SUM(t.duration_ms), 0) AS ms FROM "
                                                  "playlist_items i JOIN tracks t ON t.id = i.track_id WHERE "
                                                  "i.playlist_id = ?"),
                                   {id});
    // An aggregate without GROUP BY gives exactly one row even for an empty playlist, so one step
    // is enough. COALESCE turns the null sum of no rows into 0.
    totals.step();
    playlist.id = QStringLiteral("p") + QString::number(id);
    playlist.title = row.text("title").value_or(QString());
    playlist.thumb = row.text("cover_path");
    playlist.summary = row.text("summary");
    playlist.trackCount = totals.int64(0);
    playlist.duration = durationFromMs(totals.int64(1)).value_or(Duration{});
    playlist.smart = false;
    return playlist;
}

// Maps each track's row number to its credits in position order. Without allCredits only composers
// are read. Tracks with no credits have no entry, and an empty id list runs no batch.
QHash<qint64, QList<Credit>> LocalReads::creditsOf(const QList<qint64>& trackIds, bool allCredits) const {
    QHash<qint64, QList<Credit>> credits;
    auto collect = [&](SqliteStatement& rows, const QSet<qint64>* keep) {
        while (rows.step()) {
            const qint64 trackId = rows.int64(0);
            // The set is given only for the full pass, which also meets composers of tracks nobody
            // asked for. The batches have already limited the tracks in SQL.
            if (keep && !keep->contains(trackId)) continue;
            // Columns are read by number and must follow the SELECT below: track, role, name,
            // instrument, artist. A role with no known name is kept as other rather than dropped.
            credits[trackId].append({creditRoleNamed(rows.optionalText(1)).value_or(CreditRole::other),
                                     rows.text(2), prefixed("r", rows.optionalInt64(4)), rows.optionalText(3)});
        }
    };
    const QString select = QStringLiteral("SELECT track_id, role, name, instrument, artist_id FROM track_credits WHERE ");
    // The single pass covers composers only, so a request for all credits is batched however many
    // tracks there are.
    if (allCredits || trackIds.size() <= composerScanAbove) {
        for (qsizetype start = 0; start < trackIds.size(); start += creditBatch) {
            const QList<qint64> batch = trackIds.mid(start, creditBatch);
            std::vector<SqlValue> values(batch.cbegin(), batch.cend());
            SqliteStatement rows =
                query(select + (allCredits ? QString() : QStringLiteral("role = 'composer' AND ")) +
                          QStringLiteral("track_id IN (") + placeholders(batch.size()) +
                          QStringLiteral(") ORDER BY track_id, position"),
                      values);
            collect(rows, nullptr);
        }
    } else {
        const QSet<qint64> keep(trackIds.cbegin(), trackIds.cend());
        SqliteStatement rows = query(select + QStringLiteral("role = 'composer' ORDER BY track_id, position"), {});
        collect(rows, &keep);
    }
    return credits;
}

QList<Track> LocalReads::tracksOf(SqliteStatement& rows, bool allCredits) const {
    return collectTracks(rows, allCredits, {});
}

// Reads all rows first and then fetches credits for the whole set, which avoids one statement per
// track. The rows must carry the track's own id in a column named id.
QList<Track> LocalReads::collectTracks(SqliteStatement& rows, bool allCredits,
                                       const std::function<void(const SqlRow&)>& eachRow) const {
    const SqlRow row(rows);
    QList<Track> tracks;
    QList<qint64> ids;
    while (rows.step()) {
        tracks.append(track(row, {}));
        ids.append(row.integer("id").value_or(0));
        // Called while the row is still current, so the callback can read columns that track
        // ignores. It runs once per track, in order, so lists it fills line up with the result.
        if (eachRow) eachRow(row);
    }
    const auto credits = creditsOf(ids, allCredits);
    // tracks and ids share their positions. value gives an empty list for a track the map does not
    // hold.
    for (qsizetype i = 0; i < tracks.size(); ++i) tracks[i].contributors = credits.value(ids[i]);
    return tracks;
}

// An IN list says nothing about the order of rows, so the rows are loaded in batches and then
// arranged by the ids asked for. Ids without a row are left out. For 9, 3, 5 with row 3 gone, the
// result is 9, 5. Only composer credits are loaded.
QList<Track> LocalReads::tracksInOrder(const QList<qint64>& ids) const {
    QList<Track> found;
    QList<qint64> foundIds;
    for (qsizetype start = 0; start < ids.size(); start += creditBatch) {
        const QList<qint64> chunk = ids.mid(start, creditBatch);
        std::vector<SqlValue> values(chunk.cbegin(), chunk.cend());
        SqliteStatement rows =
            query(QStringLiteral("SELECT * FROM tracks WHERE id IN (") + placeholders(chunk.size()) + QLatin1Char(')'), values);
        // Appending to foundIds for each row keeps it in step with found, so a position in one is
        // valid in the other.
        found.append(collectTracks(rows, false, [&](const SqlRow& row) { foundIds.append(row.integer("id").value_or(0)); }));
    }
    QHash<qint64, qsizetype> at;
    for (qsizetype i = 0; i < foundIds.size(); ++i) at.insert(foundIds[i], i);
    QList<Track> tracks;
    tracks.reserve(ids.size());
    for (const qint64 id : ids) {
        const auto place = at.constFind(id);
        if (place != at.cend()) tracks.append(std::move(found[*place]));
    }
    return tracks;
}

// Same arrangement as tracksInOrder, through a map from row number to album. The result can be
// shorter than ids, so positions in the two must not be matched.
QList<Album> LocalReads::albumsInOrder(const QList<qint64>& ids) const {
    QHash<qint64, Album> found;
    for (qsizetype start = 0; start < ids.size(); start += creditBatch) {
        const QList<qint64> chunk = ids.mid(start, creditBatch);
        std::vector<SqlValue> values(chunk.cbegin(), chunk.cend());
        SqliteStatement rows =
            query(QStringLiteral("SELECT * FROM albums WHERE id IN (") + placeholders(chunk.size()) + QLatin1Char(')'), values);
        const SqlRow row(rows);
        while (rows.step()) found.insert(row.integer("id").value_or(0), album(row));
    }
    QList<Album> albums;
    albums.reserve(ids.size());
    for (const qint64 id : ids) {
        const auto place = found.constFind(id);
        if (place != found.cend()) albums.append(*place);
    }
    return albums;
}

// The extra condition is pasted in as SQL and only library numbers are bound, so it must not
// contain a ? of its own. The same holds for albumsWhere and artistsWhere.
QList<Track> LocalReads::allTracks(const LibrarySelection& libraries, const QString& extra) const {
    SqliteStatement rows = query(
        QStringLiteral("SELECT * FROM tracks ") + libFilter(libraries, extra) + QStringLiteral(" ORDER BY lower(sort_title)"),
        argsOf(libraries));
    return tracksOf(rows);
}

QList<Album> LocalReads::albumsWhere(const LibrarySelection& libraries, const QString& extra) const {
    return recordsOf<Album>(QStringLiteral("SELECT albums.*, (SELECT COUNT(*) FROM tracks t WHERE t.album_id = "
                                           "albums.id) AS track_count FROM albums ") +
                                libFilter(libraries, extra) + QStringLiteral(" ORDER BY lower(sort_title)"),
                            argsOf(libraries), [this](const SqlRow& row) { return album(row); });
}

QList<Album> LocalReads::albumsForGenre(const QString& genre, const LibrarySelection& libraries) const {
    QList<Album> albums = albumsWhere(libraries);
    const QString wanted = caseFolded(genre);
    // Genres are stored as one text and only split in album, so the match is made on the finished
    // records. It ignores case and needs the whole name; an album without genres is removed. Title
    // order is kept.
    albums.removeIf([&](const Album& album) {
        return std::none_of(album.genres.cbegin(), album.genres.cend(),
                            [&](const QString& g) { return caseFolded(g) == wanted; });
    });
    return albums;
}

QList<Artist> LocalReads::artistsWhere(const LibrarySelection& libraries, const QString& extra) const {
    return recordsOf<Artist>(QStringLiteral("SELECT * FROM artists ") + libFilter(libraries, extra) +
                                 QStringLiteral(" ORDER BY lower(sort_name)"),
                             argsOf(libraries), [this](const SqlRow& row) { return artist(row); });
}

// Finds tracks by the artist's own number and also all tracks of albums that credit the artist. ?1
// appears twice but is one parameter, so one value is bound. The inner join leaves out tracks
// without an album.
QList<Track> LocalReads::tracksForArtist(const QString& artistId) const {
    SqliteStatement rows = query(
        QStringLiteral("SELECT t.* FROM tracks t JOIN albums b ON b.id = t.album_id WHERE t.artist_id = ?1 OR b.id IN "
                       "(SELECT album_id FROM album_artists WHERE artist_id = ?1) ORDER BY b.year, "
                       "lower(b.sort_title), COALESCE(t.disc_no, 1), COALESCE(t.track_no, 0)"),
        {num(artistId)});
    return tracksOf(rows);
}

// DISTINCT lets each combination of library and genre text be split once, not once per track.
// Spellings that differ in case remain separate genres.
QList<Genre> LocalReads::genres(const LibrarySelection& libraries) const {
    SqliteStatement rows =
        query(QStringLiteral("SELECT DISTINCT library_id, genres FROM tracks ") + libFilter(libraries), argsOf(libraries));
    QStringList order;
    QHash<QString, QSet<QString>> librariesOf;
    while (rows.step()) {
        const QString library = QStringLiteral("l") + QString::number(rows.int64(0));
        for (const auto& genre : LocalDb::splitGenres(rows.optionalText(1))) {
            // The hash has no fixed order, so first appearance is noted here. The stable sort
            // below then keeps names that differ only in case in that order.
            if (!librariesOf.contains(genre)) order.append(genre);
            librariesOf[genre].insert(library);
        }
    }
    QList<Genre> genres;
    for (const auto& name : order) {
        Genre genre{name, {}};
        for (const auto& library : libraries_) {
            // Going through libraries_ gives a steady order, and leaves out numbers that list does
            // not hold.
            if (librariesOf[name].contains(library.id)) genre.libraries.append(library);
        }
        genres.append(genre);
    }
    std::stable_sort(genres.begin(), genres.end(),
                     [](const Genre& a, const Genre& b) { return a.name.toLower() < b.name.toLower(); });
    return genres;
}

QList<Track> LocalReads::genreRadio(const QString& genre, const LibrarySelection& libraries) const {
    std::vector<SqlValue> values = argsOf(libraries);
    // Separators around both sides make the match cover whole genres. Rock is not found in Hard
    // Rock; Pop, because ; rock; does not occur in ; hard rock; pop; while Pop is found there.
    values.emplace_back(QStringLiteral("; ") + genre + QStringLiteral("; "));
    // The limit is the last mark in the SQL and so must be the last value.
    values.emplace_back(qint64(100));
    SqliteStatement rows =
        query(QStringLiteral("SELECT * FROM tracks ") +
                  libFilter(libraries, QStringLiteral("instr('; ' || casefold(genres) || '; ', casefold(?)) > 0")) +
                  QStringLiteral(" ORDER BY RANDOM() LIMIT ?"),
              values);
    return tracksOf(rows);
}

// A count of 0 gives nothing, while SQLite takes a negative LIMIT as no limit.
QList<Track> LocalReads::randomTracks(qint64 count, const LibrarySelection& libraries) const {
    std::vector<SqlValue> values = argsOf(libraries);
    values.emplace_back(count);
    SqliteStatement rows =
        query(QStringLiteral("SELECT * FROM tracks ") + libFilter(libraries) + QStringLiteral(" ORDER BY RANDOM() LIMIT ?"),
              values);
    return tracksOf(rows);
}

// An album counts as played when its latest track was: tracks last played at 100 and 300 rank it
// at 300. Albums with no played track do not appear.
QList<Album> LocalReads::recentlyPlayed(qint64 limit, const LibrarySelection& libraries) const {
    std::vector<SqlValue> values = argsOf(libraries);
    values.emplace_back(limit);
    QString filter = libFilter(libraries);
    // Ties the library condition to the albums side of the join. Only the column name changes, so
    // the marks still match the bound values.
    filter.replace(QStringLiteral("library_id"), QStringLiteral("b.library_id"));
    // Only the played tracks are grouped, through their own index, rather than every track of
    // every album.
    return recordsOf<Album>(QStringLiteral("SELECT b.*, p.lp FROM (SELECT album_id, MAX(last_played) AS lp FROM tracks "
                                           "WHERE last_played IS NOT NULL GROUP BY album_id) p JOIN albums b ON "
                                           "b.id = p.album_id ") +
                                filter + QStringLiteral(" ORDER BY p.lp DESC LIMIT ?"),
                            values, [this](const SqlRow& row) { return album(row); });
}

SearchResults LocalReads::search(const QString& query, qint64 limit, const LibrarySelection& libraries,
                                 const SearchText* trackText, const SearchText* albumText) const {
    // The query is found as it is written: its own %, _ and \ are escaped (LIKE ... ESCAPE '\').
    QString literal = query.toLower();
    // The backslash has to be doubled first; done later, it would also double those added for %
    // and _. The query 50% becomes 50\% and the pattern %50\%%.
    literal.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    const QString pattern = QStringLiteral("%") + literal + QStringLiteral("%");
    // Builds the values in the order of the marks: libraries, the pattern once per LIKE, then the
    // limit. The number passed must equal the LIKEs in the SQL: one for artists, two for albums,
    // three for tracks.
    auto valuesWith = [&](int patterns) {
        std::vector<SqlValue> values = argsOf(libraries);
        for (int i = 0; i < patterns; ++i) values.emplace_back(pattern);
        values.emplace_back(limit);
        return values;
    };
    auto asArtist = [this](const SqlRow& row) { return artist(row); };
    SearchResults results;
    results.artists = recordsOf<Artist>(
        QStringLiteral("SELECT * FROM artists ") +
            libFilter(libraries,
                      // Correlated lookups by artist over the credit tables' indexes, so that only the
                      // names that match are checked, rather than a list of every credit made per search.
                      QStringLiteral("lower(name) LIKE ? ESCAPE '\\' AND (EXISTS (SELECT 1 FROM track_artists WHERE "
                                     "artist_id = artists.id) OR EXISTS (SELECT 1 FROM album_artists WHERE artist_id = "
                                     "artists.id) OR id IN (SELECT artist_id FROM albums WHERE artist_id IS NOT NULL))")) +
            QStringLiteral(" ORDER BY lower(sort_name) LIMIT ?"),
        valuesWith(1), asArtist);
    // Composers are searched apart from artists, so a person credited as both can appear in both
    // lists.
    results.composers = recordsOf<Artist>(
        QStringLiteral("SELECT * FROM artists ") +
            libFilter(libraries, QStringLiteral("lower(name) LIKE ? ESCAPE '\\' AND EXISTS (SELECT 1 FROM track_credits "
                                                "WHERE artist_id = artists.id AND role = 'composer')")) +
            QStringLiteral(" ORDER BY lower(sort_name) LIMIT ?"),
        valuesWith(1), asArtist);
    // The search in memory gets the lower-cased query without the LIKE escapes, which would
    // otherwise be looked for as text.
    const QByteArray folded = query.toLower().toUtf8();
    const bool inMemory = SearchText::answers(folded);
    // Left unset when no libraries are chosen, which is not the same as an empty list.
    std::optional<QList<qint64>> numbers;
    if (libraries) numbers = libArgs(libraries);
    // Memory is used only if the caller passed a search text and it can answer this query;
    // otherwise SQL does the work. Albums and tracks decide this separately.
    if (albumText && inMemory) {
        results.albums = albumsInOrder(albumText->find(folded, limit, numbers));
    } else {
        // Ties as SQLite reads the rows: by row id, or under a folder choice through the index of
        // folder and key (see the tracks below).
        results.albums = recordsOf<Album>(
            QStringLiteral("SELECT * FROM albums ") +
                libFilter(libraries,
                          QStringLiteral("(lower(title) LIKE ? ESCAPE '\\' OR lower(artist_name) LIKE ? ESCAPE '\\')")) +
                QStringLiteral(" ORDER BY lower(sort_title), ") +
                (libraries ? QStringLiteral("library_id, key") : QStringLiteral("id")) + QStringLiteral(" LIMIT ?"),
            valuesWith(2), [this](const SqlRow& row) { return album(row); });
    }
    if (trackText && inMemory) {
        // find returns row numbers in result order, and tracksInOrder keeps that order while
        // loading the rows.
        results.tracks = tracksInOrder(trackText->find(folded, limit, numbers));
    } else {
        // Ties keep the order in which SQLite reads the rows: by row id, or under a folder choice
        // folder by folder through the folder index, then by row id. Written out so that the
        // search text in memory can give the same order whatever plan SQLite picks.
        SqliteStatement tracks = this->query(
            QStringLiteral("SELECT * FROM tracks ") +
                libFilter(libraries, QStringLiteral("(lower(title) LIKE ? ESCAPE '\\' OR lower(artist) LIKE ? ESCAPE '\\' "
                                                    "OR lower(album) LIKE ? ESCAPE '\\')")) +
                QStringLiteral(" ORDER BY lower(sort_title), ") +
                (libraries ? QStringLiteral("library_id, id") : QStringLiteral("id")) + QStringLiteral(" LIMIT ?"),
            valuesWith(3));
        results.tracks = tracksOf(tracks);
    }
    // Playlists are searched whatever libraries are chosen, so the values are just the pattern and
    // the limit.
    results.playlists = recordsOf<Playlist>(
        QStringLiteral("SELECT * FROM playlists WHERE lower(title) LIKE ? ESCAPE '\\' ORDER BY lower(title) LIMIT ?"),
        {pattern, limit}, [this](const SqlRow& row) { return playlist(row); });
    return results;
}

// The item's own id is selected as item_id, so that id remains the track's, as track and the
// credit lookup expect. A track listed twice gives two items, told apart by these ids.
QList<PlaylistItem> LocalReads::playlistItems(const QString& playlistId) const {
    SqliteStatement rows = query(QStringLiteral("SELECT i.id AS item_id, t.* FROM playlist_items i JOIN tracks t ON "
                                                "t.id = i.track_id WHERE i.playlist_id = ? ORDER BY i.position"),
                                 {num(playlistId)});
    QStringList itemIds;
    const QList<Track> tracks = collectTracks(rows, false, [&](const SqlRow& row) {
        itemIds.append(QString::number(row.integer("item_id").value_or(0)));
    });
    QList<PlaylistItem> items;
    // Both lists were filled row by row in the same loop, so equal positions belong to the same
    // playlist entry. Item ids are plain numbers without a letter.
    for (qsizetype i = 0; i < tracks.size(); ++i) items.append({itemIds[i], tracks[i]});
    return items;
}

} // namespace ks
