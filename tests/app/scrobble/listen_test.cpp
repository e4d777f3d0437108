// A play as the scrobble services keep it: how a track becomes one, and its stored form.

#include "app/scrobble/listen.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using app::Listen;
using namespace std::chrono_literals;

// The texts go into the track as they are given, spaces included, so any trimming seen in a test
// was done by Listen::of. The id is the same for every track, since none of the seven values
// compared below is taken from it.
ks::Track trackOf(QString artist, QString title, QString album, std::optional<QString> albumArtist,
                  ks::Duration duration, std::optional<qint64> number) {
    ks::Track track;
    track.id = QStringLiteral("f~1");
    track.artistName = std::move(artist);
    track.title = std::move(title);
    track.albumTitle = std::move(album);
    track.albumArtist = std::move(albumArtist);
    track.duration = duration;
    track.index = number;
    return track;
}

// Artist and title are required: if either is blank after trimming, there is no play at all. The
// other parts drop out one by one. A blank album takes the album artist with it, even when that is
// filled in, and a length of zero or less becomes no length. A track number of 0 is kept, because
// only a missing number counts as missing.
TEST(Listen, aTrackBecomesAPlayWithItsTextsTrimmedAndItsEmptyPartsLeftOut) {
    struct Case {
        const char* what;
        ks::Track track;
        std::optional<Listen> expected;
    };
    // The 123 ms at the end would expose a start rounded to whole seconds.
    const qint64 at = 1'767'225'600'123;
    // The start is captured here instead of repeated in each row. In the braces it stands between
    // album artist and length, since the values there must follow the order of Listen's members.
    const auto listen = [at](QString artist, QString title, std::optional<QString> album,
                             std::optional<QString> albumArtist, std::optional<ks::Duration> duration,
                             std::optional<qint64> number) {
        return Listen{artist, title, album, albumArtist, at, duration, number};
    };
    const QList<Case> cases = {
        {"every part", trackOf(" Artist ", "\tTitle ", " Album ", QStringLiteral(" Band "), 183'500ms, 7),
         listen("Artist", "Title", QStringLiteral("Album"), QStringLiteral("Band"), 183'500ms, 7)},
        {"no album: no album artist either", trackOf("A", "T", "  ", QStringLiteral("Band"), 60s, std::nullopt),
         listen("A", "T", std::nullopt, std::nullopt, 60s, std::nullopt)},
        {"a blank album artist", trackOf("A", "T", "Album", QStringLiteral("  "), 60s, 1),
         listen("A", "T", QStringLiteral("Album"), std::nullopt, 60s, 1)},
        {"no length", trackOf("A", "T", "Album", std::nullopt, 0s, 0),
         listen("A", "T", QStringLiteral("Album"), std::nullopt, std::nullopt, 0)},
        {"a length below zero", trackOf("A", "T", "", std::nullopt, -5s, std::nullopt),
         listen("A", "T", std::nullopt, std::nullopt, std::nullopt, std::nullopt)},
        {"a blank title", trackOf("A", "  ", "Album", std::nullopt, 60s, 1), std::nullopt},
        {"no artist", trackOf("", "T", "Album", std::nullopt, 60s, 1), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<Listen> made = Listen::of(c.track, at);
        // An assertion, not an expectation: the comparisons below read through both optionals, so
        // the test has to stop if only one holds a play. When both are empty, as for a blank
        // title, there is nothing more to compare.
        ASSERT_EQ(made.has_value(), c.expected.has_value());
        if (!made) continue;
        EXPECT_EQ(made->artist, c.expected->artist);
        EXPECT_EQ(made->title, c.expected->title);
        EXPECT_EQ(made->album, c.expected->album);
        EXPECT_EQ(made->albumArtist, c.expected->albumArtist);
        EXPECT_EQ(made->startMs, at);
        EXPECT_EQ(made->duration, c.expected->duration);
        EXPECT_EQ(made->trackNumber, c.expected->trackNumber);
    }
}

TEST(Listen, itsStoredFormWritesOnlyWhatIsThereAndReadsBackTheSamePlay) {
    // 183'999 ms has to come out as 183999, neither cut nor rounded to 183 or 184 seconds.
    const Listen full{"Artist", "Title", QStringLiteral("Album"), QStringLiteral("Band"), 1'767'225'600'123, 183'999ms, 7};
    EXPECT_EQ(full.toJson().dump(),
              R"({"artist":"Artist","title":"Title","album":"Album","albumArtist":"Band","at":1767225600123,"ms":183999,"n":7})");
    // Absent parts leave out their keys altogether; no null is written for them. As the dumped
    // text is compared, the order of the keys is checked too.
    const Listen bare{"Artist", "Title", std::nullopt, std::nullopt, 5, std::nullopt, std::nullopt};
    EXPECT_EQ(bare.toJson().dump(), R"({"artist":"Artist","title":"Title","at":5})");

    // Both forms go through one list, so a play without its optional keys must be accepted beside
    // a complete one.
    const Listen::ReadList read = Listen::readList(QByteArray::fromStdString(Listen::listText({full, bare})));
    EXPECT_FALSE(read.failure);
    ASSERT_EQ(read.listens.size(), 2);
    EXPECT_EQ(read.listens[0].toJson(), full.toJson());
    EXPECT_EQ(read.listens[1].toJson(), bare.toJson());
}

// Two kinds of damage are told apart. An object with a wrong or missing value is dropped whole,
// and reading goes on without a failure. Anything else ends the reading with a failure, yet the
// plays read before it are kept: of "1", "x", "3" only "1" comes back, although "3" is well
// formed.
TEST(Listen, aStoredListLosesOnlyTheObjectsThatDoNotFitAndEndsAtAnythingElse) {
    struct Case {
        const char* what;
        QByteArray text;
        QStringList titles; // of the plays read
        bool fails;
    };
    // The track number 18446744073709551615 is 2^64 - 1, beyond the 2^63 - 1 a qint64 can hold; it
    // costs the whole object, not just the number. The 300 brackets are balanced, so it is their
    // depth that must be refused.
    const QList<Case> cases = {
        {"an album that is a number", R"([{"artist":"A","title":"1","at":1},{"artist":"A","title":"2","at":2,"album":5}])",
         {"1"}, false},
        {"a length that is a text", R"([{"artist":"A","title":"1","at":1,"ms":"90000"},{"artist":"A","title":"2","at":2}])",
         {"2"}, false},
        {"a real number as the start", R"([{"artist":"A","title":"1","at":1.5},{"artist":"A","title":"2","at":2,"n":3}])",
         {"2"}, false},
        {"no title", R"([{"artist":"A","at":1},{"artist":"A","title":"2","at":2,"albumArtist":"B"}])", {"2"}, false},
        {"a track number too large", R"([{"artist":"A","title":"1","at":1,"n":18446744073709551615}])", {}, false},
        {"an element that is not an object", R"([{"artist":"A","title":"1","at":1},"x",{"artist":"A","title":"3","at":3}])",
         {"1"}, true},
        {"an object, not a list", R"({"artist":"A","title":"1","at":1})", {}, true},
        {"not JSON", "[{\"artist\":\"A\",", {}, true},
        {"nested past the limit", QByteArray(300, '[') + QByteArray(300, ']'), {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Listen::ReadList read = Listen::readList(c.text);
        QStringList titles;
        for (const Listen& listen : read.listens) titles.append(listen.title);
        EXPECT_EQ(titles, c.titles);
        // On a mismatch the reader's own message is printed, or an empty text if it reported no
        // failure.
        EXPECT_EQ(read.failure.has_value(), c.fails) << read.failure.value_or(QString()).toStdString();
    }
}

} // namespace
