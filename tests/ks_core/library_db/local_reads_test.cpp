/*
 * Checks what LocalReads returns for rows planted directly in a real database: id parsing, library
 * filters, the mapping of columns to track fields, ordering, search and the number of credit
 * queries. The fixture opens the database, adds two libraries with fixed ids and offers helpers
 * that insert tracks and credits by SQL, bypassing the upsert. Albums and artists exist only after
 * rebuildIndex, so tests that read them insert first, rebuild each library and then query. One
 * test runs each search twice, by SQL and over a SearchText built beforehand, and demands
 * identical output.
 */
#include "ks_core/base/error.h"
#include "ks_core/library_db/local_db.h"
#include "ks_core/library_db/local_reads.h"
#include "ks_core/library_db/search_text.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <map>

using ks::LocalReads;

namespace {

// Separates the names inside one text column, such as artists and moods. Genres use "; " instead.
const QChar unit(0x1F);

// One tracks row; columns not named keep the schema's defaults.
struct Row {
    qint64 library = 1;
    QString title;
    QString artist = QStringLiteral("Artist");
    QString albumArtist = QStringLiteral("Artist");
    QString album = QStringLiteral("Album");
    // The variant's type decides how the value is bound, so whole numbers are written as
    // qint64(...) in the tests. The map keeps the columns sorted by name, an order add() relies
    // on.
    std::map<QString, std::variant<qint64, double, QString>> more; // other columns by name
};

class LocalReadsTest : public testing::Test {
protected:
    // Sets the library ids itself, so tests can write "l1" and "l2" without looking them up.
    void SetUp() override {
        local.emplace(ks::LocalDb::open(dir.filePath(QStringLiteral("library.db"))));
        local->db().exec(QStringLiteral("INSERT INTO libraries(id, name, path) VALUES (1, 'Music', '/music'), (2, 'Books', '/books')"));
    }

    // Makes a new reader per call. Books is listed before Music on purpose: the genre test expects
    // libraries in this order, not in order of id.
    LocalReads reads() { return LocalReads(*local, {{"l2", "Books"}, {"l1", "Music"}}); }

    // Inserts one track and returns its row id. The path comes from a counter, so tracks with
    // equal titles never clash on it.
    qint64 add(const Row& row) {
        QStringList columns{"library_id", "path", "mtime", "size", "title", "sort_title", "artist", "album_artist", "album"};
        // The map is walked here for the names and again below for the values. Both walks run in
        // the same sorted order, which keeps each value under its own column.
        for (const auto& [column, value] : row.more) columns.append(column);
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i) marks.append(QStringLiteral("?"));
        auto insert = local->db().prepare(QStringLiteral("INSERT INTO tracks(%1) VALUES (%2)")
                                              .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        insert.bindAll(row.library, QStringLiteral("/music/%1").arg(++paths), qint64(0), qint64(0), row.title,
                       ks::LocalDb::sortKey(row.title), row.artist, row.albumArtist, row.album);
        // The nine fixed values above take parameters 1 to 9. The index is raised before each
        // bind, so the first extra column goes to parameter 10.
        int index = 9;
        for (const auto& [column, value] : row.more) std::visit([&](const auto& v) { insert.bind(++index, v); }, value);
        insert.step();
        // Read straight after the insert; another insert on this connection would replace the id.
        return local->db().lastInsertRowId();
    }

    void credit(qint64 track, int position, const QString& role, const QString& name) {
        local->db().run(QStringLiteral("INSERT INTO track_credits(track_id, position, role, name) VALUES (?, ?, ?, ?)"),
                        track, position, role, name);
    }

    QStringList titles(const QList<ks::Track>& tracks) {
        QStringList list;
        for (const auto& track : tracks) list.append(track.title);
        return list;
    }

