/*
 * Pins the JSON form of a track and the values derived from its fields, together with the small
 * types it is built from: credits, artist references and libraries. The full record and the
 * minimal map serve as starting points, which the tests change one field at a time before writing
 * or reading. Reading is strict about required keys and most types, but forgiving in a few named
 * places such as times, credit roles and the old composer text. Tables of cases carry most of the
 * rules, each row traced by name or value so that a failure points to its row.
 */
#include "ks_core/models/json_format_error.h"
#include "ks_core/models/track.h"
#include "tests/ks_core/models/golden_json.h"

#include <gtest/gtest.h>

#include <QSet>

#include <functional>

using namespace std::chrono_literals;
using nlohmann::json;
using nlohmann::ordered_json;
using kstest::goldenJson;
using kstest::indented;

namespace {

// The record behind track_full.json, with times finer than a millisecond.
ks::Track fullTrack() {
    // The remainders below a millisecond must vanish in the written text: 445'213'999us becomes
    // 445213, the last played time ends in 123 and not 124, and the added time of -500us is
    // floored to -1.
    return ks::Track{
        .id = "f~t42",
        .title = "Symphony No. 5: I. Allegro con brio",
        .sortTitle = "Symphony No. 05",
        .artistName = QStringLiteral("Wiener Philharmoniker feat. Ünïcode 🎻"),
        .artists = {{"Wiener Philharmoniker", "f~r3"}, {QStringLiteral("Ünïcode 🎻"), std::nullopt}},
        .albumTitle = "Beethoven: Symphonies",
        .albumId = "f~b7",
        .artistId = "f~r3",
        .albumArtist = "Wiener Philharmoniker; Carlos Kleiber",
        .albumArtists = {{"Wiener Philharmoniker", "f~r3"}, {"Carlos Kleiber", std::nullopt}},
        .duration = 445'213'999us,
        .mediaKey = "/music/Beethoven/01 Allegro.flac",
        .library = {"f~l1", "Music"},
        .thumb = "/music/Beethoven/cover.jpg",
        .index = 1,
        .discNumber = 2,
        .year = 1975,
        .codec = "flac",
        .bitrate = 1011,
        .rating = 8.0,
        .sampleRate = 96000,
        .bitDepth = 24,
        .gain = -7.25,
        .albumGain = -6.5,
        .peak = 0.988525,
        .albumPeak = 1.0,
        .lastPlayed = ks::TimePoint(1'700'000'000'123'900us),
        .playCount = 17,
        .added = ks::TimePoint(-500us),
        .file = "/music/Beethoven/01 Allegro.flac",
        .genres = {"Classical", "Symphony"},
        .contributors = {{ks::CreditRole::composer, "Ludwig van Beethoven", "f~r9", std::nullopt},
                         {ks::CreditRole::performer, QStringLiteral("Rainer Küchl"), std::nullopt, "violin"},
                         {ks::CreditRole::conductor, "Carlos Kleiber", std::nullopt, std::nullopt}},
        .work = "Symphony No. 5 in C minor, Op. 67",
        .movementName = "Allegro con brio",
        .movementNumber = 1,
        .movementCount = 4,
        .grouping = "Beethoven symphonies",
        .series = "Great Recordings",
        .seriesPart = 1.5,
        .discSubtitle = "Live in Vienna",
        .originalYear = 1974,
        .moods = {"Dramatic", "Energetic"},
        .comment = "Remastered\n\"quoted\" \\ tab\tend",
        .bpm = 108,
    };
}

// The smallest map that reads.
ordered_json minimalMap() {
    // Holds just the keys whose absence makes a read fail. The album title is empty on purpose:
    // the key must be there, but its text may be blank.
    return ordered_json::parse(R"({"id": "t1", "title": "T", "artistName": "A", "albumTitle": "",
                                   "durationMs": 1000, "mediaKey": "k", "library": {"id": "l", "name": "L"}})");
}

// Replaces the key if the minimal map has it and adds it otherwise, so one helper serves both
// required and optional fields.
ks::Track readWith(const char* key, const ordered_json& value) {
    ordered_json map = minimalMap();
    map[key] = value;
    return ks::Track::fromJson(map);
}

} // namespace

