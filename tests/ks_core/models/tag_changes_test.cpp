/*
 * Checks how a set of tag edits is written as JSON, read back, tested for emptiness and merged
 * with a later set. A field that is absent means no edit, while a field that is present but empty
 * is an edit in its own right, and most checks here guard that difference. Cover bytes never enter
 * the JSON; they are handed to the reader as a separate argument. The merge checks run a table of
 * earlier, later and expected sets through one loop, so a new rule needs only a new row.
 */
#include "ks_core/models/json_format_error.h"
#include "ks_core/models/tag_changes.h"
#include "tests/ks_core/models/golden_json.h"

#include <gtest/gtest.h>

using nlohmann::json;
using nlohmann::ordered_json;
using kstest::goldenJson;
using kstest::indented;

namespace {

// Holds values that look like nothing but still count as set: compilation is false, genres is an
// empty list and comment is an empty text. A writer that skipped falsy values would lose them and
// fail the golden comparison.
ks::TagChanges fullChanges() {
    return ks::TagChanges{
        .title = "Allegro",
        .album = "Symphonies",
        .artist = "A feat. B",
        .artists = QStringList{"A", "B"},
        .albumArtist = "A",
        .albumArtists = QStringList{"A"},
        .compilation = false,
        .trackNumber = 3,
        .discNumber = 1,
        .year = 2001,
        .genres = QStringList{},
        .composers = QStringList{"Ludwig van Beethoven"},
        .narrator = "Stephen Fry",
        .series = "Harry Potter",
        .seriesPart = "1.5",
        .conductors = QStringList{"Carlos Kleiber"},
        .lyricists = QStringList{QStringLiteral("Ünïcode")},
        .grouping = "Group",
        .discSubtitle = "Live",
        .originalYear = 1999,
        .moods = QStringList{"Calm"},
        .comment = "",
        .bpm = 120,
        .releaseType = "EP",
        .label = "Label",
        .removeCover = true,
        .cover = QByteArray("\x89PNG", 4),
    };
}

} // namespace

TEST(TagChangesJson, goldenTextsRoundTripAndTheCoverTravelsBeside) {
    const ks::TagChanges full = fullChanges();
    EXPECT_EQ(indented(full.toJson()), goldenJson("tag_changes_full.json"));
    // The cover has to be passed in again here, because toJson leaves it out; without the second
    // argument the result would differ from full.
    EXPECT_EQ(ks::TagChanges::fromJson(full.toJson(), full.cover), full);
    // Plain json sorts its object keys by name while ordered_json keeps them as written, so
    // reading must go by key and not by position.
    EXPECT_EQ(ks::TagChanges::fromJson(json::parse(goldenJson("tag_changes_full.json")), full.cover), full);

    const std::string sparse = goldenJson("tag_changes_sparse.json");
    const ks::TagChanges read = ks::TagChanges::fromJson(ordered_json::parse(sparse));
    // Equality with a set that holds only the year shows that keys missing from the text stay
    // unset instead of turning into empty values.
    EXPECT_EQ(read, ks::TagChanges{.year = 1984});
    EXPECT_EQ(indented(read.toJson()), sparse);

    // An empty list is an edit (remove the tag), so it survives the round trip.
    const ks::TagChanges clearing{.genres = QStringList{}};
    EXPECT_EQ(ks::TagChanges::fromJson(clearing.toJson()), clearing);
}

TEST(TagChangesJson, onlyTheRightTypesOrNullRead) {
    // A null reads like a missing key, for lists and flags as well, and a key the reader doesn't
    // know is passed over.
    EXPECT_EQ(ks::TagChanges::fromJson(ordered_json{{"title", nullptr}, {"year", nullptr}, {"genres", nullptr},
                                                    {"compilation", nullptr}, {"unknown", 5}}),
              ks::TagChanges{});
    // This flag is read leniently: anything but a real true counts as false and nothing is thrown,
    // whereas compilation rejects "yes" and 1 in the table below.
    EXPECT_FALSE(ks::TagChanges::fromJson(ordered_json{{"removeCover", "true"}}).removeCover);
    EXPECT_FALSE(ks::TagChanges::fromJson(ordered_json{{"removeCover", 1}}).removeCover);
    EXPECT_TRUE(ks::TagChanges::fromJson(ordered_json{{"removeCover", true}}).removeCover);

    // Nothing is converted: 3.5 is not cut to 3, and "A; B" is not split into a list. Here
    // seriesPart is a text, so the number 1.5 fails where "1.5" reads. A null inside a list fails
    // too, although null in place of the whole list is accepted.
    const std::vector<std::pair<const char*, ordered_json>> badValues = {
        {"year", "2001"},
        {"trackNumber", 3.5},
        {"bpm", true},
        {"title", 1},
        {"seriesPart", 1.5},
        {"compilation", "yes"},
        {"compilation", 1},
        {"genres", ordered_json::array({"Rock", 1})},
        {"artists", "A; B"},
        {"moods", ordered_json::array({nullptr})},
    };
    for (const auto& [key, value] : badValues)
        EXPECT_THROW(ks::TagChanges::fromJson(ordered_json{{key, value}}), ks::JsonFormatError) << key;
    EXPECT_THROW(ks::TagChanges::fromJson(ordered_json::array()), ks::JsonFormatError);
}

