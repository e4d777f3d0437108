/*
 * Parses literal JSON items of the Jellyfin and Emby kind, maps them to tracks, albums, artists
 * and playlists, and compares the results field by field. No server or backend takes part: a text
 * goes straight to a mapping function, for most kinds together with the library it belongs to. The
 * cases fix which of several competing fields wins, how ticks, bit rates and dates are converted,
 * and what counts as absent. A missing optional field leaves an empty value, while a missing id
 * and several wrong types throw.
 */
#include "app/backends/jellyfin/jellyfin_mapping.h"
#include "ks_core/models/json_format_error.h"

#include <gtest/gtest.h>

namespace {

using app::jellyfin::Json;

// The library is handed to the mapping rather than read from the item, so the tests can compare a
// track's library with this value.
const ks::Library music{QStringLiteral("m1"), QStringLiteral("Music")};

// Text that is not valid JSON would already fail in parse, with the parser's own exception. A
// ks::JsonFormatError seen through this helper therefore comes from the mapping.
ks::Track trackOf(const char* json, bool emby = false) { return app::jellyfin::trackFrom(Json::parse(json), music, emby); }

TEST(JellyfinMapping, ARecordedTrackBecomesATrack) {
    // Some values are irregular: the year is a string, one genre is a number, and the first media
    // stream is a video one that must not supply the codec.
    const ks::Track t = trackOf(R"({
        "Name":"Song","Id":"t1","ForcedSortName":"Song, The","RunTimeTicks":2000000000,"ProductionYear":"1999",
        "IndexNumber":3,"ParentIndexNumber":1,"Genres":["Rock",5,"Pop"],"DateCreated":"2024-01-02T03:04:05.1234567Z",
        "Path":"/music/a.flac","Container":"flac","NormalizationGain":-6.5,
        "MediaStreams":[{"Type":"Video","Codec":"mjpeg"},{"Type":"Audio","Codec":"flac","SampleRate":44100,"BitDepth":24,"BitRate":900000}],
        "Artists":["A","B"],"ArtistItems":[{"Name":"A","Id":"a"},{"Name":"B","Id":"b"}],
        "Album":"Album","AlbumId":"al1","AlbumPrimaryImageTag":"atag","AlbumArtist":"A",
        "AlbumArtists":[{"Name":"A","Id":"a"}],"ImageTags":{"Primary":"ptag"},
        "UserData":{"PlayCount":4,"LastPlayedDate":"2025-05-06T07:08:09Z","IsFavorite":true}})");
    EXPECT_EQ(t.id, QStringLiteral("t1"));
    EXPECT_EQ(t.mediaKey, QStringLiteral("t1"));
    // ForcedSortName gives the sort title; it differs from the name by more than case.
    EXPECT_EQ(t.sortTitle, QStringLiteral("Song, The"));
    EXPECT_EQ(t.artistName, QStringLiteral("A, B"));
    ASSERT_EQ(t.artists.size(), 2);
    EXPECT_EQ(t.artists[1], (ks::ArtistRef{QStringLiteral("B"), QStringLiteral("b")}));
    EXPECT_EQ(t.artistId, QStringLiteral("a"));
    EXPECT_EQ(t.albumArtist, QStringLiteral("A"));
    EXPECT_TRUE(t.albumArtists.isEmpty()) << "one album artist is carried by albumArtist alone";
    // A tick is 100 ns, so 2,000,000,000 ticks are 200 seconds.
    EXPECT_EQ(t.duration, std::chrono::seconds(200));
    // A picture is written as item id, colon, image tag. The track has a Primary tag of its own,
    // ptag, which loses to the album's.
    EXPECT_EQ(t.thumb, QStringLiteral("al1:atag")) << "the album's picture comes first for tracks";
    EXPECT_EQ(t.index, 3);
    EXPECT_EQ(t.year, 1999);
    EXPECT_EQ(t.codec, QStringLiteral("flac"));
    // The stream gives bits per second and the track holds kilobits: 900000 becomes 900.
    EXPECT_EQ(t.bitrate, 900);
    EXPECT_EQ(t.sampleRate, 44100);
    EXPECT_EQ(t.bitDepth, 24);
    EXPECT_EQ(t.gain, -6.5);
    // The item has no Rating, so being a favourite supplies the full 10.
    EXPECT_EQ(t.rating, 10.0);
    EXPECT_EQ(t.playCount, 4);
    ASSERT_TRUE(t.lastPlayed);
    EXPECT_EQ(ks::epochMilliseconds(*t.lastPlayed), 1746515289000);
    ASSERT_TRUE(t.added);
    // The date has seven fractional digits; at millisecond precision .1234567 is 123.
    EXPECT_EQ(ks::epochMilliseconds(*t.added), 1704164645123);
    EXPECT_EQ(t.file, QStringLiteral("/music/a.flac"));
    // The number 5 between the two names is skipped without failing the item.
    EXPECT_EQ(t.genres, QStringList({QStringLiteral("Rock"), QStringLiteral("Pop")}));
    EXPECT_EQ(t.library, music);
}

