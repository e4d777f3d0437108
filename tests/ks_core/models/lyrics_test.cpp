/*
 * Checks that equality of lyrics reaches into the lines and credits, that hashing agrees with it,
 * and that lines and sources have fixed text forms. Each comparison alters one detail of a copy,
 * so a field missed by the comparison shows up.
 */
#include "ks_core/models/lyrics.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace std::chrono_literals;

TEST(Lyrics, equalityLooksAtEveryLineAndItsStart) {
    const ks::Lyrics synced{.lines = {{"One", 1'500ms}, {"Two", 3'000ms}},
                            .synced = true,
                            .source = ks::LyricsSource::sidecar,
                            .language = "en"};
    ks::Lyrics moved = synced;
    moved.lines[1].start = 3'001ms;
    EXPECT_NE(moved, synced);
    ks::Lyrics plain = synced;
    plain.lines[0].start.reset();
    EXPECT_NE(plain, synced);
    ks::Lyrics credited = synced;
    credited.creditLines = {"Written by A"};
    EXPECT_NE(credited, synced);
    // The equal copy must fall together with the first entry, which needs equal hashes too; two
    // remain.
    EXPECT_EQ(QSet<ks::Lyrics>({synced, ks::Lyrics(synced), moved}).size(), 2);

    EXPECT_EQ(synced.lines[0].toString(), "LyricLine(One @ 1500 ms)");
    // A text that looks like a QString::arg placeholder must come out unchanged.
    EXPECT_EQ((ks::LyricLine{"%1 100%", std::nullopt}.toString()), "LyricLine(%1 100%)");
    for (auto source : {ks::LyricsSource::embedded, ks::LyricsSource::sidecar, ks::LyricsSource::server,
                        ks::LyricsSource::online, ks::LyricsSource::user})
        EXPECT_EQ(ks::lyricsSourceFromString(ks::toString(source)), source);
    EXPECT_EQ(ks::lyricsSourceFromString("Embedded"), std::nullopt);
}
