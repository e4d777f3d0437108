/*
 * Checks how albums and artists are written to and read from JSON, and the rules that derive album
 * data from other values. For JSON, the golden files fix the written form, while small valid
 * objects with one key changed or removed show what reading accepts, ignores or refuses with
 * JsonFormatError. The remaining tests build records in code and cover the album implied by a
 * track, copies with changes, release types and their sections, and the merging of genres.
 */
#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/genre.h"
#include "ks_core/models/json_format_error.h"
#include "ks_core/models/release_types.h"
#include "ks_core/models/track.h"
#include "tests/ks_core/models/golden_json.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using nlohmann::ordered_json;
using kstest::goldenJson;
using kstest::indented;

namespace {

// Holds just the keys an album cannot be read without, so removing any one of them must fail, and
// each optional key starts out absent.
ordered_json minimalAlbum() {
    return ordered_json::parse(R"({"id": "b1", "title": "T", "artistName": "A", "library": {"id": "l", "name": "L"}})");
}

// Leaves out sortName on purpose: reading must then fall back to the name, "N".
ordered_json minimalArtist() {
    return ordered_json::parse(R"({"id": "r1", "name": "N", "library": {"id": "l", "name": "L"}})");
}

} // namespace

TEST(AlbumJson, goldenTextsRoundTripByteForByte) {
    kstest::expectGoldenRoundTrip<ks::Album>("album_full.json");
    kstest::expectGoldenRoundTrip<ks::Album>("album_sparse.json");
    // Title and artist name are left at their defaults, and the text must still match the file.
    // This ties the defaults in code to the written form, which a round trip alone would not do.
    const ks::Album sparse{.id = "b1", .library = {"l1", "Music"}};
    EXPECT_EQ(indented(sparse.toJson()), goldenJson("album_sparse.json"));
}

