/*
 * Checks how metadata read from a file becomes the tags the program keeps. Most tests fill an
 * AudioMetadata by hand, pass it to fileTagsOf and look at the fallbacks, name lists and numbers
 * that come out, so no audio file is needed. creditsFor, albumCreditsFor and creditsOf are also
 * called directly, since the splitting and merging of names has the most cases.
 */
#include "ks_core/tags/tag_mapping.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <limits>

using ks::ArtistCredits;
using ks::AudioMetadata;
using ks::Credit;
using ks::CreditRole;

namespace {

QStringList names(std::initializer_list<const char*> list) {
    QStringList result;
    for (const char* name : list) result.append(QString::fromUtf8(name));
    return result;
}

// No metadata at all takes title, album and artist from the names passed in, and the artist name
// serves as album artist too. A name with "feat." is still split into a list. Without fallbacks
// the same fields stay unset instead of turning into empty strings.
TEST(TagMapping, unreadableFileTakesTheFallbacks) {
    const auto tags = ks::fileTagsOf(std::nullopt, QStringLiteral("01 Song"), QStringLiteral("Album Folder"),
                                     QStringLiteral("Artist Folder"));
    EXPECT_EQ(tags.title, QStringLiteral("01 Song"));
    EXPECT_EQ(tags.album, QStringLiteral("Album Folder"));
    EXPECT_EQ(tags.artist, QStringLiteral("Artist Folder"));
    EXPECT_EQ(tags.albumArtist, QStringLiteral("Artist Folder"));
    EXPECT_TRUE(tags.artists.isEmpty());
    EXPECT_TRUE(tags.albumArtists.isEmpty());
    EXPECT_EQ(tags.durationMs, 0);
    EXPECT_FALSE(tags.compilation);
    EXPECT_TRUE(tags.credits.isEmpty());

    const auto split = ks::fileTagsOf(std::nullopt, {}, {}, QStringLiteral("Ann feat. Bo"));
    EXPECT_EQ(split.artists, names({"Ann", "Bo"}));
    EXPECT_EQ(split.albumArtists, names({"Ann", "Bo"}));

    const auto server = ks::fileTagsOf(AudioMetadata{});
    EXPECT_FALSE(server.title.has_value());
    EXPECT_FALSE(server.album.has_value());
    EXPECT_FALSE(server.artist.has_value());
    EXPECT_FALSE(server.albumArtist.has_value());
}

TEST(TagMapping, creditsForTable) {
    struct Case {
        QString line;
        QStringList tagged;
        ArtistCredits expected;
    };
    // An untagged line is split at "feat." but not at "&", which may be part of a band's name. One
    // tagged name equal to the line adds nothing, so the list stays empty. If the line lacks a
    // tagged name, as "A" lacks B, it is rebuilt from the list as "A, B"; "a & b" names both,
    // ignoring case, and is kept.
    const std::vector<Case> cases{
        {"A feat. B", {}, {"A feat. B", names({"A", "B"})}},
        {"A & B", {}, {"A & B", {}}},
        {"A", names({"A"}), {"A", {}}},
        {"A", names({"A", "B"}), {"A, B", names({"A", "B"})}},
        {"a & b", names({"A", "B"}), {"a & b", names({"A", "B"})}},
    };
    for (const auto& c : cases) EXPECT_EQ(ks::creditsFor(c.line, c.tagged), c.expected) << c.line.toStdString();

    // Names that differ only in case count once, in their first spelling, while the line itself is
    // left as it was.
    EXPECT_EQ(ks::albumCreditsFor(QStringLiteral("X, x, Y"), names({"X", "x", "Y"})),
              (ArtistCredits{"X, x, Y", names({"X", "Y"})}));
    EXPECT_EQ(ks::albumCreditsFor(QStringLiteral("X; x"), {}), (ArtistCredits{"X; x", {}}));
}

TEST(TagMapping, albumArtistFallsBackToVariousArtistsOrTheArtist) {
    // The order of choice for the album artist: its own tag, then "Various Artists" for a
    // compilation, then the track's artist. The folder name passed further down is not used,
    // because the file has an artist.
    AudioMetadata compilation;
    compilation.artist = QStringLiteral("Ann");
    compilation.artists = names({"Ann", "Bo"});
    compilation.compilation = true;
    auto tags = ks::fileTagsOf(compilation);
    EXPECT_EQ(tags.albumArtist, QStringLiteral("Various Artists"));
    EXPECT_TRUE(tags.albumArtists.isEmpty());
    EXPECT_EQ(tags.artist, QStringLiteral("Ann, Bo")); // Bo is not in the line

    compilation.albumArtist = QStringLiteral("Band");
    EXPECT_EQ(ks::fileTagsOf(compilation).albumArtist, QStringLiteral("Band"));

    AudioMetadata plain;
    plain.artist = QStringLiteral(" Ann feat. Bo ");
    tags = ks::fileTagsOf(plain, {}, {}, QStringLiteral("Folder"));
    EXPECT_EQ(tags.albumArtist, QStringLiteral("Ann feat. Bo"));
    EXPECT_EQ(tags.albumArtists, names({"Ann", "Bo"}));
}

TEST(TagMapping, numbersSeriesAndMovements) {
    struct BitrateCase {
        int read;
        qint64 kbps;
    };
    // Values above 10000 are taken as bits per second and divided by 1000, so 10001 gives 10 while
    // 10000 is still read as kilobits and kept.
    for (const auto [read, kbps] : {BitrateCase{320, 320}, BitrateCase{320000, 320}, BitrateCase{10001, 10},
                                    BitrateCase{10000, 10000}}) {
        AudioMetadata metadata;
        metadata.bitrate = read;
        EXPECT_EQ(ks::fileTagsOf(metadata).bitrate, kbps) << read;
    }

    // With no series tag, the movement's name and number stand in for the series and its part, and
    // remain available as the movement as well.
    AudioMetadata movement;
    movement.movementName = QStringLiteral("Allegro");
    movement.movementNumber = 2;
    auto tags = ks::fileTagsOf(movement);
    EXPECT_EQ(tags.series, QStringLiteral("Allegro"));
    EXPECT_EQ(tags.seriesPart, 2.0);
    EXPECT_EQ(tags.movementName, QStringLiteral("Allegro"));
    EXPECT_EQ(tags.movementNumber, 2);

    // A part may be a fraction, but a movement number must be whole, so 2.5 survives in one field
    // and leaves the other unset.
    movement.movementNumber = 2.5;
    tags = ks::fileTagsOf(movement);
    EXPECT_EQ(tags.seriesPart, 2.5);
    EXPECT_FALSE(tags.movementNumber.has_value());

    AudioMetadata partOnly;
    partOnly.seriesPart = 3;
    EXPECT_FALSE(ks::fileTagsOf(partOnly).seriesPart.has_value()); // no series, no part

    AudioMetadata stream;
    // The fraction is cut off, not rounded: 1999.9 becomes 1999.
    stream.durationMs = 1999.9;
    stream.genres = {QStringLiteral(" Rock "), QString(), QStringLiteral("Pop")};
    stream.moods = {QStringLiteral(" "), QStringLiteral("Calm")};
    // Of the two types in the list the more specific one wins over the plain album, and its first
    // letter is raised.
    stream.releaseType = QStringLiteral("album; live");
    stream.chapters = {{0, QStringLiteral("Intro")}, {1500, QStringLiteral("\"Two\"")}};
    stream.mediaKind = ks::MediaKind::Audiobook;
    tags = ks::fileTagsOf(stream);
    EXPECT_EQ(tags.durationMs, 1999);
    EXPECT_EQ(tags.genres, names({"Rock", "Pop"}));
    EXPECT_EQ(tags.moods, names({"Calm"}));
    EXPECT_EQ(tags.releaseType, QStringLiteral("Live"));
    EXPECT_EQ(tags.mediaKind, QStringLiteral("audiobook"));
    ASSERT_TRUE(tags.chapters.has_value());
    // Both sides are parsed before comparing, so spacing and key order are free to change. The
    // quoted title shows that quotes are escaped.
    EXPECT_EQ(nlohmann::json::parse(tags.chapters->toStdString()),
              nlohmann::json::parse(R"([{"start":0,"title":"Intro"},{"start":1500,"title":"\"Two\""}])"));
    EXPECT_FALSE(ks::fileTagsOf(AudioMetadata{}).releaseType.has_value());
}

