/*
 * Exercises the functions that map Plex JSON items to tracks, albums, artists and playlists,
 * without a server or a backend. Items are read from JSON data files or written in place, and the
 * mapped fields are compared one by one. The mapping of a track or album takes its library from
 * the caller, so trackAt looks the library up first. Tests address the items of the data files by
 * position, so a new item there belongs at the end.
 */
#include "app/backends/plex/plex_mapping.h"
#include "ks_core/models/release_types.h"
#include "tests/support/test_data.h"

#include <gtest/gtest.h>

namespace {

using app::plex::Json;

// Unwraps the list of items with metadataOf. A file that is not valid JSON makes parse throw,
// which fails the calling test.
Json itemsOf(const QString& file) {
    return app::plex::metadataOf(Json::parse(kstest::readTestData(QStringLiteral("app/backends/plex/") + file).toStdString()));
}

// The one library known to these tests. Items of any other section have to get a library made up
// for them.
const QList<ks::Library> musicLibraries{ks::Library{QStringLiteral("3"), QStringLiteral("Music")}};

ks::Track trackAt(const Json& items, size_t index) {
    return app::plex::trackOf(items[index], app::plex::libraryFor(items[index], musicLibraries));
}

// An artist with an id shows as "Anna#400", one without as "Bo", so one comparison covers names,
// ids and order.
QStringList namesOf(const QList<ks::ArtistRef>& refs) {
    QStringList names;
    for (const auto& ref : refs) names.append(ref.name + (ref.id ? QLatin1Char('#') + *ref.id : QString()));
    return names;
}

TEST(PlexMapping, TracksTakeEveryFieldFromTheirItem) {
    const Json items = itemsOf(QStringLiteral("items.json"));
    // This test and the next use positions 0 to 3, so the count is checked before any item is
    // read.
    ASSERT_EQ(items.size(), 4u);
    const ks::Track track = trackAt(items, 0);
    EXPECT_EQ(track.id, QStringLiteral("501"));
    EXPECT_EQ(track.title, QStringLiteral("Night Drive"));
    EXPECT_EQ(track.sortTitle, QStringLiteral("Night Drive, The"));
    EXPECT_EQ(track.artistName, QStringLiteral("Anna feat. Bo"));
    // The credit "Anna feat. Bo" is split into two artists. Anna carries the id 400, the same as
    // artistId, and Bo has none.
    EXPECT_EQ(namesOf(track.artists), (QStringList{QStringLiteral("Anna#400"), QStringLiteral("Bo")}));
    // Taken over as it stands, with its lower case and the space at its end. A single name is not
    // split, so albumArtists stays empty.
    EXPECT_EQ(track.albumArtist, QStringLiteral("anna "));
    EXPECT_TRUE(track.albumArtists.isEmpty());
    EXPECT_EQ(track.artistId, QStringLiteral("400"));
    EXPECT_EQ(track.albumTitle, QStringLiteral("Roads"));
    EXPECT_EQ(track.albumId, QStringLiteral("500"));
    EXPECT_EQ(ks::wholeMilliseconds(track.duration), 241000);
    EXPECT_EQ(track.mediaKey, QStringLiteral("/library/parts/11/1690000000/file.flac"));
    EXPECT_EQ(track.file, QStringLiteral("/music/Anna/Roads/03 Night Drive.flac"));
    EXPECT_EQ(track.library.id, QStringLiteral("3"));
    EXPECT_EQ(track.library.name, QStringLiteral("Music"));
    EXPECT_EQ(track.thumb, QStringLiteral("/library/metadata/500/thumb/1690000000"));
    EXPECT_EQ(track.index, 3);
    EXPECT_EQ(track.discNumber, 1);
    EXPECT_EQ(track.year, 2019);
    EXPECT_EQ(track.codec, QStringLiteral("flac"));
    EXPECT_EQ(track.bitrate, 1011);
    EXPECT_EQ(track.rating, 8.0);
    EXPECT_EQ(track.sampleRate, 96000);
    EXPECT_EQ(track.bitDepth, 24);
    // Gains may be negative and are compared exactly, as nothing is rounded or rescaled on the
    // way.
    EXPECT_EQ(track.gain, -7.5);
    EXPECT_EQ(track.albumGain, -6.25);
    EXPECT_EQ(track.peak, 0.98);
    // A missing value stays unset and does not become 0, which would read as a real peak.
    EXPECT_EQ(track.albumPeak, std::nullopt);
    // Stops the test before the optional is dereferenced on the next line.
    ASSERT_TRUE(track.lastPlayed);
    EXPECT_EQ(ks::epochMilliseconds(*track.lastPlayed), 1'700'000'000'000);
    EXPECT_EQ(track.playCount, 4);
    ASSERT_TRUE(track.added);
    EXPECT_EQ(ks::epochMilliseconds(*track.added), 1'600'000'000'000);
    EXPECT_EQ(track.genres, (QStringList{QStringLiteral("Synthpop"), QStringLiteral("Pop")}));
    EXPECT_EQ(track.moods, QStringList{QStringLiteral("Calm")});
    EXPECT_TRUE(track.contributors.isEmpty());
}

// Text fields differ in what a missing value gives: the track without an artist has an empty
// artistName but an unset albumArtist. "Anna; Bo" is split into two album artists without ids,
// while the track's own artists list stays empty.
TEST(PlexMapping, TracksWithMissingOrOddValues) {
    struct Case {
        size_t index;
        QString artistName;
        std::optional<QString> albumArtist;
        QStringList albumArtists;
        std::optional<QString> codec;
        // Section 7 is not among musicLibraries, yet the track keeps that id.
        QString libraryId;
        QString mediaKey;
        bool played;
        bool added;
    };
    const QList<Case> cases{
        {1, QStringLiteral("Bo"), QStringLiteral("Bo"), {}, QStringLiteral("wav"), QStringLiteral("3"),
         QStringLiteral("/library/parts/13/file.wav"), false, false},
        {2, QString(), std::nullopt, {}, QStringLiteral("aiff"), QStringLiteral("7"), QString(), false, false},
        {3, QStringLiteral("Anna; Bo"), QStringLiteral("Anna; Bo"), {QStringLiteral("Anna"), QStringLiteral("Bo")},
         QStringLiteral("pcm"), QStringLiteral("3"), QString(), false, false},
    };
    const Json items = itemsOf(QStringLiteral("items.json"));
    for (const Case& c : cases) {
        const ks::Track track = trackAt(items, c.index);
        // Names the track in each failure message of this turn, as the checks below do not tell
        // the cases apart.
        SCOPED_TRACE(track.id.toStdString());
        EXPECT_EQ(track.artistName, c.artistName);
        EXPECT_TRUE(track.artists.isEmpty());
        EXPECT_EQ(track.albumArtist, c.albumArtist);
        EXPECT_EQ(namesOf(track.albumArtists), c.albumArtists);
        EXPECT_EQ(track.codec, c.codec);
        EXPECT_EQ(track.library.id, c.libraryId);
        EXPECT_EQ(track.mediaKey, c.mediaKey);
        EXPECT_EQ(track.lastPlayed.has_value(), c.played);
        EXPECT_EQ(track.added.has_value(), c.added);
        // The values from here on are the same for each case and so are not in the table: a
        // missing duration counts as zero, a missing sample rate stays unset.
        EXPECT_EQ(ks::wholeMilliseconds(track.duration), 0);
        EXPECT_FALSE(track.sampleRate);
    }
    // A section id that names no music library makes one up, which is none of them.
    const ks::Library madeUp = app::plex::libraryFor(items[2], musicLibraries);
    EXPECT_EQ(madeUp.name, QStringLiteral("Audiobooks"));
    EXPECT_FALSE(musicLibraries.contains(madeUp));
    // An item that names no section at all still gets a library, with "?" as its id.
    EXPECT_EQ(app::plex::libraryFor(Json{{"ratingKey", "9"}}, musicLibraries).id, QStringLiteral("?"));
}

TEST(PlexMapping, AMalformedItemFailsItsMapping) {
    // Each item breaks one strict key: ratingKey is missing, ratingKey is a number, index is a
    // string, Media is a string. By contrast, a wrong type in grandparentTitle or lastViewedAt
    // below is tolerated.
    const QList<Json> items{Json{{"title", "no key"}}, Json{{"ratingKey", 5}},
                            Json{{"ratingKey", "5"}, {"index", "3"}}, Json{{"ratingKey", "5"}, {"Media", "x"}}};
    for (const Json& item : items) EXPECT_ANY_THROW(app::plex::trackOf(item, musicLibraries[0])) << item.dump();
    // Lenient keys never fail.
    EXPECT_NO_THROW(app::plex::trackOf(Json{{"ratingKey", "5"}, {"grandparentTitle", 4}, {"lastViewedAt", "x"}},
                                       musicLibraries[0]));
}

// The three albums cover a single with several artists, a live album without a label, and one
// whose kind comes out as "Other".
TEST(PlexMapping, AlbumsCarryTheirKindsStylesAndLabel) {
    const Json items = itemsOf(QStringLiteral("albums.json"));
    const ks::Album roads = app::plex::albumOf(items[0], musicLibraries[0]);
    EXPECT_EQ(roads.artistName, QStringLiteral("Anna; Bo"));
    // The names are split at the semicolon and have no ids. The album's artistId is kept
    // separately.
    EXPECT_EQ(namesOf(roads.artists), (QStringList{QStringLiteral("Anna"), QStringLiteral("Bo")}));
    EXPECT_EQ(roads.artistId, QStringLiteral("400"));
    EXPECT_EQ(roads.genres, (QStringList{QStringLiteral("Rock"), QStringLiteral("Alt"), QStringLiteral("Indie")}));
    EXPECT_EQ(roads.releaseType, QStringLiteral("Single"));
    EXPECT_EQ(roads.label, QStringLiteral("North Label"));
    EXPECT_EQ(roads.rating, 6.0);
    EXPECT_EQ(roads.trackCount, 11);
    EXPECT_EQ(roads.year, 2019);
    EXPECT_FALSE(roads.compilation);

    const ks::Album live = app::plex::albumOf(items[1], musicLibraries[0]);
    EXPECT_EQ(live.sortTitle, QStringLiteral("Home, Live at"));
    EXPECT_EQ(live.thumb, QStringLiteral("/library/metadata/400/thumb/2"));
    EXPECT_TRUE(live.artists.isEmpty());
    EXPECT_EQ(live.releaseType, QStringLiteral("Live"));
    EXPECT_EQ(live.label, std::nullopt);

    EXPECT_EQ(app::plex::albumOf(items[2], musicLibraries[0]).releaseType, QStringLiteral("Other"));
}

// A plain "Album" says nothing special and is dropped, so Single with Album gives Single, and
// Album alone gives no type, even when written " ALBUM ". Among several kinds the rank decides,
// not the order given: Compilation and Live give Live. A kind that is not known, such as Mixtape,
// gives "Other".
TEST(PlexMapping, ReleaseKindsRankSubformatsAndDropPlainAlbums) {
    struct Case {
        QStringList formats;
        QStringList subformats;
        std::optional<QString> releaseType;
    };
    const QList<Case> cases{
        {{QStringLiteral("Single"), QStringLiteral("Album")}, {}, QStringLiteral("Single")},
        {{QStringLiteral("Album")}, {QStringLiteral("Compilation"), QStringLiteral("Live")}, QStringLiteral("Live")},
        {{}, {QStringLiteral("Remix"), QStringLiteral("Soundtrack")}, QStringLiteral("Soundtrack")},
        {{}, {QStringLiteral("Mixtape")}, QStringLiteral("Other")},
        {{QStringLiteral(" ALBUM ")}, {}, std::nullopt},
        {{}, {}, std::nullopt},
    };
    // Runs two steps together: kindsOf merges formats and subformats into one list, and
    // releaseTypeOf reduces that list to one type or none.
    for (const Case& c : cases)
        EXPECT_EQ(ks::releaseTypeOf(app::plex::kindsOf(c.formats, c.subformats)), c.releaseType)
            << c.formats.join(u',').toStdString() << " / " << c.subformats.join(u',').toStdString();
    // Sorting by rank ignores case but keeps the spelling, so "demo" stays in lower case between
    // EP and Compilation. The unknown Mixtape goes last and is not removed.
    EXPECT_EQ(app::plex::ranked({QStringLiteral("Compilation"), QStringLiteral("Mixtape"), QStringLiteral("demo"),
                                 QStringLiteral("EP")}),
              (QStringList{QStringLiteral("EP"), QStringLiteral("demo"), QStringLiteral("Compilation"),
                           QStringLiteral("Mixtape")}));
    // Styles are added after the genres unless the name is already there in another case. "rock"
    // is dropped because of Rock, and "alt" because of the style Alt before it.
    EXPECT_EQ(app::plex::withStyles({QStringLiteral("Rock")}, {QStringLiteral("Alt"), QStringLiteral("Indie"),
                                                               QStringLiteral("rock"), QStringLiteral("alt")}),
              (QStringList{QStringLiteral("Rock"), QStringLiteral("Alt"), QStringLiteral("Indie")}));
}

TEST(PlexMapping, ArtistsAndPlaylists) {
    // Has no sort title, so the sort name falls back to the title. The rating is the integer 10
    // and comes out as 10.0 on the same scale.
    const Json artist{{"ratingKey", "400"}, {"title", "Anna"}, {"thumb", "/t"}, {"art", "/a"}, {"userRating", 10},
                      {"summary", "Sings."}};
    const ks::Artist mapped = app::plex::artistOf(artist, musicLibraries[0]);
    EXPECT_EQ(mapped.sortName, QStringLiteral("Anna"));
    EXPECT_EQ(mapped.background, QStringLiteral("/a"));
    EXPECT_EQ(mapped.rating, 10.0);

    // A playlist has its picture under "composite", not "thumb". "smart" is the number 1 here and
    // must be read as true, and the duration is in milliseconds.
    const ks::Playlist playlist = app::plex::playlistOf(
        Json{{"ratingKey", "77"}, {"title", "Drive"}, {"composite", "/c"}, {"leafCount", 12}, {"duration", 3600000}, {"smart", 1}});
    EXPECT_EQ(playlist.thumb, QStringLiteral("/c"));
    EXPECT_EQ(playlist.trackCount, 12);
    EXPECT_EQ(ks::wholeMilliseconds(playlist.duration), 3600000);
    EXPECT_TRUE(playlist.smart);
}

} // namespace