TEST(JellyfinMapping, FieldRulesAndMissingFields) {
    const ks::Track bare = trackOf(R"({"Id":"x"})");
    // A null QString equals an empty one, so this accepts either form.
    EXPECT_EQ(bare.title, QString());
    EXPECT_EQ(bare.artistName, QString());
    EXPECT_EQ(bare.duration, ks::Duration{});
    // An optional tests true when it holds a value, even zero, so a bitrate or rating defaulted to
    // 0 would fail here.
    EXPECT_FALSE(bare.thumb || bare.rating || bare.codec || bare.bitrate || bare.albumId);
    EXPECT_TRUE(bare.artists.isEmpty() && bare.genres.isEmpty() && bare.contributors.isEmpty());

    // 15 ticks are 1.5 µs, and the fraction is cut off, not rounded up.
    EXPECT_EQ(trackOf(R"({"Id":"x","RunTimeTicks":15})").duration, ks::Duration(1));
    // The media source is asked first. Its 0 means no bitrate, yet it still keeps the item's own
    // 320000 from being used.
    EXPECT_EQ(trackOf(R"({"Id":"x","MediaSources":[{"Bitrate":0}],"Bitrate":320000})").bitrate, std::nullopt);
    // Here the source has no Bitrate field at all, so the item's value counts: 128500 is 128.5
    // kilobits, rounded to 129.
    EXPECT_EQ(trackOf(R"({"Id":"x","MediaSources":[{}],"Bitrate":128500})").bitrate, 129);
    // A stream list in the source hides the item's list even when it is empty. The flac stream is
    // thus never seen, the codec falls back to the container, and the sample rate stays unset.
    const ks::Track emptyStreams = trackOf(
        R"({"Id":"x","Container":"mp3","MediaSources":[{"MediaStreams":[]}],"MediaStreams":[{"Type":"Audio","Codec":"flac","SampleRate":48000}]})");
    EXPECT_EQ(emptyStreams.codec, QStringLiteral("mp3"));
    EXPECT_EQ(emptyStreams.sampleRate, std::nullopt);

    struct Rating {
        const char* userData;
        std::optional<double> rating;
    };
    // A rating of 0 counts as unrated, so the favourite flag decides and gives 10; 12 is held down
    // to 10; 7.5 passes unchanged. UserData that is no object gives no rating instead of an
    // exception.
    for (const Rating& r : QList<Rating>{{R"({"Rating":0,"IsFavorite":true})", 10.0}, {R"({"Rating":12})", 10.0},
                                         {R"({"Rating":7.5})", 7.5}, {R"({"IsFavorite":false})", std::nullopt}, {R"(3)", std::nullopt}})
        EXPECT_EQ(app::jellyfin::ratingOf(Json{{"UserData", Json::parse(r.userData)}}), r.rating) << r.userData;

    // One credit is split into two artists. Its id "ab" stands for the pair, so neither part may
    // take it; A finds x1 among the album artists, where the name matches without regard to case,
    // and B stays without an id.
    const ks::Track featuring = trackOf(R"({"Id":"x","ArtistItems":[{"Name":"A feat. B","Id":"ab"}],"AlbumArtists":[{"Name":"a","Id":"x1"}]})");
    EXPECT_EQ(featuring.artists, (QList<ks::ArtistRef>{{QStringLiteral("A"), QStringLiteral("x1")}, {QStringLiteral("B"), std::nullopt}}));

    struct Refs {
        const char* albumArtists;
        QList<ks::ArtistRef> refs;
    };
    // The list is filled only when two or more artists remain, since a single one needs no list.
    // Names are trimmed and blank ones dropped before that count, so "A" beside a blank name gives
    // nothing, while "A; B" splits into two and loses its shared id.
    for (const Refs& r : QList<Refs>{
             {R"([{"Name":"A","Id":"1"}])", {}},
             {R"([{"Name":"A; B","Id":"1"}])", {{QStringLiteral("A"), std::nullopt}, {QStringLiteral("B"), std::nullopt}}},
             {R"([{"Name":"A","Id":"1"},{"Name":"  "}])", {}},
             {R"([{"Name":" A ","Id":"1"},{"Name":"B"}])", {{QStringLiteral("A"), QStringLiteral("1")}, {QStringLiteral("B"), std::nullopt}}}}) {
        const Json parsed = Json::parse(r.albumArtists);
        EXPECT_EQ(app::jellyfin::artistRefs(app::jellyfin::objects(parsed)), r.refs) << r.albumArtists;
    }

    // Plain names without ArtistItems give the display line but no references.
    const ks::Track artistsOnly = trackOf(R"({"Id":"x","Artists":["Solo"]})");
    EXPECT_EQ(artistsOnly.artistName, QStringLiteral("Solo"));
    EXPECT_TRUE(artistsOnly.artists.isEmpty());
    // The album artist's line can stand in for a missing artist, but without entries in
    // AlbumArtists it does not become the track's album artist.
    const ks::Track lineOnly = trackOf(R"({"Id":"x","AlbumArtist":"Band","AlbumArtists":[]})");
    EXPECT_EQ(lineOnly.artistName, QStringLiteral("Band"));
    EXPECT_EQ(lineOnly.albumArtist, std::nullopt);

    // Wrong types fail the mapping; a missing id too.
    for (const char* broken : {R"({"Name":"x"})", R"({"Id":"x","Name":3})", R"({"Id":"x","Genres":"Rock"})",
                               R"({"Id":"x","ImageTags":[]})", R"({"Id":"x","AlbumArtists":[{"Name":1}]})"})
        EXPECT_THROW(trackOf(broken), ks::JsonFormatError) << broken;
}