TEST(TagMapping, creditsSplitNamesExceptPerformers) {
    AudioMetadata metadata;
    // Composers are split at semicolons and repeats dropped ignoring case, so three names leave
    // two. The performer's name stays whole. Role names are trimmed and matched ignoring case,
    // which makes the second conductor a duplicate, and a role not known, such as soloist, becomes
    // other.
    metadata.credits = {{"composer", "Carl; Dora ; carl", std::nullopt},
                        {"performer", "Carl; Dora", QStringLiteral("piano")},
                        {" Conductor ", "Karl", std::nullopt},
                        {"soloist", "Sam", std::nullopt},
                        {"conductor", "Karl", std::nullopt}};
    const QList<Credit> expected{{CreditRole::composer, "Carl", std::nullopt, std::nullopt},
                                 {CreditRole::composer, "Dora", std::nullopt, std::nullopt},
                                 {CreditRole::performer, "Carl; Dora", std::nullopt, QStringLiteral("piano")},
                                 {CreditRole::conductor, "Karl", std::nullopt, std::nullopt},
                                 {CreditRole::other, "Sam", std::nullopt, std::nullopt}};
    EXPECT_EQ(ks::creditsOf(metadata), expected);
    EXPECT_TRUE(ks::creditsOf(std::nullopt).isEmpty());
}

TEST(TagMapping, numbersBeyondTheIntegerRangeAreClamped) {
    struct Case {
        const char* name;
        double read;
        std::optional<qint64> mapped;
    };
    // Converting a double outside the range of the integer type is undefined behaviour in C++, so
    // the bound has to be tested first. The largest qint64 is 2^63 - 1, which rounds up to 2^63 as
    // a double; the nearest double below is 1024 less and must come through unchanged.
    const QList<Case> cases{
        {"a movement number of 1e20", 1e20, std::numeric_limits<qint64>::max()},
        {"2^63, the first number beyond", 9223372036854775808.0, std::numeric_limits<qint64>::max()},
        {"the largest double", std::numeric_limits<double>::max(), std::numeric_limits<qint64>::max()},
        {"the largest double below 2^63", 9223372036854774784.0, 9223372036854774784},
        {"a fraction", 2.5, std::nullopt},
        {"infinity", std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const auto& c : cases) {
        AudioMetadata read;
        read.movementNumber = c.read;
        EXPECT_EQ(ks::fileTagsOf(read).movementNumber, c.mapped) << c.name;
    }
}

} // namespace