TEST(AlbumJson, aRecordBuiltInCodeWritesTheGoldenText) {
    // Sets values that tell similar fields apart: a sort title unlike the title, one artist with
    // an id and one without, and text beyond ASCII. The added time is 1699999999999.999 ms, not a
    // whole number, so the golden text also fixes what becomes of the odd microseconds. Designated
    // initialisers must follow the order in which the fields are declared.
    const ks::Album album{
        .id = "s1~alb-9",
        .title = "Kind of Blue",
        .sortTitle = "Kind of Blue (Legacy)",
        .artistName = "Miles Davis; John Coltrane",
        .artistId = "s1~art-1",
        .artists = {{"Miles Davis", "s1~art-1"}, {"John Coltrane", std::nullopt}},
        .compilation = true,
        .library = {"s1~lib", "Jazz"},
        .thumb = "alb-9/cover",
        .year = 1959,
        .genres = {"Jazz", "Modal"},
        .rating = 9.5,
        .summary = QStringLiteral("Recorded in two sessions — «live» in the studio."),
        .added = ks::TimePoint(1'699'999'999'999'999us),
        .trackCount = 5,
        .narrator = "Nobody",
        .series = "Landmarks",
        .seriesPart = 2.0,
        .releaseType = "Album",
        .originalYear = 1959,
        .label = "Columbia",
    };
    EXPECT_EQ(indented(album.toJson()), goldenJson("album_full.json"));
}

TEST(AlbumJson, readingToleratesAndFailsAsTheFormSays) {
    // Starts from a fresh minimal album on each call, so that a result depends on the one key
    // given and not on earlier calls.
    const auto readWith = [](const char* key, const ordered_json& value) {
        ordered_json map = minimalAlbum();
        map[key] = value;
        return ks::Album::fromJson(map);
    };
    // Only a JSON true sets the flag; another type counts as false and does not throw. A time of
    // the wrong type is likewise read as absent.
    EXPECT_FALSE(readWith("compilation", "true").compilation);
    EXPECT_FALSE(readWith("compilation", 1).compilation);
    EXPECT_TRUE(readWith("compilation", true).compilation);
    EXPECT_FALSE(readWith("addedMs", "yesterday").added);
    // A whole number is accepted where a real one is expected, but not the other way round: the
    // year 1959.0 below is refused.
    EXPECT_EQ(readWith("rating", 7).rating, 7.0);
    // A null sort title counts as absent and takes the title, whereas a null title is an error.
    EXPECT_EQ(readWith("sortTitle", nullptr).sortTitle, "T");
    EXPECT_EQ(readWith("seriesPart", 3).seriesPart, 3.0);

    // One wrong type for each of these keys, optional ones included: being optional allows a key
    // to be absent, not to hold something else. Lists are checked down to their elements, as with
    // artists and genres.
    const std::vector<std::pair<const char*, ordered_json>> badValues = {
        {"id", 1},           {"title", nullptr},     {"artistName", false},
        {"library", "L"},    {"artistId", 4},        {"artists", ordered_json::array({"A"})},
        {"year", 1959.0},    {"trackCount", "5"},    {"originalYear", true},
        {"rating", "9"},     {"seriesPart", "1.5"},  {"genres", ordered_json::array({1})},
        {"releaseType", 2},  {"label", ordered_json::object()},
    };
    for (const auto& [key, value] : badValues) {
        SCOPED_TRACE(std::string(key) + " = " + value.dump());
        EXPECT_THROW(readWith(key, value), ks::JsonFormatError);
    }
    for (const char* required : {"id", "title", "artistName", "library"}) {
        ordered_json map = minimalAlbum();
        map.erase(required);
        EXPECT_THROW(ks::Album::fromJson(map), ks::JsonFormatError) << required;
    }
}

TEST(Album, isImpliedByATrackAndNamedEvenWhenBlank) {
    // Artist and album artist differ, and the title is blank but not empty, so that each
    // expectation below can tell which field was used.
    const ks::Track track{
        .id = "t1",
        .title = "Song",
        .artistName = "Y",
        .albumTitle = "   ",
        .albumId = "b9",
        .artistId = "r1",
        .albumArtist = "X",
        .albumArtists = {{"X", "r2"}},
        .library = {"l1", "Music"},
        .thumb = "cover.jpg",
        .year = 2001,
        .rating = 4.0,
        .genres = {"Rock"},
    };
    const ks::Album album = ks::Album::ofTrack(track);
    EXPECT_EQ(album.id, "b9");
    EXPECT_EQ(album.title, "   ");
    EXPECT_EQ(album.sortTitle, "   ");
    EXPECT_EQ(album.artistName, "X");
    // The id comes from the track's own artistId, "r1", although the name is the album artist's
    // and albumArtists gives "r2" for it.
    EXPECT_EQ(album.artistId, "r1");
    EXPECT_EQ(album.artists, track.albumArtists);
    EXPECT_EQ(album.library, track.library);
    EXPECT_EQ(album.thumb, "cover.jpg");
    EXPECT_EQ(album.year, 2001);
    // Genres and rating belong to the track and are not carried over to the album.
    EXPECT_TRUE(album.genres.isEmpty());
    EXPECT_FALSE(album.rating);
    // The stored title keeps its blanks; only name() puts the placeholder in their place.
    EXPECT_EQ(album.name(), "Unknown album");

    ks::Track withoutAlbumArtist = track;
    // Without an album artist, the track's artist name stands in.
    withoutAlbumArtist.albumArtist.reset();
    EXPECT_EQ(ks::Album::ofTrack(withoutAlbumArtist).artistName, "Y");

    // With no artist list, credits() makes one entry from the artist line and its id. Once there
    // is a list, that list is returned and the line is not used.
    ks::Album plain{.title = "T", .artistName = "Line", .artistId = "r5"};
    EXPECT_EQ(plain.credits(), (QList<ks::ArtistRef>{{"Line", "r5"}}));
    plain.artists = {{"P", std::nullopt}};
    EXPECT_EQ(plain.credits(), plain.artists);
    EXPECT_EQ(plain.name(), "T");
}

TEST(Album, copyWithReplacesOnlyWhatIsGiven) {
    const ks::Album album{.id = "b1", .title = "T", .compilation = true, .releaseType = "Live", .label = "L"};
    // Comparing the JSON covers every field that is written, without naming each one here.
    const ks::Album same = album.copyWith({});
    EXPECT_EQ(same.toJson(), album.toJson());
    // A given false must replace true, so the changes have to tell "not given" apart from a false
    // value.
    const ks::Album changed = album.copyWith({.compilation = false, .genres = QStringList{"Pop"}, .originalYear = 1990});
    EXPECT_FALSE(changed.compilation);
    EXPECT_EQ(changed.genres, QStringList{"Pop"});
    EXPECT_EQ(changed.originalYear, 1990);
    EXPECT_EQ(changed.releaseType, "Live");
    EXPECT_EQ(changed.label, "L");
}

TEST(ArtistJson, goldenTextsRoundTripAndTypesAreChecked) {
    kstest::expectGoldenRoundTrip<ks::Artist>("artist_full.json");
    kstest::expectGoldenRoundTrip<ks::Artist>("artist_sparse.json");
    const ks::Artist full{.id = "r5",
                          .name = QStringLiteral("Björk"),
                          .sortName = "Bjork",
                          .library = {"l1", "Music"},
                          .thumb = "/art/bjork.jpg",
                          .background = "/art/bjork-wide.jpg",
                          .rating = 10.0,
                          .summary = QStringLiteral("Icelandic singer 🎤")};
    EXPECT_EQ(indented(full.toJson()), goldenJson("artist_full.json"));
    const ks::Artist sparse{.id = "r6", .name = "Unknown", .library = {"l1", "Music"}};
    EXPECT_EQ(indented(sparse.toJson()), goldenJson("artist_sparse.json"));

    ordered_json map = minimalArtist();
    map["rating"] = 6;
    EXPECT_EQ(ks::Artist::fromJson(map).rating, 6.0);
    EXPECT_EQ(ks::Artist::fromJson(map).sortName, "N");
    // A null name is refused as a wrong type is, and optional texts such as thumb are checked as
    // well.
    for (const auto& [key, value] : std::vector<std::pair<const char*, ordered_json>>{
             {"id", 5}, {"name", nullptr}, {"library", 1}, {"thumb", 1}, {"background", false}, {"rating", "x"}}) {
        ordered_json bad = minimalArtist();
        bad[key] = value;
        EXPECT_THROW(ks::Artist::fromJson(bad), ks::JsonFormatError) << key;
    }
}

TEST(ReleaseTypes, tagValuesAreNormalisedAndTheMostTellingOneWins) {
    // Each value is split at ; / , and |, and matching ignores case as well as the gap in
    // "DJ_Mix", "dj  mix" and "DJMIX". An unknown word such as "mixtape" counts as Other. A more
    // specific type beats Album, as Live does in "album; live", but Album and Other do not outrank
    // each other: whichever comes first wins. Pieces that are blank are skipped, and if none is
    // left there is no type.
    const std::vector<std::pair<QStringList, std::optional<QString>>> cases = {
        {{"album; live"}, "Live"},
        {{"Album/Other"}, "Album"},
        {{"mixtape"}, "Other"},
        {{"DJ_Mix"}, "DJ-mix"},
        {{"dj  mix"}, "DJ-mix"},
        {{"DJMIX"}, "DJ-mix"},
        {{"Other", "album"}, "Other"},
        {{"album", "ep|single"}, "EP"},
        {{" , Soundtrack"}, "Soundtrack"},
        {{"compilation,remix"}, "Compilation"},
        {{"demo"}, "Demo"},
        {{}, std::nullopt},
        {{" ", "/;,|"}, std::nullopt},
    };
    // The values are joined with #, which is not one of the separators, so a failure shows where
    // one value ends and the next begins.
    for (const auto& [values, type] : cases) EXPECT_EQ(ks::releaseTypeOf(values), type) << values.join('#').toStdString();
}

TEST(ReleaseTypes, sectionsComeInTheirFixedOrderAndKeepTheAlbumOrder) {
    const auto typed = [](const char* id, std::optional<QString> type) {
        return ks::Album{.id = id, .releaseType = std::move(type)};
    };
    // The input is deliberately out of section order: "demo" comes first but belongs to the last
    // section. An album without a type goes under Albums, and Demo and DJ-mix share Other. Inside
    // a section the input order stays, hence plain before lp, and a section without albums is left
    // out.
    const QList<ks::Album> albums = {typed("demo", "Demo"),   typed("live1", "Live"), typed("plain", std::nullopt),
                                     typed("mix", "DJ-mix"),  typed("live2", "Live"), typed("lp", "Album"),
                                     typed("single", "Single")};
    const QList<ks::ReleaseSection> sections = ks::releaseSections(albums);
    QStringList shown;
    for (const ks::ReleaseSection& section : sections) {
        QStringList ids;
        for (const ks::Album& album : section.albums) ids << album.id;
        shown << section.heading + ": " + ids.join(',');
    }
    EXPECT_EQ(shown, (QStringList{"Albums: plain,lp", "Singles: single", "Live: live1,live2", "Other: demo,mix"}));
    EXPECT_TRUE(ks::releaseSections({}).isEmpty());
}

TEST(Genres, aTracksGenresAreMergedAfterItsAlbums) {
    // Each row is the track's genres, the album's, then the result. The album's come first,
    // followed by those of the track not yet present: Jazz, Rock, Blues with Rock, Soul gives
    // Rock, Soul, Jazz, Blues. The comparison is case-sensitive, so "rock" stays beside "Rock".
    const std::vector<std::tuple<QStringList, QStringList, QStringList>> cases = {
        {{"Rock", "Jazz"}, {"Rock"}, {"Rock", "Jazz"}},
        {{"Rock"}, {"Rock", "Pop"}, {"Rock", "Pop"}},
        {{}, {"Pop"}, {"Pop"}},
        {{"Pop"}, {}, {"Pop"}},
        {{"Jazz", "Rock", "Blues"}, {"Rock", "Soul"}, {"Rock", "Soul", "Jazz", "Blues"}},
        {{"rock"}, {"Rock"}, {"Rock", "rock"}},
    };
    for (const auto& [track, album, merged] : cases) EXPECT_EQ(ks::genresWithAlbum(track, album), merged);
}