TEST(JellyfinMapping, CreditsDependOnTheFlavour) {
    // The same item is read in both flavours. It holds duplicates, blank names, a role in odd case
    // and spacing, and a person without an id.
    const char* item = R"({"Id":"x",
        "People":[{"Name":"C","Id":"c","Type":"Composer"},{"Name":"C","Id":"c","Type":"Composer"},
                  {"Name":"P","Id":"p","Type":" producer "},{"Name":"Act","Id":"q","Type":"Actor"},
                  {"Name":"L","Type":"Lyricist"},{"Name":"  ","Type":"Conductor"},{"Name":"D","Id":"d","Type":"Conductor"}],
        "Composers":[{"Name":"EC","Id":"e"},{"Name":"EC","Id":"e"},{"Name":" "}]})";
    using ks::CreditRole;
    // Jellyfin credits come from People alone: the repeated composer is kept once, " producer " is
    // trimmed and matched without case, and the actor and the blank conductor are dropped.
    const QList<ks::Credit> jellyfin = trackOf(item).contributors;
    EXPECT_EQ(jellyfin, (QList<ks::Credit>{{CreditRole::composer, QStringLiteral("C"), QStringLiteral("c"), std::nullopt},
                                           {CreditRole::producer, QStringLiteral("P"), QStringLiteral("p"), std::nullopt},
                                           {CreditRole::lyricist, QStringLiteral("L"), std::nullopt, std::nullopt},
                                           {CreditRole::conductor, QStringLiteral("D"), QStringLiteral("d"), std::nullopt}}));
    // For Emby the composers come from the Composers list, where the repeated entry is kept twice.
    // Lyricist and conductor still come from People, whose composer and producer are left out.
    const QList<ks::Credit> emby = trackOf(item, true).contributors;
    EXPECT_EQ(emby, (QList<ks::Credit>{{CreditRole::composer, QStringLiteral("EC"), QStringLiteral("e"), std::nullopt},
                                       {CreditRole::composer, QStringLiteral("EC"), QStringLiteral("e"), std::nullopt},
                                       {CreditRole::lyricist, QStringLiteral("L"), std::nullopt, std::nullopt},
                                       {CreditRole::conductor, QStringLiteral("D"), QStringLiteral("d"), std::nullopt}}));
}