    // Declared before the database, so it is destroyed after it and the file is closed when the
    // folder goes.
    QTemporaryDir dir;
    std::optional<ks::LocalDb> local;
    int paths = 0;
};

TEST_F(LocalReadsTest, libraryFilterAndIds) {
    // No choice and an empty choice are opposites: nullopt gives no condition and so all
    // libraries, while an empty list gives "IN ()", which SQLite accepts and which matches no row.
    EXPECT_EQ(LocalReads::libFilter(std::nullopt), QString());
    // One mark per library, with the extra condition joined by AND. The ids themselves come from
    // libArgs in the same order, so marks and arguments have to stay in step.
    EXPECT_EQ(LocalReads::libFilter(QStringList{"l1", "l2"}, QStringLiteral("rating > 0")),
              QStringLiteral("WHERE library_id IN (?,?) AND rating > 0"));
    EXPECT_EQ(LocalReads::libFilter(QStringList{}), QStringLiteral("WHERE library_id IN ()"));
    EXPECT_EQ(LocalReads::libArgs(QStringList{"l2", "l1"}), (QList<qint64>{2, 1}));

    add({.title = "Song"});
    EXPECT_TRUE(reads().allTracks(QStringList{}).isEmpty()); // an empty selection matches nothing
    EXPECT_EQ(reads().allTracks(QStringList{"l1"}).size(), 1);
    // After the letter only a whole number will do. Reading "l1.5" or "l 1" as library 1 would
    // answer for a library nobody named.
    for (const char* bad : {"l", "lx", "l1.5", "l 1"}) EXPECT_THROW(LocalReads::libArgs(QStringList{bad}), ks::Error) << bad;
    EXPECT_THROW(reads().tracksForArtist(QStringLiteral("rabc")), ks::Error);
}

TEST_F(LocalReadsTest, trackRowsBecomeTracks) {
    // Packs the awkward cases into one row: a year of 0, a blank entry between two genres, and an
    // album artist "B" whose name among the track artists is written "b".
    const qint64 id = add({.title = "The Song",
                           .artist = "A; B",
                           .albumArtist = "B",
                           .more = {{"artists", QStringLiteral("A") + unit + "b"},
                                    {"artist_id", qint64(7)},
                                    {"year", qint64(0)},
                                    {"original_year", qint64(1969)},
                                    {"track_no", qint64(3)},
                                    {"duration_ms", qint64(61'500)},
                                    {"rating", qint64(8)},
                                    {"last_played", qint64(1'700'000'000'000)},
                                    {"genres", QStringLiteral("Rock; ; Pop")},
                                    {"moods", QStringLiteral("Calm") + unit + "Dark"},
                                    {"series_part", 1.5},
                                    {"grouping_tag", QStringLiteral("Set")}}});
    credit(id, 0, QStringLiteral("composer"), QStringLiteral("Carl"));
    // A role that CreditRole has no value for, to see what becomes of it when read.
    credit(id, 1, QStringLiteral("soloist"), QStringLiteral("Sam"));

    const auto tracks = reads().allTracks(std::nullopt);
    ASSERT_EQ(tracks.size(), 1);
    const ks::Track& track = tracks[0];
    EXPECT_EQ(track.id, QStringLiteral("t%1").arg(id));
    EXPECT_EQ(track.sortTitle, QStringLiteral("Song"));
    // The names come from the artists column, not from splitting "A; B". The row has only one
    // artist id, 7, and it lands on "b", which equals the album artist apart from case; "A" stays
    // without an id.
    EXPECT_EQ(track.artists, (QList<ks::ArtistRef>{{"A", std::nullopt}, {"b", QStringLiteral("r7")}}));
    EXPECT_EQ(track.artistId, QStringLiteral("r7"));
    // The stored 0 means no year and must not surface as the year 0. The original year is mapped
    // on its own and doesn't fill the gap.
    EXPECT_FALSE(track.year.has_value());
    EXPECT_EQ(track.originalYear, 1969);
    EXPECT_EQ(track.index, 3);
    EXPECT_EQ(ks::wholeMilliseconds(track.duration), 61'500);
    EXPECT_EQ(track.rating, 8.0);
    EXPECT_EQ(ks::epochMilliseconds(*track.lastPlayed), 1'700'000'000'000);
    // "Rock; ; Pop" splits into three parts, and the blank middle one is dropped.
    EXPECT_EQ(track.genres, (QStringList{"Rock", "Pop"}));
    EXPECT_EQ(track.moods, (QStringList{"Calm", "Dark"}));
    EXPECT_EQ(track.seriesPart, 1.5);
    EXPECT_EQ(track.grouping, QStringLiteral("Set"));
    EXPECT_EQ(track.mediaKey, track.file.value_or(QString()));
    EXPECT_EQ(track.library, (ks::Library{"l1", "Music"}));
    // allTracks carries composers only.
    EXPECT_EQ(track.contributors, (QList<ks::Credit>{{ks::CreditRole::composer, "Carl", std::nullopt, std::nullopt}}));
    // Passing true asks for every role. The unknown "soloist" is kept as other rather than lost,
    // at its place after the composer.
    EXPECT_EQ(reads().creditsOf({id}, true).value(id).at(1).role, ks::CreditRole::other);
}

TEST_F(LocalReadsTest, albumsArtistsAndArtistPagesAfterARebuild) {
    // Inserted in an order that differs from the expected one, so the artist page can't pass by
    // returning rows as they were written.
    add({.title = "Two", .albumArtist = "Duo", .album = "Later", .more = {{"year", qint64(2001)}, {"disc_no", qint64(2)}}});
    add({.title = "One", .albumArtist = "Duo", .album = "Later", .more = {{"year", qint64(2001)}}});
    add({.title = "Zero", .albumArtist = "Duo", .album = "Later", .more = {{"year", qint64(2001)}, {"track_no", qint64(1)}}});
    add({.title = "Early",
         .albumArtist = "Duo",
         .album = "Undated",
         .more = {{"album_artists", QStringLiteral("Duo") + unit + "Guest"}, {"genres", QStringLiteral("Jazz")}}});
    add({.library = 2, .title = "Chapter", .artist = "Reader", .albumArtist = "Reader", .album = "Book"});
    // Each rebuild covers one library, so both are needed before albums and artists are read.
    local->rebuildIndex(1);
    local->rebuildIndex(2);

    const auto albums = reads().albumsWhere(QStringList{"l1"});
    ASSERT_EQ(albums.size(), 2);
    EXPECT_EQ(albums[0].title, QStringLiteral("Later"));
    EXPECT_EQ(albums[0].trackCount, 3);
    // The album has two artists because its track's album_artists column names two. Guest gets an
    // artist id as well, although no track has Guest as its only album artist.
    EXPECT_EQ(albums[1].artists.size(), 2);
    EXPECT_EQ(albums[1].artists[1].name, QStringLiteral("Guest"));
    EXPECT_TRUE(albums[1].artists[1].id.value_or(QString()).startsWith(QLatin1Char('r')));
    // The column holds "Jazz"; asking for "jazz" must still find the album.
    EXPECT_EQ(reads().albumsForGenre(QStringLiteral("jazz"), std::nullopt).size(), 1);

    const auto artists = reads().artistsWhere(std::nullopt, QStringLiteral("name = 'Duo'"));
    ASSERT_EQ(artists.size(), 1);
    // No year first; no disc counts as disc 1; no track number before track 1.
    EXPECT_EQ(titles(reads().tracksForArtist(artists[0].id)), (QStringList{"Early", "One", "Zero", "Two"}));
}

TEST_F(LocalReadsTest, genresAndGenreRadio) {
    // The rows tell three things apart: whole genres against parts of a name ("Hard Rock" and
    // "Rock"), upper and lower case, and tracks inside and outside the chosen library.
    add({.title = "a", .more = {{"genres", QStringLiteral("Hard Rock; Rock")}}});
    add({.title = "b", .more = {{"genres", QStringLiteral("Hard Rock")}}});
    add({.title = "c", .more = {{"genres", QStringLiteral("rock; Ambient")}}});
    add({.library = 2, .title = "d", .more = {{"genres", QStringLiteral("Rock")}}});

    const auto genres = reads().genres(std::nullopt);
    QStringList names;
    for (const auto& genre : genres) names.append(genre.name);
    // The list keeps "Rock" and "rock" as separate genres, each in its stored spelling, though the
    // radio below treats them as one.
    EXPECT_EQ(names, (QStringList{"Ambient", "Hard Rock", "Rock", "rock"}));
    // Index 2 is "Rock", found in library 1 through a and in library 2 through d.
    EXPECT_EQ(genres[2].libraries, (QList<ks::Library>{{"l2", "Books"}, {"l1", "Music"}}));

    QStringList radio = titles(reads().genreRadio(QStringLiteral("Rock"), QStringList{"l1"}));
    // The test makes no claim about the order of the radio, so the titles are sorted before
    // comparing. Track b is left out because "Hard Rock" only contains the word, and d because its
    // library was not chosen.
    radio.sort();
    EXPECT_EQ(radio, (QStringList{"a", "c"}));
}

TEST_F(LocalReadsTest, recentlyPlayedAndPlaylists) {
    const qint64 old = add({.title = "old", .album = "Old", .more = {{"last_played", qint64(1000)}}});
    const qint64 fresh = add({.title = "new", .album = "New", .more = {{"last_played", qint64(5000)}, {"duration_ms", qint64(2000)}}});
    add({.title = "never", .album = "Never"});
    // recentlyPlayed returns albums, which come from the index, so it needs the rebuild.
    local->rebuildIndex(1);

    QStringList recent;
    for (const auto& album : reads().recentlyPlayed(10, QStringList{"l1"})) recent.append(album.title);
    // The latest play comes first, and the album that was never played is absent rather than last.
    EXPECT_EQ(recent, (QStringList{"New", "Old"}));

    local->db().run(QStringLiteral("INSERT INTO playlists(id, title, created) VALUES (4, 'Mix 100%', 0)"));
    // The item written first gets position 1 and the second position 0. Returning items in the
    // order written, or by track id, would put "old" first and fail below.
    local->db().run(QStringLiteral("INSERT INTO playlist_items(id, playlist_id, track_id, position) VALUES (9, 4, ?, 1), (8, 4, ?, 0)"),
                    old, fresh);
    const auto items = reads().playlistItems(QStringLiteral("p4"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].itemId, QStringLiteral("8"));
    EXPECT_EQ(items[0].track.title, QStringLiteral("new"));

    // The percent sign is part of the playlist title and has to be searched as a character, not as
    // a LIKE wildcard.
    const auto found = reads().search(QStringLiteral("100%"), 10, std::nullopt);
    ASSERT_EQ(found.playlists.size(), 1);
    EXPECT_EQ(found.playlists[0].trackCount, 2);
    // Only one of the two tracks has a duration. The other adds nothing to the sum, but still
    // counts in trackCount.
    EXPECT_EQ(ks::wholeMilliseconds(found.playlists[0].duration), 2000);
}

// An album counts from the last play of any of its tracks, its unplayed tracks aside, and the
// limit applies after the library choice.
TEST_F(LocalReadsTest, recentlyPlayedOrdersAlbumsByTheirLatestPlayWithinTheChoice) {
    // The latest plays are A 9000, B 7000, C 8000 and D 9500, and E has none. B's older play of
    // 1000 must not pull it down, nor A's unplayed track hide its play.
    add({.title = "a1", .album = "A", .more = {{"last_played", qint64(9000)}}});
    add({.title = "a2", .album = "A"});
    add({.title = "b1", .album = "B", .more = {{"last_played", qint64(1000)}}});
    add({.title = "b2", .album = "B", .more = {{"last_played", qint64(7000)}}});
    add({.title = "c1", .album = "C", .more = {{"last_played", qint64(8000)}}});
    add({.library = 2, .title = "d1", .album = "D", .more = {{"last_played", qint64(9500)}}});
    add({.title = "e1", .album = "E"});
    local->rebuildIndex(1);
    local->rebuildIndex(2);

    const auto names = [](const QList<ks::Album>& albums) {
        QStringList list;
        for (const auto& album : albums) list.append(album.title);
        return list;
    };
    EXPECT_EQ(names(reads().recentlyPlayed(10, std::nullopt)), (QStringList{"D", "A", "C", "B"}));
    // D is the latest album overall but lies in library 2. Taking two albums first and filtering
    // afterwards would leave only A.
    EXPECT_EQ(names(reads().recentlyPlayed(2, QStringList{"l1"})), (QStringList{"A", "C"}));
    EXPECT_EQ(names(reads().recentlyPlayed(10, QStringList{"l1"})), (QStringList{"A", "C", "B"}));
    EXPECT_TRUE(reads().recentlyPlayed(10, QStringList{}).isEmpty());
}

TEST_F(LocalReadsTest, searchFindsTheQueryAsWrittenInEachKind) {
    const qint64 id = add({.title = "100% Live", .artist = "Band 100%", .albumArtist = "Band 100%"});
    // The near miss: with % as a wildcard, "100%" would match "1000 Days", "Band 1000" and "Comp
    // 1000" as well.
    const qint64 near = add({.title = "1000 Days", .artist = "Band 1000", .albumArtist = "Band 1000"});
    add({.title = "Other"});
    credit(id, 0, QStringLiteral("composer"), QStringLiteral("Comp 100%"));
    credit(near, 0, QStringLiteral("composer"), QStringLiteral("Comp 1000"));
    local->rebuildIndex(1);

    const auto found = reads().search(QStringLiteral("100%"), 10, QStringList{"l1"});
    EXPECT_EQ(titles(found.tracks), (QStringList{"100% Live"}));
    ASSERT_EQ(found.artists.size(), 1);
    EXPECT_EQ(found.artists[0].name, QStringLiteral("Band 100%"));
    ASSERT_EQ(found.composers.size(), 1);
    EXPECT_EQ(found.composers[0].name, QStringLiteral("Comp 100%"));
    // Both albums are titled "Album", so a match on the title alone would find none.
    EXPECT_EQ(found.albums.size(), 1); // its album artist holds 100%
}

TEST_F(LocalReadsTest, searchFoldsEveryLetterAndTakesWildcardsLiterally) {
    // Each group pairs a hit with a near miss. "Bjork Plain" shows that only case is folded and
    // accents are kept, "axb side" would match "a_b" if the underscore were a wildcard, and
    // "backslash" has the word but not the character.
    for (const char* title : {"Björk Live", "BJÖRK SESSIONS", "Bjork Plain", "a_b side", "axb side", "back\\slash",
                              "backslash", "ÆØÅ Songs"})
        add({.title = QString::fromUtf8(title)});
    // The expected titles are written in sorted order, where capitals precede small letters,
    // because the results are sorted before comparing.
    const struct {
        const char* query;
        QStringList titles;
    } cases[] = {
        {"björk", {"BJÖRK SESSIONS", "Björk Live"}},
        {"BJÖRK", {"BJÖRK SESSIONS", "Björk Live"}},
        {"æøå", {"ÆØÅ Songs"}},
        {"a_b", {"a_b side"}},
        {"_", {"a_b side"}},
        {"k\\s", {"back\\slash"}},
        {"%", {}},
        {"\\", {"back\\slash"}},
    };
    for (const auto& c : cases) {
        QStringList found = titles(reads().search(QString::fromUtf8(c.query), 10, std::nullopt).tracks);
        found.sort();
        EXPECT_EQ(found, c.titles) << c.query;
    }
}

// The search text in memory against the SQL scans: the same tracks and albums in the same order
// (ties of one sort title across folders and within one), for every kind of query, limit and
// folder choice.
TEST_F(LocalReadsTest, searchTextInMemoryFindsWhatTheSqlFinds) {
    // Mixes several scripts, characters special to LIKE, letters with unusual case forms and
    // titles that differ only in case. The "Same Song" rows alternate between libraries, so ties
    // tell row order from library order.
    const struct {
        qint64 library;
        const char* title;
        const char* artist;
        const char* album;
    } rows[] = {
        {2, "Same Song", "Artist", "Album"},   {1, "same song", "Artist", "Album"},  {2, "SAME SONG", "Other", "Album"},
        {1, "Same Song", "Band", "Same Album"}, {1, "Björk Live", "Björk", "Post"},  {2, "BJÖRK SESSIONS", "x", "y"},
        {1, "Café del Mar", "DJ", "Ibiza"},    {2, "Страна", "Группа", "Альбом"},    {1, "夜の歌", "歌手", "夜"},
        {1, "100% Live", "Band 100%", "100"},  {2, "a_b side", "a", "b"},           {1, "axb side", "a", "b"},
        {1, "back\\slash", "c", "d"},          {2, "ÆØÅ Songs", "Æ", "Ø"},           {1, "İstanbul", "KELVIN", "Kelvin"},
        {2, "Zed", "Zed Band", "Zed"},         {1, "Almost Same Song", "Artist", "Album"},
    };
    for (const auto& row : rows)
        add({.library = row.library, .title = QString::fromUtf8(row.title), .artist = QString::fromUtf8(row.artist),
             .albumArtist = QString::fromUtf8(row.artist), .album = QString::fromUtf8(row.album)});
    // A title with a NUL in it: LIKE reads only up to it.
    add({.title = QStringLiteral("before") + QChar(0) + QStringLiteral("after")});
    const qint64 composer = add({.title = QStringLiteral("Sonata"), .artist = QStringLiteral("Pianist")});
    credit(composer, 0, QStringLiteral("composer"), QStringLiteral("Composer"));
    local->rebuildIndex(1);
    local->rebuildIndex(2);

    // Both texts are read inside one transaction, so tracks and albums reflect the same state of
    // the database.
    local->db().exec(QStringLiteral("BEGIN"));
    const ks::SearchText tracks = ks::SearchText::tracks(*local);
    const ks::SearchText albums = ks::SearchText::albums(*local);
    local->db().exec(QStringLiteral("COMMIT"));
    // The 17 rows of the table, the title with the NUL and the sonata.
    ASSERT_EQ(tracks.size(), 19);
    ASSERT_GT(albums.size(), 10);

    const char* queries[] = {"same", "SAME SONG", "song", "s", "a", "björk", "BJÖRK", "ö", "café", "страна", "СТР",
                             "夜", "æøå", "100%", "%", "_", "a_b", "\\", "k\\s", "İ", "i̇", "\u212A", "kelvin",
                             "after", "before", "qzx", "", "zed band", "album", "e s", "sonata"};
    // All libraries, one, and both in reverse order, since a choice also changes how ties are
    // ordered.
    const std::optional<QStringList> choices[] = {std::nullopt, QStringList{"l1"}, QStringList{"l2", "l1"}};
    // Runs one search both ways; only the second call gets the prepared texts. Comparing the JSON
    // of each result covers all fields it writes out as well as the order. The count returned lets
    // the caller see that something was found at all.
    const auto same = [&](const QString& query, qint64 limit, const std::optional<QStringList>& choice) {
        const ks::SearchResults bySql = reads().search(query, limit, choice);
        const ks::SearchResults inMemory = reads().search(query, limit, choice, &tracks, &albums);
        QStringList sql;
        QStringList memory;
        for (const ks::Track& track : bySql.tracks) sql.append(QString::fromStdString(track.toJson().dump()));
        for (const ks::Album& album : bySql.albums) sql.append(QString::fromStdString(album.toJson().dump()));
        for (const ks::Track& track : inMemory.tracks) memory.append(QString::fromStdString(track.toJson().dump()));
        for (const ks::Album& album : inMemory.albums) memory.append(QString::fromStdString(album.toJson().dump()));
        EXPECT_EQ(memory, sql) << query.toStdString() << " limit " << limit << " folders "
                               << (choice ? choice->join(',').toStdString() : "all");
        return sql.size();
    };
    qsizetype found = 0;
    // Every query meets three limits and three choices, which makes 31 * 3 * 3 = 279 comparisons.
    // A limit of -1 means no limit, as in SQLite.
    for (const char* query : queries)
        for (const qint64 limit : {qint64(1), qint64(3), qint64(-1)})
            for (const auto& choice : choices) found += same(QString::fromUtf8(query), limit, choice);
    EXPECT_GT(found, 300); // the table finds plenty, not only nothing
    // A limit of 0 and an empty choice must both give nothing, although "s" matches many rows.
    EXPECT_EQ(same(QStringLiteral("s"), 0, std::nullopt), 0);
    EXPECT_EQ(same(QStringLiteral("s"), 6, QStringList{}), 0);

    // Ties of one sort title: row order, or under a folder choice folder by folder.
    const auto placed = [](const QList<ks::Track>& found) {
        QStringList list;
        for (const ks::Track& track : found) list.append(track.library.id + QLatin1Char(' ') + track.title);
        return list;
    };
    // "Almost Same Song" sorts first by title. The four others share one sort title and follow in
    // the order they were inserted: libraries 2, 1, 2, 1.
    EXPECT_EQ(placed(reads().search(QStringLiteral("same song"), 5, std::nullopt, &tracks, &albums).tracks),
              (QStringList{"l1 Almost Same Song", "l2 Same Song", "l1 same song", "l2 SAME SONG", "l1 Same Song"}));
    // With a choice, the ties of library 1 come before those of library 2, although the choice
    // names l2 first. The limit of 4 then leaves out "SAME SONG".
    EXPECT_EQ(placed(reads().search(QStringLiteral("same song"), 4, QStringList{"l2", "l1"}, &tracks, &albums).tracks),
              (QStringList{"l1 Almost Same Song", "l1 same song", "l1 Same Song", "l2 Same Song"}));
    // Credits come with the tracks found in memory too.
    const QList<ks::Track> sonata = reads().search(QStringLiteral("sonata"), 6, std::nullopt, &tracks, &albums).tracks;
    ASSERT_EQ(sonata.size(), 1);
    EXPECT_EQ(sonata[0].composers().size(), 1);
}

// Counts the credit queries that run on the connection.
int creditQueries(ks::SqliteDb& db, const std::function<void()>& work) {
    int count = 0;
    // SQLite calls back as a statement starts to run and passes its text as the last argument. The
    // test inserts say "INTO track_credits", so looking for "FROM track_credits" counts reads and
    // not those.
    sqlite3_trace_v2(
        db.handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* context, void*, void* sql) {
            if (std::string_view(static_cast<const char*>(sql)).find("FROM track_credits") != std::string_view::npos)
                ++*static_cast<int*>(context);
            return 0;
        },
        &count);
    work();
    // Turns the trace off before returning, because the callback holds a pointer to the local
    // count.
    sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);
    return count;
}

TEST_F(LocalReadsTest, creditsComeInBatchesOrOneComposerScan) {
    // One transaction around all the inserts saves a commit for each of the 2001 tracks.
    local->db().exec(QStringLiteral("BEGIN"));
    QList<qint64> ids;
    for (int i = 0; i < 2001; ++i) {
        ids.append(add({.title = QStringLiteral("t%1").arg(i)}));
        // True for 0, 1000 and 2000, so three tracks have a composer, spread over the start,
        // middle and end of the ids.
        if (i % 1000 == 0) credit(ids.last(), 0, QStringLiteral("composer"), QStringLiteral("C%1").arg(i));
    }
    // A credit that isn't a composer's, on a track that has no other. It shows up only when all
    // roles are asked for.
    credit(ids[1], 0, QStringLiteral("performer"), QStringLiteral("P"));
    local->db().exec(QStringLiteral("COMMIT"));

    QHash<qint64, QList<ks::Credit>> composers;
    // For this many ids, composers are read with one query instead of batch by batch. The
    // performer's track is missing from the result, which leaves 3.
    EXPECT_EQ(creditQueries(local->db(), [&] { composers = reads().creditsOf(ids); }), 1);
    EXPECT_EQ(composers.size(), 3);
    // All roles are fetched in batches. Five queries for 2001 ids fit batches of 500: four full
    // ones and a last one with a single id, so the test also catches a dropped remainder.
    EXPECT_EQ(creditQueries(local->db(), [&] { composers = reads().creditsOf(ids, true); }), 5);
    EXPECT_EQ(composers.size(), 4);
    // The shorter list goes in batches even for composers: 1001 ids take 500, 500 and 1. It ends
    // at index 1000, so the composer at 2000 is left out and two remain.
    EXPECT_EQ(creditQueries(local->db(), [&] { composers = reads().creditsOf(ids.mid(0, 1001)); }), 3);
    EXPECT_EQ(composers.size(), 2);
}

} // namespace