TEST(TrackJson, goldenTextsRoundTripByteForByteFromEitherKindOfDocument) {
    // The full record exercises the filled fields, the sparse one the nulls and left-out keys;
    // both must come back as the same bytes.
    kstest::expectGoldenRoundTrip<ks::Track>("track_full.json");
    kstest::expectGoldenRoundTrip<ks::Track>("track_sparse.json");
}

TEST(TrackJson, writesDurationsCutTowardZeroTimesFlooredAndRealsAsReals) {
    const ordered_json written = fullTrack().toJson();
    EXPECT_EQ(indented(written), goldenJson("track_full.json"));
    EXPECT_TRUE(written["durationMs"].is_number_integer());
    EXPECT_TRUE(written["rating"].is_number_float());
    // The album peak is exactly 1.0, a value that would turn into an integer in the JSON if it
    // were written by its looks and not by its type.
    EXPECT_TRUE(written["albumPeak"].is_number_float());
    EXPECT_TRUE(written["year"].is_number_integer());

    ks::Track track = fullTrack();
    // Durations are cut toward zero and points in time are floored, which differs only below zero:
    // -1us as a time gives -1, while -1'500us as a duration gives -1 and not -2.
    track.duration = 2'999'900us;
    track.lastPlayed = ks::TimePoint(-1us);
    EXPECT_EQ(track.toJson()["durationMs"], 2999);
    EXPECT_EQ(track.toJson()["lastPlayedMs"], -1);
    track.duration = -1'500us;
    EXPECT_EQ(track.toJson()["durationMs"], -1);
}

TEST(TrackJson, aSparseTrackWritesAlwaysKeysAsNullAndNoEmptyListsButGenres) {
    const ks::Track sparse{.id = "t1"};
    EXPECT_EQ(indented(sparse.toJson()), goldenJson("track_sparse.json"));
    // Track is built as an aggregate, so sortTitle takes its default from title during
    // initialization. That works because title is declared before it.
    const ks::Track titled{.id = "t2", .title = "Given"};
    EXPECT_EQ(titled.sortTitle, "Given");
}