TEST(JellyfinMapping, AlbumsArtistsAndPlaylists) {
    // Two pictures compete here, the album's own as al:p and the one named by AlbumId as z:q; a
    // track would prefer the second.
    const ks::Album album = app::jellyfin::albumFrom(Json::parse(R"({"Id":"al","Name":"Blue","SortName":"blue",
        "AlbumArtists":[{"Name":"A","Id":"a"},{"Name":"B","Id":"b"}],"ImageTags":{"Primary":"p"},"AlbumPrimaryImageTag":"q","AlbumId":"z",
        "ProductionYear":1971,"Genres":["Folk"],"Overview":"Sad.","DateCreated":"2020-01-01T00:00:00Z","ChildCount":10,
        "Studios":[{"Name":" "},{"Name":"Label A"}],"UserData":{"Rating":8}})"), music);
    EXPECT_EQ(album.title, QStringLiteral("Blue"));
    EXPECT_EQ(album.sortTitle, QStringLiteral("Blue")) << "a sort name that differs only in case is no sort name";
    EXPECT_EQ(album.artistName, QStringLiteral("A, B"));
    EXPECT_EQ(album.artistId, QStringLiteral("a"));
    EXPECT_EQ(album.artists.size(), 2);
    EXPECT_EQ(album.thumb, QStringLiteral("al:p")) << "the own picture comes first for albums";
    EXPECT_EQ(album.year, 1971);
    EXPECT_EQ(album.trackCount, 10);
    // The first studio has a blank name and is passed over, so the label is the first usable one.
    EXPECT_EQ(album.label, QStringLiteral("Label A"));
    EXPECT_EQ(album.rating, 8.0);
    EXPECT_EQ(album.summary, QStringLiteral("Sad."));
    EXPECT_FALSE(album.compilation);

    // With both sort names present the forced one wins over "x". The artist line comes from
    // AlbumArtist, as there is no AlbumArtists list.
    const ks::Album forced = app::jellyfin::albumFrom(Json::parse(R"({"Id":"f","Name":"The X","SortName":"x","ForcedSortName":"X, The","AlbumArtist":"Line"})"), music);
    EXPECT_EQ(forced.sortTitle, QStringLiteral("X, The"));
    EXPECT_EQ(forced.artistName, QStringLiteral("Line"));
    EXPECT_EQ(forced.label, std::nullopt);

    const ks::Artist artist = app::jellyfin::artistFrom(
        Json::parse(R"({"Id":"ar","Name":"The Band","SortName":"Band, The","BackdropImageTags":["bg"],"ImageTags":{"Primary":"p"}})"), music);
    EXPECT_EQ(artist.sortName, QStringLiteral("Band, The"));
    EXPECT_EQ(artist.thumb, QStringLiteral("ar:p"));
    // A background has the same id and tag form as a thumb, with the tag taken from
    // BackdropImageTags.
    EXPECT_EQ(artist.background, QStringLiteral("ar:bg"));
    EXPECT_EQ(app::jellyfin::artistFrom(Json::parse(R"({"Id":"n","BackdropImageTags":[""]})"), music).background, std::nullopt);

    // Playlists are mapped without a library. 600,000,000 ticks are 60 seconds.
    const ks::Playlist playlist = app::jellyfin::playlistFrom(Json::parse(R"({"Id":"p","Name":"Mix","ChildCount":3,"RunTimeTicks":600000000})"));
    EXPECT_EQ(playlist.trackCount, 3);
    EXPECT_EQ(playlist.duration, std::chrono::seconds(60));
}

} // namespace
