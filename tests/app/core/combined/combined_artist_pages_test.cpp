/*
 * Checks the answers behind an artist's page: tracks, own albums, appearances and credits. Each
 * test fills the fake server, and where the index matters also saves one built from older tracks,
 * then lays kept values over both and compares ids in order. Kept artists are given by name and in
 * lower case in several places, so the answers depend on matching names to listed or indexed
 * artists without regard to case. The order of set-up counts: the index is saved before its pass
 * runs, and kept values come after.
 */
#include "tests/app/core/combined/artist_lists_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace kstest;
using ks::ItemKind;
using ks::MetadataField;
using ArtistPagesTest = ArtistListsTest;

// Works on its own copy of the track. A nullopt leaves the field without a value, which the
// ordering test needs for a missing year, disc and number.
ks::Track numbered(ks::Track track, std::optional<qint64> year, const QString& album, std::optional<qint64> disc,
                   std::optional<qint64> number) {
    track.year = year;
    track.albumTitle = album;
    track.discNumber = disc;
    track.index = number;
    return track;
}

QStringList albumIds(const QList<ks::Album>& albums) { return idsOf(albums); }

// Here the index is the only thing that ties most of the tracks to "ix", because the server's own
// tracks lose that credit further down.
TEST_F(ArtistPagesTest, AnArtistTheSourceGivesNoTracksGetsTheIndexTracksInOrder) {
    // The index was built when these tracks credited "Indexed"; the server no longer says so.
    const ks::ArtistRef indexed{QStringLiteral("Indexed"), QStringLiteral("ix")};
    // Listed out of order on purpose, so that the expected list can come only from sorting. "a"
    // and "A" are one album title in two spellings.
    QList<ks::Track> then{
        numbered(track(QStringLiteral("late")), 2001, QStringLiteral("B"), 1, 1),
        numbered(track(QStringLiteral("nonumber")), 1999, QStringLiteral("a"), 1, std::nullopt),
        numbered(track(QStringLiteral("second")), 1999, QStringLiteral("A"), 1, 2),
        numbered(track(QStringLiteral("disc2")), 1999, QStringLiteral("A"), 2, 1),
        numbered(track(QStringLiteral("noyear")), std::nullopt, QStringLiteral("Z"), std::nullopt, 5),
        numbered(track(QStringLiteral("renamed")), 1990, QStringLiteral("A"), 1, 1),
        numbered(track(QStringLiteral("stillhers")), 1990, QStringLiteral("A"), 1, 2),
    };
    for (ks::Track& each : then) each.artists = {indexed};
    // Built without albums: what the index knows of this artist comes from the track credits
    // alone.
    app::ArtistsIndexBuilder builder(QStringLiteral("plex:one"), {}, {}, std::nullopt, std::nullopt);
    builder.add(then);
    runTask(indexStore.save(builder.finish()));
    // The pass runs while the server still has no tracks; they are set only after their credits
    // have been stripped.
    runTask(indexing.firstArtistsPass(std::nullopt));
    // Takes the artist out of the tracks the server will give, leaving the saved index as it was.
    for (ks::Track& each : then) {
        each.artists.clear();
        each.artistName = QStringLiteral("Somebody");
    }
    server.allTracks = then;
    // Kept artists: one track now names someone else, another still names her.
    keep(ItemKind::track, QStringLiteral("renamed"), MetadataField::artist, QStringList{QStringLiteral("Other")});
    // The lower-case "indexed" has to match "Indexed", and being named second is enough to keep
    // the track.
    keep(ItemKind::track, QStringLiteral("stillhers"), MetadataField::artist,
         QStringList{QStringLiteral("Other"), QStringLiteral("indexed")});

    // Sorted by year, then album without regard to case, then disc, then number. The track without
    // a year comes first, then 1990, then 1999: disc 1 number 2, disc 1 without a number, disc 2;
    // 2001 is last. "renamed" would have led 1990, but its kept artists leave her out.
    const QList<ks::Track> tracks = runTask(combined.tracksForArtist(QStringLiteral("s~ix")));
    EXPECT_EQ(idsOf(tracks), (QStringList{QStringLiteral("s~noyear"), QStringLiteral("s~stillhers"),
                                          QStringLiteral("s~second"), QStringLiteral("s~nonumber"),
                                          QStringLiteral("s~disc2"), QStringLiteral("s~late")}));
}

