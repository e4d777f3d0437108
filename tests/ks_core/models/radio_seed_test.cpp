/*
 * Checks the seed a radio starts from: its JSON form and the way it is built from a track, album,
 * artist or genre. Reading has two kinds of failure, which the tests keep apart: a seed without a
 * usable kind, id or title gives no result, while a wrong type in certain optional fields throws
 * JsonFormatError. Seeds built in code are compared as whole values, so a field that should stay
 * empty is checked too.
 */
#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/json_format_error.h"
#include "ks_core/models/radio_seed.h"
#include "ks_core/models/track.h"
#include "tests/ks_core/models/golden_json.h"

#include <gtest/gtest.h>

using nlohmann::json;
using nlohmann::ordered_json;
using kstest::goldenJson;
using kstest::indented;

namespace {

} // namespace

TEST(RadioSeedJson, goldenTextsRoundTripByteForByte) {
    for (const char* name : {"radio_seed_full.json", "radio_seed_sparse.json"}) {
        SCOPED_TRACE(name);
        const std::string text = goldenJson(name);
        const std::optional<ks::RadioSeed> seed = ks::RadioSeed::fromJson(ordered_json::parse(text));
        ASSERT_TRUE(seed);
        EXPECT_EQ(indented(seed->toJson()), text);
        // nlohmann::json sorts its keys while ordered_json keeps them as read, so equal seeds show
        // that the order in the document does not matter.
        EXPECT_EQ(ks::RadioSeed::fromJson(json::parse(text)), seed);
    }
    EXPECT_EQ(indented(ks::RadioSeed{.kind = ks::RadioKind::track, .id = "t1"}.toJson()), goldenJson("radio_seed_sparse.json"));
    // Values are given by position: kind, id, title, thumb, artistId, artistName, albumId, genres.
    // Several neighbours are texts, so swapping two fields in the record would still compile.
    const ks::RadioSeed full{ks::RadioKind::album, "s2~a77", "Homogenic", "a77/thumb", "s2~r5", QStringLiteral("Björk"),
                             "s2~a77", {"Electronic", "Art pop"}};
    EXPECT_EQ(indented(full.toJson()), goldenJson("radio_seed_full.json"));
}

TEST(RadioSeedJson, anUnreadableSeedAnswersNothingAndABadOptionalFails) {
    // Has only the three required keys, and is checked to be readable first; otherwise the
    // failures below could come from the base object and not from the change.
    const ordered_json good = ordered_json::parse(R"({"kind": "artist", "id": "r1", "title": "T"})");
    ASSERT_TRUE(ks::RadioSeed::fromJson(good));
    EXPECT_EQ(ks::RadioSeed::fromJson(good)->kind, ks::RadioKind::artist);

    // Both helpers change a copy, leaving the shared object intact for the next case.
    const auto with = [&](const char* key, const ordered_json& value) {
        ordered_json map = good;
        map[key] = value;
        return map;
    };
    const auto without = [&](const char* key) {
        ordered_json map = good;
        map.erase(key);
        return map;
    };
    // Kinds must match exactly, so "Album" is as unknown as "playlist". A document that is not an
    // object at all also gives no result and does not throw.
    const std::vector<std::pair<const char*, ordered_json>> nothing = {
        {"capitalised kind", with("kind", "Album")},
        {"unknown kind", with("kind", "playlist")},
        {"kind not a text", with("kind", 1)},
        {"no kind", without("kind")},
        {"id not a text", with("id", 5)},
        {"no id", without("id")},
        {"title null", with("title", nullptr)},
        {"not an object", ordered_json::array({"artist", "r1", "T"})},
        {"a text", "artist"},
    };
    for (const auto& [name, value] : nothing) EXPECT_EQ(ks::RadioSeed::fromJson(value), std::nullopt) << name;

    // The required keys are good here, so the error comes from the optional one alone.
    for (const char* key : {"thumb", "artistId", "artistName", "albumId"})
        EXPECT_THROW(ks::RadioSeed::fromJson(with(key, 3)), ks::JsonFormatError) << key;

    // Genres are read leniently: entries that are not text are dropped, leaving Rock and Pop in
    // order, and a value that is not a list gives no genres.
    EXPECT_EQ(ks::RadioSeed::fromJson(with("genres", ordered_json::array({1, "Rock", nullptr, "Pop"})))->genres,
              (QStringList{"Rock", "Pop"}));
    EXPECT_TRUE(ks::RadioSeed::fromJson(with("genres", "Rock"))->genres.isEmpty());
}

TEST(RadioSeed, eachKindTakesItsFieldsFromWhatItStartsFrom) {
    const ks::Track track{.id = "t1",
                          .title = "Song",
                          .artistName = "Y",
                          .albumId = "b1",
                          .artistId = "r1",
                          .albumArtist = "X",
                          .thumb = "t.jpg",
                          .genres = {"Rock"}};
    // The name is the album artist's, "X", while the id is the track's artistId. Only without an
    // album artist does the track's own "Y" appear.
    const ks::RadioSeed fromTrack = ks::RadioSeed::track(track);
    EXPECT_EQ(fromTrack, (ks::RadioSeed{ks::RadioKind::track, "t1", "Song", "t.jpg", "r1", "X", "b1", {"Rock"}}));
    ks::Track noAlbumArtist = track;
    noAlbumArtist.albumArtist.reset();
    EXPECT_EQ(ks::RadioSeed::track(noAlbumArtist).artistName, "Y");

    // A blank title is replaced by the placeholder here, so the seed has something to display. The
    // album's id fills both id and albumId.
    const ks::Album album{.id = "b2", .title = "  ", .artistName = "A", .artistId = "r2", .thumb = "b.jpg",
                          .genres = {"Pop"}};
    EXPECT_EQ(ks::RadioSeed::album(album),
              (ks::RadioSeed{ks::RadioKind::album, "b2", "Unknown album", "b.jpg", "r2", "A", "b2", {"Pop"}}));

    // The artist's id and name are each used twice, as the seed's own and as its artist; album and
    // genres stay empty.
    const ks::Artist artist{.id = "r3", .name = "Ann", .thumb = "a.jpg"};
    EXPECT_EQ(ks::RadioSeed::artist(artist),
              (ks::RadioSeed{ks::RadioKind::artist, "r3", "Ann", "a.jpg", "r3", "Ann", std::nullopt, {}}));
    // A genre has no id of its own, so its name serves as id, title and only genre.
    EXPECT_EQ(ks::RadioSeed::genre("Jazz"),
              (ks::RadioSeed{ks::RadioKind::genre, "Jazz", "Jazz", std::nullopt, std::nullopt, std::nullopt,
                             std::nullopt, {"Jazz"}}));
    for (auto kind : {ks::RadioKind::track, ks::RadioKind::album, ks::RadioKind::artist, ks::RadioKind::genre})
        EXPECT_EQ(ks::radioKindFromString(ks::toString(kind)), kind);
}