TEST(TagChanges, anythingButNothingIsAnEdit) {
    EXPECT_TRUE(ks::TagChanges{}.isEmpty());
    EXPECT_EQ(ks::TagChanges{}.toJson().dump(), "{}");
    const ks::TagChanges removing{.removeCover = true};
    EXPECT_FALSE(removing.isEmpty());
    EXPECT_EQ(removing.toJson().dump(), R"({"removeCover":true})");
    // A set with only a cover writes "{}", the same text as an empty set, so whether there is
    // anything to save must be asked of isEmpty and not judged from the JSON.
    const ks::TagChanges covering{.cover = QByteArray("jpeg")};
    EXPECT_FALSE(covering.isEmpty());
    EXPECT_EQ(covering.toJson().dump(), "{}");
    EXPECT_FALSE((ks::TagChanges{.comment = ""}.isEmpty()));
}

TEST(TagChanges, composerNamesComeFromComposersElseTheNarrator) {
    // Each entry is split at semicolons and repeats are dropped without regard to case, the first
    // spelling winning: "A; B" and "a" give A and B. The extra parentheses keep the commas inside
    // the braces from splitting the macro's arguments.
    EXPECT_EQ((ks::TagChanges{.composers = QStringList{"A; B", "a"}}.composerNames()), (QStringList{"A", "B"}));
    EXPECT_EQ((ks::TagChanges{.composers = QStringList{"C"}, .narrator = "N"}.composerNames()), QStringList{"C"});
    EXPECT_EQ((ks::TagChanges{.narrator = " N1 ; n2 "}.composerNames()), (QStringList{"N1", "n2"}));
    // An empty composers list answers an empty list, meaning the names are to be removed; no value
    // at all means neither field was touched.
    EXPECT_EQ((ks::TagChanges{.composers = QStringList{}}.composerNames()), QStringList{});
    EXPECT_EQ(ks::TagChanges{}.composerNames(), std::nullopt);
}

TEST(TagChanges, laterChangesWinAndDropWhatTheyContradict) {
    const QByteArray p("P"), q("Q");
    struct Case {
        const char* name;
        ks::TagChanges earlier, later, merged;
    };
    // The artist rule is one-sided: a later line invalidates the earlier list, but a later list
    // leaves the earlier line standing. Composers and narrator displace each other both ways, and
    // so do a cover and its removal.
    const std::vector<Case> cases = {
        {"a later artist line drops the earlier list",
         {.artist = "A", .artists = QStringList{"A", "B"}}, {.artist = "C"}, {.artist = "C"}},
        {"also without an earlier line", {.artists = QStringList{"A", "B"}}, {.artist = "C"}, {.artist = "C"}},
        {"a later list keeps the earlier line", {.artist = "A"}, {.artists = QStringList{"C", "D"}},
         {.artist = "A", .artists = QStringList{"C", "D"}}},
        {"album artists follow the same rule", {.albumArtist = "A", .albumArtists = QStringList{"A", "B"}},
         {.albumArtist = "C"}, {.albumArtist = "C"}},
        {"a later narrator replaces earlier composers", {.composers = QStringList{"X"}}, {.narrator = "Y"},
         {.narrator = "Y"}},
        {"later composers replace an earlier narrator", {.narrator = "Y"}, {.composers = QStringList{"X"}},
         {.composers = QStringList{"X"}}},
        {"fields the later set lacks stay", {.title = "T", .year = 1999, .genres = QStringList{"Rock"}},
         {.year = 2000, .comment = ""}, {.title = "T", .year = 2000, .genres = QStringList{"Rock"}, .comment = ""}},
        {"removing drops an earlier cover", {.cover = p}, {.removeCover = true}, {.removeCover = true}},
        {"a later cover undoes an earlier removal", {.removeCover = true}, {.cover = q}, {.cover = q}},
        {"the earlier cover stays without a later one", {.title = "T", .cover = p}, {.title = "U"},
         {.title = "U", .cover = p}},
        {"an earlier removal stays without a later cover", {.removeCover = true}, {.bpm = 90},
         {.bpm = 90, .removeCover = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ks::TagChanges merged = c.earlier.then(c.later);
        // The printed JSON has no cover bytes, so a mismatch in the cover alone doesn't show in
        // this text, though the comparison sees it.
        EXPECT_EQ(merged, c.merged) << merged.toJson().dump();
    }
}