// Moves album b1 from one artist to another by a kept value alone; the server's data stays as it
// is throughout.
TEST_F(ArtistPagesTest, TracksFollowKeptAlbumArtistsAndTheWrittenArtists) {
    ks::Album fromA = kstest::albumIn(QStringLiteral("b1"), QStringLiteral("One"), music);
    fromA.artistName = QStringLiteral("Ay");
    fromA.artistId = QStringLiteral("a");
    ks::Album ofB = kstest::albumIn(QStringLiteral("b2"), QStringLiteral("Two"), music);
    ofB.artistName = QStringLiteral("Bee");
    ofB.artistId = QStringLiteral("b");
    server.allAlbums = {fromA, ofB};
    // The artist's name and id go into the credits, and the name also into the track's plain
    // artist text, so both agree.
    const auto by = [this](const QString& id, const QString& album, const QString& artistId, const QString& name) {
        ks::Track made = track(id, album);
        made.artistName = name;
        made.artists = {{name, artistId}};
        return made;
    };
    // t4 sits on Bee's album but is credited to "Ann & Bo", so it must stay out of Bee's tracks
    // below.
    server.allTracks = {by(QStringLiteral("t1"), QStringLiteral("b1"), QStringLiteral("a"), QStringLiteral("Ay")),
                        by(QStringLiteral("t2"), QStringLiteral("b1"), QStringLiteral("a"), QStringLiteral("Ay")),
                        by(QStringLiteral("t3"), QStringLiteral("b2"), QStringLiteral("b"), QStringLiteral("Bee")),
                        by(QStringLiteral("t4"), QStringLiteral("b2"), QStringLiteral("ab"), QStringLiteral("Ann & Bo"))};
    server.allArtists = {artist(QStringLiteral("a"), QStringLiteral("Ay"), music),
                         artist(QStringLiteral("b"), QStringLiteral("Bee"), music)};
    runTask(combined.artists(std::nullopt));

    // The kept "bee" has to find the listed artist "Bee" with id "b". With it the whole album
    // changes hands, tracks included.
    keep(ItemKind::album, QStringLiteral("b1"), MetadataField::albumArtist, QStringList{QStringLiteral("bee")});
    // t1 and t2 still credit Ay as track artist, yet her list is empty: the kept album artist
    // decides here.
    EXPECT_TRUE(runTask(combined.tracksForArtist(QStringLiteral("s~a"))).isEmpty());
    // Bee's own track t3 stays in front and the tracks of the moved album follow; the albums below
    // keep the same order, b2 before b1.
    EXPECT_EQ(idsOf(runTask(combined.tracksForArtist(QStringLiteral("s~b")))),
              (QStringList{QStringLiteral("s~t3"), QStringLiteral("s~t1"), QStringLiteral("s~t2")}));
    EXPECT_EQ(idsOf(runTask(combined.albumsForArtist(QStringLiteral("s~b")))),
              (QStringList{QStringLiteral("s~b2"), QStringLiteral("s~b1")}));

    // A made-up part has the tracks of the written artist; no source is asked about it.
    split(QStringLiteral("s~ab"), QStringLiteral("Ann & Bo"),
          {{QStringLiteral("Ann"), std::nullopt}, {QStringLiteral("Bo"), std::nullopt}});
    // Forgets the earlier calls, so that the check on the last line sees only those made for the
    // split part.
    server.clearCalls();
    // The id of a made-up part holds the library and the lower-cased name: "Ann" in L becomes
    // "s~@split:L:ann". The server doesn't know such an id, so it must be asked for "ab", the
    // artist as written.
    EXPECT_EQ(idsOf(runTask(combined.tracksForArtist(QStringLiteral("s~@split:L:ann")))), QStringList{QStringLiteral("s~t4")});
    EXPECT_EQ(server.callsTo(QStringLiteral("tracksForArtist")), QStringList{QStringLiteral("ab")});
}

