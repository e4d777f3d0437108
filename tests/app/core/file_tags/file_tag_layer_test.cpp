/*
 * Lays values read from audio files over tracks and albums that came from a server. FileValues::of
 * reduces the tags of a file to what is worth storing, and rows holding these values are put into
 * a FileTagLayer. The layer then answers for a track by its id, and for an album by facts derived
 * from the rows of its tracks. What the server already says has precedence, apart from a joined
 * artist line, which is split into the names the file lists. Album facts are cached, so each
 * change to the rows must drop those of the albums it touches.
 */
#include "app/core/file_tags/file_tag_layer.h"

#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

using app::AlbumFacts;
using app::FileTagLayer;
using app::FileTagRow;
using app::FileValues;
using ks::ArtistRef;
using ks::Credit;
using ks::CreditRole;

namespace {

// The signature and the time 0 are fillers and no failure is set, since the layer tests depend on
// the ids and values alone.
FileTagRow rowWith(const QString& trackId, std::optional<QString> albumId, std::optional<FileValues> values) {
    return FileTagRow{trackId, QStringLiteral("sig"), 0, std::move(albumId), std::move(values), std::nullopt};
}

// The joined line equals the artistName of serverTrack below. That match is what allows the layer
// to replace the track's artists with the two names.
FileValues twoArtists() {
    FileValues values;
    values.artist = QStringLiteral("A; B");
    values.artists = {QStringLiteral("A"), QStringLiteral("B")};
    return values;
}

// Has one artist entry for the joined line, and an album artist "b" in lower case with an id. The
// split can take an id for "B" from there if it compares names without regard to case.
ks::Track serverTrack() {
    ks::Track track;
    track.id = QStringLiteral("t1");
    track.title = QStringLiteral("Song");
    track.artistName = QStringLiteral("A; B");
    track.artistId = QStringLiteral("ab");
    track.artists = {ArtistRef{QStringLiteral("A; B"), QStringLiteral("ab")}};
    track.albumArtist = QStringLiteral("B");
    track.albumArtists = {ArtistRef{QStringLiteral("b"), QStringLiteral("id-b")}};
    track.albumId = QStringLiteral("al1");
    return track;
}

TEST(FileValues, keepsOnlyWhatIsWorthKeepingAndRoundTripsItsJson) {
    ks::FileTags tags;
    tags.artist = QStringLiteral("Solo");
    tags.artists = {QStringLiteral("Solo")}; // one name is not kept
    tags.seriesPart = 2.5;                  // no series: no part
    // Nothing is left after both reductions, so the result is empty and no values need to be
    // stored for the file.
    EXPECT_FALSE(FileValues::of(tags));

    tags.albumArtist = QStringLiteral("X & Y");
    tags.albumArtists = {QStringLiteral("X"), QStringLiteral("Y")};
    // The part 2.5 set above now has a series to belong to, so it is kept this time without being
    // set again.
    tags.series = QStringLiteral("Saga");
    tags.credits = {Credit{CreditRole::conductor, QStringLiteral("Cy"), std::nullopt, std::nullopt}};
    tags.movementNumber = 2;
    tags.compilation = true;
    const auto values = FileValues::of(tags);
    ASSERT_TRUE(values);
    // The artists list still has one name, so the artist line is dropped along with it.
    EXPECT_FALSE(values->artist);
    EXPECT_EQ(values->seriesPart, 2.5);
    const auto json = values->toJson();
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    // Fields without a value have no key at all. The keys are the stored form, so renaming one
    // would make rows already written lose that value or fail to load.
    EXPECT_EQ(keys, (std::vector<std::string>{"albumArtist", "albumArtists", "compilation", "credits", "movementNo",
                                              "series", "seriesPart"}));
    EXPECT_EQ(FileValues::fromJson(nlohmann::json::parse(json.dump())), *values);

    // One misfit rejects the whole object: a number for a text, a list with an entry that is no
    // text, a fraction for a whole number, and an array in place of the object.
    const char* unfitting[] = {R"({"work": 5})", R"({"artists": ["A", 1]})", R"({"movementNo": 1.5})", R"([])"};
    for (const char* text : unfitting) EXPECT_THROW(FileValues::fromJson(nlohmann::json::parse(text)), ks::Error) << text;
    // A whole number is accepted for a fractional field. The part also loads without a series,
    // because that rule is applied when tags are reduced, not when JSON is read.
    EXPECT_EQ(FileValues::fromJson(nlohmann::json::parse(R"({"seriesPart": 3})")).seriesPart, 3.0);
}

TEST(FileTagLayer, splitsAJoinedArtistLineIntoTheNamesTheFileGives) {
    FileTagLayer layer;
    layer.put({rowWith(QStringLiteral("t1"), QStringLiteral("al1"), twoArtists())});

    ks::Track track = serverTrack();
    track.artists.append(ArtistRef{QStringLiteral(" a "), QStringLiteral("id-a")});
    const ks::Track laid = layer.track(track);
    // Names are matched trimmed and without regard to case. "A" takes "id-a" from the track artist
    // " a ", and "B" takes "id-b" from the album artist "b". The spelling is the file's, and the
    // entry for the joined line with its id "ab" is gone.
    EXPECT_EQ(laid.artists, (QList<ArtistRef>{{QStringLiteral("A"), QStringLiteral("id-a")}, {QStringLiteral("B"), QStringLiteral("id-b")}}));

    ks::Track listed = serverTrack();
    listed.artists = {ArtistRef{QStringLiteral(" a"), std::nullopt}, ArtistRef{QStringLiteral("B "), std::nullopt}};
    // The list comes back untouched, with its spaces and without ids, though "id-b" could have
    // been found for the second name.
    EXPECT_EQ(layer.track(listed).artists, listed.artists); // already the same names

    ks::Track otherLine = serverTrack();
    // The server's line now differs from the one in the file, so the file's names may describe
    // another credit and are not used.
    otherLine.artistName = QStringLiteral("Someone");
    EXPECT_EQ(layer.track(otherLine).artists, otherLine.artists);

    FileTagLayer oneName;
    ks::FileTags single;
    single.artist = QStringLiteral("A; B");
    single.artists = {QStringLiteral("A; B")};
    // The genre is what makes these values worth keeping; with the one artist name alone
    // FileValues::of would return nothing.
    single.genres = {QStringLiteral("Rock")};
    oneName.put({rowWith(QStringLiteral("t1"), std::nullopt, FileValues::of(single))});
    const ks::Track withGenre = oneName.track(serverTrack());
    EXPECT_EQ(withGenre.artists, serverTrack().artists);
    EXPECT_EQ(withGenre.genres, QStringList{QStringLiteral("Rock")});
}

TEST(FileTagLayer, fillsOnlyTheGapsOfATrack) {
    FileValues values;
    // Credits are filled in by role. The track below already has a composer, so "Other" is left
    // out, while the conductor is a role it lacks and is appended after the track's own credits.
    values.credits = {Credit{CreditRole::composer, QStringLiteral("Other"), std::nullopt, std::nullopt},
                      Credit{CreditRole::conductor, QStringLiteral("Cy"), std::nullopt, std::nullopt}};
    values.series = QStringLiteral("File series");
    values.seriesPart = 4;
    values.work = QStringLiteral("File work");
    values.bpm = 120;
    values.moods = {QStringLiteral("Calm")};
    FileTagLayer layer;
    layer.put({rowWith(QStringLiteral("t1"), std::nullopt, values)});

    ks::Track track = serverTrack();
    track.contributors = {Credit{CreditRole::composer, QStringLiteral("Carl"), std::nullopt, std::nullopt}};
    track.series = QStringLiteral("S");
    track.work = QStringLiteral("Server work");
    const ks::Track laid = layer.track(track);
    ASSERT_EQ(laid.contributors.size(), 2);
    EXPECT_EQ(laid.contributors[0].name, QStringLiteral("Carl"));
    EXPECT_EQ(laid.contributors[1].role, CreditRole::conductor);
    EXPECT_EQ(laid.series, QStringLiteral("S"));
    // Part 4 counts within "File series". Next to the server's series "S" it would be a wrong
    // number, so it is dropped together with the file's series.
    EXPECT_FALSE(laid.seriesPart); // never added to the track's own series
    EXPECT_EQ(laid.work, QStringLiteral("Server work"));
    EXPECT_EQ(laid.bpm, 120);
    EXPECT_EQ(laid.moods, QStringList{QStringLiteral("Calm")});

    ks::Track noSeries = serverTrack();
    // Here the track has no series, so the file's part is used.
    EXPECT_EQ(layer.track(noSeries).seriesPart, 4.0);
    ks::Track unknown = serverTrack();
    unknown.id = QStringLiteral("nobody");
    // A track without a row passes through with nothing filled in.
    EXPECT_EQ(layer.track(unknown).work, std::nullopt);
}

// The label is always set, which gives the album tests a second field to see filled besides the
// release type.
FileValues albumValues(std::optional<QString> releaseType, bool compilation = false) {
    FileValues values;
    values.releaseType = std::move(releaseType);
    values.compilation = compilation;
    values.label = QStringLiteral("Label");
    return values;
}

TEST(FileTagLayer, derivesAlbumFactsFromItsTracksFiles) {
    // Compilation needs more than half of all the album's known tracks.
    EXPECT_FALSE(AlbumFacts::of({albumValues({}, true), albumValues({}, true)}, 4).compilation);
    // The second argument is the number of known tracks, not of files read. Two compilation files
    // out of 4 are exactly half and do not count, even though every file read says so; three out
    // of 4 do.
    EXPECT_TRUE(AlbumFacts::of({albumValues({}, true), albumValues({}, true), albumValues({}, true)}, 4).compilation);
    // A tie goes to the smaller value.
    const auto facts = AlbumFacts::of({albumValues(QStringLiteral("Album")), albumValues(QStringLiteral("Album")),
                                       albumValues(QStringLiteral("EP")), albumValues(QStringLiteral("EP"))},
                                      4);
    EXPECT_EQ(facts.releaseType, QStringLiteral("Album"));
    FileValues duo;
    duo.albumArtist = QStringLiteral("X & Y");
    duo.albumArtists = {QStringLiteral("X"), QStringLiteral("Y")};
    FileValues trio = duo;
    trio.albumArtist = QStringLiteral("X, Y & Z");
    trio.albumArtists = {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")};
    const auto artists = AlbumFacts::of({trio, duo, duo}, 3);
    // Two files say duo and one says trio, so the majority wins for the line and for the list, and
    // the two stay consistent with each other.
    EXPECT_EQ(artists.albumArtist, QStringLiteral("X & Y"));
    EXPECT_EQ(artists.albumArtists, (QStringList{QStringLiteral("X"), QStringLiteral("Y")}));
}

TEST(FileTagLayer, laysFactsOverAlbumsAndForgetsThemWhenRowsMove) {
    FileTagLayer layer;
    kstest::runTask(layer.replace({{QStringLiteral("t1"), rowWith(QStringLiteral("t1"), QStringLiteral("al1"), albumValues(QStringLiteral("EP")))},
                                   {QStringLiteral("t2"), rowWith(QStringLiteral("t2"), QStringLiteral("al2"), albumValues(QStringLiteral("Single")))}}));
    ks::Album blank;
    blank.id = QStringLiteral("al1");
    blank.releaseType = QStringLiteral("   ");
    // A release type of nothing but spaces counts as a gap. This request also puts the facts of
    // al1 into the cache, which the later steps rely on.
    EXPECT_EQ(layer.album(blank).releaseType, QStringLiteral("EP"));
    EXPECT_EQ(layer.album(blank).label, QStringLiteral("Label"));
    ks::Album own = blank;
    own.releaseType = QStringLiteral("Album");
    EXPECT_EQ(layer.album(own).releaseType, QStringLiteral("Album"));

    ks::Album second;
    second.id = QStringLiteral("al2");
    // Asked before the move so that al2 has cached facts too; otherwise the check after the move
    // could not show that they were dropped.
    EXPECT_EQ(layer.album(second).releaseType, QStringLiteral("Single"));
    // t2 moves to al1: the cached facts of both albums are dropped.
    layer.put({rowWith(QStringLiteral("t2"), QStringLiteral("al1"), albumValues(QStringLiteral("Single")))});
    // No row belongs to al2 any more, so there is nothing to derive facts from.
    EXPECT_EQ(layer.album(second).releaseType, std::nullopt);
    EXPECT_EQ(layer.album(blank).releaseType, QStringLiteral("EP")); // EP and Single tie: the smaller text
    layer.remove({QStringLiteral("t1")});
    // Removing t1 takes the EP vote away and leaves Single alone. A cache that survived the
    // removal would still answer EP.
    EXPECT_EQ(layer.album(blank).releaseType, QStringLiteral("Single"));
    EXPECT_EQ(layer.length(), 1);
}

} // namespace