TEST(TrackJson, readingToleratesLegacyComposersLooseNumbersAndBadTimes) {
    struct Case {
        const char* name;
        std::function<ordered_json()> map;
        std::function<void(const ks::Track&)> check;
    };
    // Builds a function that makes a fresh minimal map and lays the given entries over it.
    const auto with = [](std::initializer_list<std::pair<const char*, ordered_json>> entries) {
        // The entries are copied into a vector because the array behind an initializer_list is
        // gone by the time the loop below calls the function.
        return [entries = std::vector(entries)] {
            ordered_json map = minimalMap();
            for (const auto& [key, value] : entries) map[key] = value;
            return map;
        };
    };
    // The braces decide the shape: a list made up only of pairs that start with a text becomes an
    // object, so this is an array holding one credit object.
    const ordered_json composerCredit = ordered_json::array({{{"role", "composer"}, {"name", "Given"}}});
    const std::vector<Case> cases = {
        {"missing sortTitle is the title", with({}), [](const ks::Track& t) { EXPECT_EQ(t.sortTitle, "T"); }},
        {"null sortTitle is the title", with({{"sortTitle", nullptr}}),
         [](const ks::Track& t) { EXPECT_EQ(t.sortTitle, "T"); }},
        {"movement numbers cut toward zero", with({{"movementNumber", 2.9}, {"movementCount", -3.7}}),
         [](const ks::Track& t) {
             // Unlike the other whole numbers, movement numbers may arrive as reals. They are cut
             // and not rounded: 2.9 gives 2, and -3.7 gives -3 where flooring would give -4.
             EXPECT_EQ(t.movementNumber, 2);
             EXPECT_EQ(t.movementCount, -3);
         }},
        {"an integer rating is a real", with({{"rating", 8}, {"seriesPart", 2}}),
         [](const ks::Track& t) {
             EXPECT_EQ(t.rating, 8.0);
             // The integer 8 is turned into a real on reading, so writing the track again gives
             // 8.0 and not the 8 that came in.
             EXPECT_TRUE(t.toJson()["rating"].is_number_float());
             EXPECT_EQ(t.toJson()["rating"].dump(), "8.0");
         }},
        {"a written-out date or a real is no time",
         with({{"lastPlayedMs", "2024-01-01T00:00:00Z"}, {"addedMs", 1.7e12}}),
         [](const ks::Track& t) {
             // Only a JSON integer counts as a time. Even 1.7e12, a whole number stored as a real,
             // is dropped, and the bad value costs only its own field: the title still reads.
             EXPECT_FALSE(t.lastPlayed);
             EXPECT_FALSE(t.added);
             EXPECT_EQ(t.title, "T");
         }},
        {"a time beyond any calendar is no time", with({{"addedMs", std::numeric_limits<qint64>::max()}}),
         [](const ks::Track& t) { EXPECT_FALSE(t.added); }},
        {"a legacy composer text becomes a trimmed credit in front",
         with({{"composer", "  X "},
               {"contributors", ordered_json::array({{{"role", "performer"}, {"name", "P"}}})}}),
         [](const ks::Track& t) {
             // The old text "  X " is trimmed and placed before the listed performer, so the
             // composer is at index 0 and P moves to index 1.
             ASSERT_EQ(t.contributors.size(), 2);
             EXPECT_EQ(t.contributors[0], (ks::Credit{ks::CreditRole::composer, "X", std::nullopt, std::nullopt}));
             EXPECT_EQ(t.contributors[1].name, "P");
         }},
        {"a composer credit wins over the legacy text", with({{"composer", "X"}, {"contributors", composerCredit}}),
         [](const ks::Track& t) {
             // The old text is used only when no listed credit is a composer; otherwise X would
             // appear next to Given.
             ASSERT_EQ(t.contributors.size(), 1);
             EXPECT_EQ(t.contributors[0].name, "Given");
         }},
        {"a legacy composer that is not a text is ignored", with({{"composer", 5}}),
         [](const ks::Track& t) { EXPECT_TRUE(t.contributors.isEmpty()); }},
        {"a blank legacy composer is ignored", with({{"composer", " \t "}}),
         [](const ks::Track& t) { EXPECT_TRUE(t.contributors.isEmpty()); }},
        {"credit roles are trimmed, case-blind, and unknown ones are other",
         with({{"contributors", ordered_json::array({{{"role", " Conductor "}, {"name", "C"}},
                                                     {{"role", "soloist"}, {"name", "S"}},
                                                     {{"name", "N"}},
                                                     {{"role", 3}, {"name", "R"}}})}}),
         [](const ks::Track& t) {
             // No credit is lost over its role: "soloist", a missing role and the number 3 all
             // become other. The name is not treated so gently; a credit without one fails the
             // read.
             ASSERT_EQ(t.contributors.size(), 4);
             EXPECT_EQ(t.contributors[0].role, ks::CreditRole::conductor);
             EXPECT_EQ(t.contributors[1].role, ks::CreditRole::other);
             EXPECT_EQ(t.contributors[2].role, ks::CreditRole::other);
             EXPECT_EQ(t.contributors[3].role, ks::CreditRole::other);
         }},
        {"null lists and unknown keys read as nothing",
         with({{"genres", nullptr}, {"artists", nullptr}, {"extra", {{"x", 1}}}}),
         [](const ks::Track& t) {
             // A null list reads as an empty one, but a list with a null inside is refused, as the
             // next test shows for moods.
             EXPECT_TRUE(t.genres.isEmpty());
             EXPECT_TRUE(t.artists.isEmpty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(ks::Track::fromJson(c.map()));
    }
}

TEST(TrackJson, aMalformedMapFailsTheWholeRead) {
    // Several rows differ from accepted input only by their field. The index 1.0 fails though a
    // movement number may be real, and the largest 64-bit value fails as a duration but merely
    // reads as no time in addedMs. A null is refused for required texts such as id and albumTitle.
    const std::vector<std::pair<const char*, ordered_json>> badValues = {
        {"id", 7},
        {"id", nullptr},
        {"title", false},
        {"artistName", ordered_json::array()},
        {"albumTitle", nullptr},
        {"mediaKey", 1},
        {"durationMs", 1999.9},
        {"durationMs", "1999"},
        {"durationMs", std::numeric_limits<qint64>::max()},
        {"library", "Music"},
        {"library", {{"id", 1}, {"name", "L"}}},
        {"library", {{"id", "l"}}},
        {"sortTitle", 1},
        {"albumId", 1},
        {"thumb", true},
        {"index", 1.0},
        {"year", "1975"},
        {"discNumber", std::numeric_limits<std::uint64_t>::max()},
        {"rating", "8"},
        {"gain", ordered_json::array()},
        {"movementNumber", "2"},
        {"movementCount", 1e300},
        {"genres", "Rock"},
        {"genres", ordered_json::array({"Rock", 5})},
        {"moods", ordered_json::array({nullptr})},
        {"artists", ordered_json::array({"A"})},
        {"albumArtists", ordered_json::array({{{"id", "r"}}})},
        {"albumArtists", ordered_json::array({{{"name", "A"}, {"id", 2}}})},
        {"contributors", ordered_json::object()},
        {"contributors", ordered_json::array({"composer"})},
        {"contributors", ordered_json::array({{{"role", "composer"}}})},
        {"contributors", ordered_json::array({{{"name", "N"}, {"instrument", 1}}})},
    };
    for (const auto& [key, value] : badValues) {
        // Many rows share a key, so the trace needs the value too to tell which one failed.
        SCOPED_TRACE(std::string(key) + " = " + value.dump());
        EXPECT_THROW(readWith(key, value), ks::JsonFormatError);
    }
    // A missing key is a separate case from a wrong type, so each required key is taken out once
    // from a fresh map.
    for (const char* required : {"id", "title", "artistName", "albumTitle", "durationMs", "mediaKey", "library"}) {
        SCOPED_TRACE(std::string("without ") + required);
        ordered_json map = minimalMap();
        map.erase(required);
        EXPECT_THROW(ks::Track::fromJson(map), ks::JsonFormatError);
    }
    EXPECT_THROW(ks::Track::fromJson(ordered_json::array()), ks::JsonFormatError);
    // EXPECT_THROW checks only the type, so the message is caught by hand. FAIL ends the test if
    // nothing was thrown; the text must name both the key and what was wrong with it.
    try {
        readWith("durationMs", "1999");
        FAIL();
    } catch (const ks::JsonFormatError& error) {
        EXPECT_EQ(error.message(), "The track could not be read: \"durationMs\" is not an integer.");
    }
}

TEST(Track, savedFormKeepsOnlyTheComposerCredits) {
    // Two composers stand around one performer in the first case, so the filter must keep the
    // order of those that remain. The id on the last one shows that a kept credit stays whole.
    const ks::Credit a{ks::CreditRole::composer, "A", std::nullopt, std::nullopt};
    const ks::Credit b{ks::CreditRole::performer, "B", std::nullopt, std::nullopt};
    const ks::Credit c{ks::CreditRole::composer, "C", "r3", std::nullopt};
    struct Case {
        const char* name;
        QList<ks::Credit> credits;
        std::optional<QList<ks::Credit>> saved; // nothing: no "contributors" key
    };
    const std::vector<Case> cases = {
        {"mixed credits keep the composers in order", {a, b, c}, QList<ks::Credit>{a, c}},
        {"only a performer drops the key", {b}, std::nullopt},
        {"only composers are left alone", {a, c}, QList<ks::Credit>{a, c}},
        {"no credits write no key", {}, std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Starting from a full track shows that the saved form differs from the normal one in the
        // contributors alone.
        ks::Track track = fullTrack();
        track.contributors = test.credits;
        const ordered_json saved = track.toSavedJson();
        ordered_json expected = track.toJson();
        // Assigning to a key that exists keeps its place in an ordered_json, so the expected text
        // has the same key order as the full form. When no composer is left the key goes away
        // altogether and is not written as an empty list.
        if (test.saved) expected["contributors"] = ks::Track{.contributors = *test.saved}.toJson()["contributors"];
        else expected.erase("contributors");
        EXPECT_EQ(saved.dump(), expected.dump());
    }
}

TEST(Track, composerCreditsAndAlbumNameAreDerivedFromTheFields) {
    const auto composer = [](const char* name) {
        return ks::Credit{ks::CreditRole::composer, name, std::nullopt, std::nullopt};
    };
    ks::Track track{.artistName = "X", .artistId = "r1"};
    track.contributors = {composer("A"), {ks::CreditRole::lyricist, "L", std::nullopt, std::nullopt},
                          composer("B"), composer("A")};
    // The joined text names each composer once, while composers() keeps the credits as they are:
    // A, B, A gives "A, B" but a size of 3.
    EXPECT_EQ(track.composer(), "A, B");
    EXPECT_EQ(track.composers().size(), 3);
    // value(0) answers a default credit for an empty list, so a missing lyricist fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(track.contributorsAs(ks::CreditRole::lyricist).value(0).name, "L");
    track.contributors.clear();
    // Without composers there is no value at all, which callers must tell apart from an empty
    // text.
    EXPECT_EQ(track.composer(), std::nullopt);

    // Without separate artists the line stands for them; it carries the artist id only when the
    // line is also the album artist's (or there is no album artist line).
    EXPECT_EQ(track.credits(), (QList<ks::ArtistRef>{{"X", "r1"}}));
    track.albumArtist = "Y";
    EXPECT_EQ(track.credits(), (QList<ks::ArtistRef>{{"X", std::nullopt}}));
    track.albumArtist = "X";
    EXPECT_EQ(track.credits(), (QList<ks::ArtistRef>{{"X", "r1"}}));
    // Once separate artists are given they are answered unchanged, and neither the artist line X
    // nor its id r1 plays a part.
    track.artists = {{"P", "r7"}, {"Q", std::nullopt}};
    EXPECT_EQ(track.credits(), track.artists);

    // Spaces alone count as no title, but a title with any other text is returned untouched, outer
    // spaces included; the trimming serves only the test for blankness.
    track.albumTitle = "   ";
    EXPECT_EQ(track.albumName(), "Unknown album");
    track.albumTitle = " Kept as is ";
    EXPECT_EQ(track.albumName(), " Kept as is ");
}

TEST(Track, copyWithSetsTheGivenFieldsButNeverClearsOne) {
    const ks::Track original = fullTrack();
    const ks::Track same = original.copyWith({});
    EXPECT_EQ(same.toJson(), original.toJson());

    // A field left out of the argument keeps its old value, so there is no way to ask for no
    // value. An empty list is a given value, though, and does replace the album artists.
    // Designated initializers must follow the declaration order of the argument's type, which is
    // not the order Track uses.
    const ks::Track changed = original.copyWith({.albumArtists = QList<ks::ArtistRef>{},
                                                 .bitDepth = 16,
                                                 .genres = QStringList{"Opera"},
                                                 .sampleRate = 44100,
                                                 .seriesPart = 3.0});
    EXPECT_TRUE(changed.albumArtists.isEmpty());
    EXPECT_EQ(changed.bitDepth, 16);
    EXPECT_EQ(changed.sampleRate, 44100);
    EXPECT_EQ(changed.genres, QStringList{"Opera"});
    EXPECT_EQ(changed.seriesPart, 3.0);
    EXPECT_EQ(changed.bpm, original.bpm);
    EXPECT_EQ(changed.title, original.title);
}

TEST(ArtistRef, splitCutsTheLineAtFeaturingWordsAndSemicolons) {
    // A featuring word cuts only with something before it and a space after it, so "Feat
    // Collective" and "A featB" stay whole. No-break spaces count as spaces. Empty pieces vanish,
    // as in "A;;B", but repeated names stay: "A feat. B; A" gives three. An ampersand never cuts,
    // since it may belong to a name.
    const std::vector<std::pair<QString, QStringList>> cases = {
        {"A feat. B", {"A", "B"}},
        {"A; B ;C", {"A", "B", "C"}},
        {"A ft B featuring C", {"A", "B", "C"}},
        {"A FEAT B Ft. C", {"A", "B", "C"}},
        {"A;;B", {"A", "B"}},
        {"Feat Collective", {"Feat Collective"}},
        {"A & B", {"A & B"}},
        {"A featB", {"A featB"}},
        {"A feat. B; A", {"A", "B", "A"}},
        {"   ", {}},
        {QStringLiteral("Ä\u00a0feat.\u00a0Ö"), {QStringLiteral("Ä"), QStringLiteral("Ö")}},
    };
    for (const auto& [line, names] : cases) EXPECT_EQ(ks::ArtistRef::split(line), names) << line.toStdString();
}

TEST(Credit, rolesAreNamedInLowerCaseAndShowInLogs) {
    EXPECT_EQ(ks::creditRoleNamed(QStringLiteral(" ReMixer\t")), ks::CreditRole::remixer);
    // An unknown name gives no value here; turning it into other is left to the reading of a
    // credit.
    EXPECT_EQ(ks::creditRoleNamed(QStringLiteral("soloist")), std::nullopt);
    EXPECT_EQ(ks::creditRoleNamed(std::nullopt), std::nullopt);
    // The loop relies on the roles being numbered without gaps from zero and on other being the
    // last. A role added after other would not be checked.
    for (int role = 0; role <= int(ks::CreditRole::other); ++role)
        EXPECT_EQ(ks::creditRoleNamed(ks::toString(ks::CreditRole(role))), ks::CreditRole(role));

    // The instrument is shown only when there is one, and the artist id never appears, as the
    // second credit with r1 shows.
    EXPECT_EQ((ks::Credit{ks::CreditRole::performer, "Ann", std::nullopt, "violin"}.toString()),
              "Credit(performer: Ann on violin)");
    EXPECT_EQ((ks::Credit{ks::CreditRole::composer, "Bo", "r1", std::nullopt}.toString()), "Credit(composer: Bo)");
}

TEST(Library, isKnownByItsIdAloneAndReadsOnlyTexts) {
    // Equality and hash must both go by the id alone: the renamed l1 falls together with the
    // first, while l2 stays separate despite sharing the name Music.
    const QSet<ks::Library> libraries{{"l1", "Music"}, {"l1", "Renamed"}, {"l2", "Music"}};
    EXPECT_EQ(libraries.size(), 2);
    EXPECT_EQ(ks::Library::fromJson(json{{"name", "N"}, {"id", "i"}}).name, "N");
    EXPECT_THROW(ks::Library::fromJson(json{{"id", "i"}, {"name", nullptr}}), ks::JsonFormatError);
    EXPECT_THROW(ks::Library::fromJson(json{{"id", 1}, {"name", "N"}}), ks::JsonFormatError);
}