// An appearance is an album of somebody else with a track that names the artist. The three checks
// build on each other, as kept values pile up and nothing is reset.
TEST_F(ArtistPagesTest, AppearancesLeaveOwnAlbumsAndFollowKeptValues) {
    const auto album = [this](const QString& id, const QString& artistId, const QString& name) {
        ks::Album made = kstest::albumIn(id, id, music);
        made.artistName = name;
        made.artistId = artistId;
        return made;
    };
    // `artists` must not be empty: the first one also becomes the track's plain artist text. It is
    // read before the list is moved from.
    const auto on = [this](const QString& id, const QString& albumId, QList<ks::ArtistRef> artists) {
        ks::Track made = track(id, albumId);
        made.artistName = artists.first().name;
        made.artists = std::move(artists);
        return made;
    };
    const ks::ArtistRef x{QStringLiteral("Ex"), QStringLiteral("x")};
    const ks::ArtistRef y{QStringLiteral("Why"), QStringLiteral("y")};
    const ks::ArtistRef z{QStringLiteral("Zed"), QStringLiteral("z")};
    server.allAlbums = {album(QStringLiteral("b1"), QStringLiteral("y"), QStringLiteral("Why")),
                        album(QStringLiteral("b2"), QStringLiteral("x"), QStringLiteral("Ex")),
                        album(QStringLiteral("b3"), QStringLiteral("z"), QStringLiteral("Zed")),
                        album(QStringLiteral("b4"), QStringLiteral("y"), QStringLiteral("Why")),
                        album(QStringLiteral("b7"), QStringLiteral("w"), QStringLiteral("Wu")),
                        album(QStringLiteral("b8"), QStringLiteral("y"), QStringLiteral("Why"))};
    server.allAlbums[5].artists = {y, x}; // the server counts b8 among Ex's own albums
    server.allTracks = {on(QStringLiteral("t1"), QStringLiteral("b1"), {y, x}), on(QStringLiteral("t2"), QStringLiteral("b2"), {x}),
                        on(QStringLiteral("t3"), QStringLiteral("b3"), {z}), on(QStringLiteral("t4"), QStringLiteral("b4"), {y, x}),
                        on(QStringLiteral("t7"), QStringLiteral("b7"), {{QStringLiteral("Wu"), QStringLiteral("w")}}),
                        on(QStringLiteral("t8"), QStringLiteral("b8"), {y})};
    // The index remembers Ex on b7 and b8, and on its own b2.
    QList<ks::Track> then = server.allTracks;
    // Positions follow allTracks: 1 is t2, 4 is t7 and 5 is t8. For t7 and t8 the server itself
    // doesn't credit Ex, so only the index can bring in b7 or b8.
    then[1].artists = {x};
    then[4].artists = {{QStringLiteral("Wu"), QStringLiteral("w")}, x};
    then[5].artists = {y, x};
    app::ArtistsIndexBuilder builder(QStringLiteral("plex:one"), server.allAlbums, {}, std::nullopt, std::nullopt);
    builder.add(then);
    runTask(indexStore.save(builder.finish()));
    runTask(indexing.firstArtistsPass(std::nullopt));
    server.allArtists = {artist(QStringLiteral("x"), QStringLiteral("Ex"), music)};
    runTask(combined.artists(std::nullopt));

    // b1 and b4 come from the server's credits and b7 from the index. b2 is Ex's own, b8 lists Ex
    // among its album artists, and nothing on b3 names Ex yet.
    EXPECT_EQ(albumIds(runTask(combined.appearsOn(QStringLiteral("s~x")))),
              (QStringList{QStringLiteral("s~b1"), QStringLiteral("s~b4"), QStringLiteral("s~b7")}));

    // b4's kept album artist is now Ex: one of Ex's own albums. t3's kept artists now name Ex.
    keep(ItemKind::album, QStringLiteral("b4"), MetadataField::albumArtist, QStringList{QStringLiteral("Ex")});
    keep(ItemKind::track, QStringLiteral("t3"), MetadataField::artist, QStringList{QStringLiteral("Zed"), QStringLiteral("ex")});
    // b4 has left the appearances, and b3 joins at the end, after the album from the index.
    EXPECT_EQ(albumIds(runTask(combined.appearsOn(QStringLiteral("s~x")))),
              (QStringList{QStringLiteral("s~b1"), QStringLiteral("s~b7"), QStringLiteral("s~b3")}));
    // A track whose kept artists no longer name Ex takes its album out of the index's appearances.
    keep(ItemKind::track, QStringLiteral("t7"), MetadataField::artist, QStringList{QStringLiteral("Wu")});
    EXPECT_EQ(albumIds(runTask(combined.appearsOn(QStringLiteral("s~x")))),
              (QStringList{QStringLiteral("s~b1"), QStringLiteral("s~b3")}));
}

// Credits are grouped by role, each role with its albums, and a role found only in kept values is
// added after those of the server.
TEST_F(ArtistPagesTest, CreditsComeInRoleOrderWithKeptRolesLast) {
    const ks::Credit conductor{ks::CreditRole::conductor, QStringLiteral("Cee"), QStringLiteral("c"), std::nullopt};
    const ks::Credit performer{ks::CreditRole::performer, QStringLiteral("Cee"), QStringLiteral("c"), std::nullopt};
    ks::Track led = track(QStringLiteral("t1"), QStringLiteral("b1"));
    // Given with the performer first, so that "conductor" in front of "performer" in the answer
    // shows the sorting.
    led.contributors = {performer, conductor};
    ks::Track read = track(QStringLiteral("t2"), QStringLiteral("b2"));
    server.allTracks = {led, read};
    server.allAlbums = {kstest::albumIn(QStringLiteral("b1"), QStringLiteral("One"), music),
                        kstest::albumIn(QStringLiteral("b2"), QStringLiteral("Two"), music)};
    server.allArtists = {artist(QStringLiteral("c"), QStringLiteral("Cee"), music)};
    runTask(combined.artists(std::nullopt));
    // A kept narrator is a composer credit.
    keep(ItemKind::track, QStringLiteral("t2"), MetadataField::narrator, QStringLiteral("cee"));

    // Each pair is flattened to text such as "conductor=s~b1", so one comparison covers the roles,
    // their albums and both orders. b1 appears twice, as Cee holds two roles on it.
    const ks::CreditedAlbums credits = runTask(combined.creditedOn(QStringLiteral("s~c")));
    QStringList roles;
    for (const auto& [role, albums] : credits)
        roles.append(ks::toString(role) + QLatin1Char('=') + albumIds(albums).join(QLatin1Char(',')));
    EXPECT_EQ(roles, (QStringList{QStringLiteral("conductor=s~b1"), QStringLiteral("performer=s~b1"),
                                  QStringLiteral("composer=s~b2")}));
}

} // namespace
