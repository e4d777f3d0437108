// The stream-now readout of the Audio page and the format preview's ranking: the codec names and
// lines as tables, and the readout over a real player (libmpv with no sound output) playing a
// FLAC file the fixtures make, asking the player on a clock the test moves.
#include "app/core/combined/combined_backend.h"
#include "app/ui/settings/panels/format_preview.h"
#include "app/ui/settings/panels/stream_now.h"
#include "tests/app/ui/now_playing/bar/bar_world.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

using namespace app;
using kstest::runUntil;

TEST(StreamNow, codecNamesReadAsTheirDisplayNames) {
    // Several decoder names share one display name: wmav2 and wmalossless both read as WMA, and
    // pcm_s16le loses its sample format. MP3 is given in capitals and has to come out unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"opus", "Opus"},       {"MP3", "MP3"},         {"pcm_s16le", "PCM"}, {"dsd_lsbf", "DSD"}, {"vorbis", "Vorbis"},
        {"wavpack", "WavPack"}, {"wmav2", "WMA"},       {"wmalossless", "WMA"}, {"alac", "ALAC"},   {"flac", "FLAC"},
    };
    for (const auto& [name, shown] : cases) EXPECT_EQ(codecName(QString::fromLatin1(name)), QString::fromLatin1(shown)) << name;
}

TEST(StreamNow, theLineSaysWhatThePlayingTrackStreamsAs) {
    ks::Track flac;
    flac.codec = QStringLiteral("flac");
    ks::Track unknown;
    // The codec and the kbps that were asked for; an empty optional means that the file plays
    // without transcoding.
    const auto opus128 = std::optional<std::pair<ks::StreamCodec, int>>(std::pair{ks::StreamCodec::opus, 128});
    struct Case {
        const char* what;
        std::optional<ks::Track> track;
        std::optional<std::pair<ks::StreamCodec, int>> transcode;
        std::optional<QString> decoded;
        QString line;
    };
    // What the player says it decodes comes before the track's own codec, and before the codec
    // asked for. Until it answers, the line uses the codec asked for, or the track's when nothing
    // is transcoded. If the answer differs from the request, the line names both: Opus asked at
    // 128 and mp3 decoded gives "MP3 · asked for Opus at 128 kbps".
    const Case cases[] = {
        {"nothing playing", std::nullopt, std::nullopt, std::nullopt, QStringLiteral("Nothing playing")},
        {"a FLAC file before the player answers", flac, std::nullopt, std::nullopt, QStringLiteral("FLAC \u00B7 the file as it is")},
        {"the same once it says flac", flac, std::nullopt, QStringLiteral("flac"), QStringLiteral("FLAC \u00B7 the file as it is")},
        {"no codec known", unknown, std::nullopt, std::nullopt, QStringLiteral("The file as it is")},
        {"the player's word over the track's", flac, std::nullopt, QStringLiteral("pcm_s24le"), QStringLiteral("PCM \u00B7 the file as it is")},
        {"Opus asked and decoded", flac, opus128, QStringLiteral("opus"), QStringLiteral("Opus \u00B7 transcoded at 128 kbps")},
        {"Opus asked, nothing said yet", flac, opus128, std::nullopt, QStringLiteral("Opus \u00B7 transcoded at 128 kbps")},
        {"Opus asked, MP3 decoded", flac, opus128, QStringLiteral("mp3"), QStringLiteral("MP3 \u00B7 asked for Opus at 128 kbps")},
    };
    for (const Case& c : cases) EXPECT_EQ(streamNowText(c.track, c.transcode, c.decoded), c.line) << c.what;
}

TEST(StreamNow, theReadoutAsksThePlayerOnceTheEntryHasPlayedAWhileAndNotWithNothingQueued) {
    kstest::BarWorld world;
    kstest::FakeClock clock;
    StreamNowModel readout;
    readout.setPlayer(world.player.get(), clock);
    EXPECT_EQ(readout.text(), QStringLiteral("Nothing playing"));
    // Three whole delays pass with nothing queued, enough for several asks if the readout kept its
    // timer going without an entry.
    clock.advance(StreamNowModel::askDelayMs * 3);
    EXPECT_EQ(readout.asks(), 0);

    world.play({world.track(QStringLiteral("n1"), QStringLiteral("Low Tide"), 30)});
    // The fixtures' tracks carry no codec of their own: the file as it is, until the player says.
    EXPECT_EQ(readout.text(), QStringLiteral("The file as it is"));
    // One millisecond short of the first delay, so no ask may have gone out yet. This also shows
    // that the time spent with an empty queue did not count.
    clock.advance(StreamNowModel::askDelayMs - 1);
    EXPECT_EQ(readout.asks(), 0);
    // Asked every 400 ms until the player names what it decodes, then no more.
    ASSERT_TRUE(runUntil([&] {
        // Two kinds of time run here: the fake clock jumps a full delay each turn, while the real
        // player needs real time to open the file and answer.
        clock.advance(StreamNowModel::askDelayMs);
        return readout.text() == QStringLiteral("FLAC \u00B7 the file as it is");
    }));
    // How many asks it takes depends on the speed of the real player, so the count is only
    // bounded, then kept to be compared after more time has passed.
    const int asked = readout.asks();
    EXPECT_GE(asked, 1);
    EXPECT_LE(asked, StreamNowModel::maxAsks);
    clock.advance(StreamNowModel::askDelayMs * 5);
    // The condition is never true, so this just runs the event loop for 50 ms, giving a late ask
    // the chance to show itself.
    runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(readout.asks(), asked);
}

namespace {

// Answers at once with no name, as for a player that cannot yet say what it decodes. It is a plain
// function and not a coroutine lambda, so its frame refers to no captures that might be gone by
// the time it runs.
QCoro::Task<std::optional<QString>> noCodecName() { co_return std::nullopt; }

} // namespace

TEST(StreamNow, aPlayerThatNeverNamesItsCodecIsAskedTenTimes400msApartThenLeftAlone) {
    kstest::BarWorld world;
    kstest::FakeClock clock;
    StreamNowModel readout;
    readout.setPlayer(world.player.get(), clock);
    std::vector<qint64> askedAt;
    // Replaces the question put to the player, so the test controls the answer and notes the fake
    // time of each ask.
    readout.decodedCodec = [&] {
        askedAt.push_back(clock.monotonicMs());
        return noCodecName();
    };
    // The second track is there for the step to the next entry at the end of the test.
    world.play({world.track(QStringLiteral("q1"), QStringLiteral("Low Tide"), 30),
                world.track(QStringLiteral("q2"), QStringLiteral("High Water"), 30)});
    const qint64 started = clock.monotonicMs();
    // 40 steps of 100 ms make 4000 ms, just enough for ten asks 400 ms apart. Steps shorter than
    // the gap show the exact time of each ask, and the events processed in between let one answer
    // be dealt with before the clock moves on.
    for (int i = 0; i < 40; ++i) {
        clock.advance(100);
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(askedAt.size(), size_t(StreamNowModel::maxAsks));
    // Times count from the start of the entry: the first ask is due at 400 ms and the tenth at
    // 4000 ms.
    for (size_t i = 0; i < askedAt.size(); ++i) EXPECT_EQ(askedAt[i] - started, qint64(400 * (i + 1))) << i;
    // Another 2000 ms would hold five more asks if the limit did not stop them.
    for (int i = 0; i < 20; ++i) {
        clock.advance(100);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(readout.asks(), StreamNowModel::maxAsks);

    // The next entry is asked about again.
    kstest::runTask(world.player->next());
    // The count is not reset between entries: it has to climb past the ten already made, so the
    // limit applies to each entry and not to the readout's whole life.
    ASSERT_TRUE(runUntil([&] {
        clock.advance(100);
        return readout.asks() > StreamNowModel::maxAsks;
    }));
}

TEST(FormatPreview, theRankSaysHowWellATrackShowsOffItsFormatTag) {
    struct Case {
        const char* what;
        std::optional<QString> codec;
        std::optional<qint64> bitrate;
        std::optional<qint64> sampleRate;
        std::optional<qint64> bitDepth;
        int rank;
    };
    // A missing or empty codec ranks 0 however good the other values are. A missing bit rate costs
    // more than a low bit depth: 24-bit FLAC drops from 3 to 1 without it, below 16-bit FLAC at 2.
    // MP3 has no bit depth and still ranks 1 for its other values.
    const Case cases[] = {
        {"no codec", std::nullopt, 320, 44100, 16, 0},
        {"an empty codec", QString(), 320, 44100, 16, 0},
        {"24-bit FLAC", QStringLiteral("flac"), 2304, 96000, 24, 3},
        {"16-bit FLAC", QStringLiteral("flac"), 900, 44100, 16, 2},
        {"MP3", QStringLiteral("mp3"), 320, 44100, std::nullopt, 1},
        {"FLAC without a bit rate", QStringLiteral("flac"), std::nullopt, 96000, 24, 1},
        {"a codec and nothing else", QStringLiteral("flac"), std::nullopt, std::nullopt, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        ks::Track track;
        track.codec = c.codec;
        track.bitrate = c.bitrate;
        track.sampleRate = c.sampleRate;
        track.bitDepth = c.bitDepth;
        EXPECT_EQ(formatPreviewRank(track), c.rank) << c.what;
    }
}

namespace {

// A folder library of `albums` albums of three MP3 tracks each, the album `hiRes` (when given)
// holding one 24-bit FLAC track.
struct PreviewLibrary {
    // The default of -1 matches no album index, so the library then holds nothing but MP3 tracks.
    explicit PreviewLibrary(int albums, int hiRes = -1) {
        for (int a = 0; a < albums; ++a) {
            ks::Album album;
            album.id = QStringLiteral("al%1").arg(a);
            album.title = QStringLiteral("Album %1").arg(a);
            // Each album is added one second after the one before it, so the highest index is the
            // most recent.
            album.added = ks::TimePoint(std::chrono::seconds(1'700'000'000 + a));
            folders.allAlbums.append(album);
            for (int t = 0; t < 3; ++t) {
                ks::Track track;
                track.id = QStringLiteral("t%1-%2").arg(a).arg(t);
                track.title = QStringLiteral("Track %1-%2").arg(a).arg(t);
                track.albumId = album.id;
                track.albumTitle = album.title;
                track.artistName = QStringLiteral("Cy Moor");
                // The best track is the middle one of its album, so looking only at the first
                // track would miss it.
                const bool best = a == hiRes && t == 1;
                track.codec = best ? QStringLiteral("flac") : QStringLiteral("mp3");
                track.bitrate = best ? 2304 : 320;
                track.sampleRate = best ? 96000 : 44100;
                track.bitDepth = best ? std::optional<qint64>(24) : std::nullopt;
                folders.allTracks.append(track);
            }
        }
        combined.setSources(&folders, {});
    }
    // The combined backend is given this member's address, so the folders are declared first and
    // destroyed last. A copy of the struct would still point at the folders of the original.
    kstest::FakeBackend folders{QStringLiteral("folders"), QStringLiteral("Your folders")};
    CombinedBackend combined;
};

} // namespace

TEST(FormatPreview, aHiResTrackOfTheLibraryIsShownAndNoFurtherAlbumIsRead) {
    PreviewLibrary library(5, 3);
    FormatPreviewModel preview;
    EXPECT_FALSE(preview.sample());
    preview.setLibrary(&library.combined, 7);
    ASSERT_TRUE(runUntil([&] { return preview.sample(); }));
    EXPECT_EQ(preview.title(), QStringLiteral("Track 3-1"));
    EXPECT_EQ(preview.line(), QStringLiteral("Cy Moor \u00B7 Album 3"));
    EXPECT_EQ(preview.format().value(QStringLiteral("codec")), QStringLiteral("flac"));
    // The album that held it was the last one read.
    const QStringList read = library.folders.callsTo(QStringLiteral("tracksForAlbum"));
    // The test does not assume at which turn album 3 is read. It compares the model's own count
    // with the calls recorded and checks that nothing was read after that album.
    EXPECT_EQ(int(read.size()), preview.albumsTried());
    EXPECT_TRUE(read.last().endsWith(QStringLiteral("al3")));
    EXPECT_TRUE(library.folders.callsTo(QStringLiteral("recentlyAdded")).value(0).startsWith(QStringLiteral("30")));
}

TEST(FormatPreview, atMostSixAlbumsAreReadAndAnEmptyLibraryKeepsTheMadeUpLine) {
    {
        // Ten albums without a hi-res track: nothing can end the search early, so only the limit
        // can stop it.
        PreviewLibrary library(10);
        FormatPreviewModel preview;
        preview.setLibrary(&library.combined, 3);
        ASSERT_TRUE(runUntil([&] { return preview.albumsTried() == FormatPreviewModel::albumsRead && preview.sample(); }));
        // The limit has already been reached here; the extra 50 ms would let a seventh read show
        // up in the recorded calls.
        runUntil([] { return false; }, std::chrono::milliseconds(50));
        EXPECT_EQ(library.folders.callsTo(QStringLiteral("tracksForAlbum")).size(), FormatPreviewModel::albumsRead);
        // With no hi-res track found, the preview settles for an MP3 track from the albums it did
        // read.
        EXPECT_EQ(preview.format().value(QStringLiteral("codec")), QStringLiteral("mp3"));
    }
    PreviewLibrary empty(0);
    FormatPreviewModel preview;
    preview.setLibrary(&empty.combined);
    // Waiting for this call matters because sample() is false before the library has been asked as
    // well; without the wait, the checks below would pass too early.
    ASSERT_TRUE(runUntil([&] { return empty.folders.callsTo(QStringLiteral("recentlyAdded")).size() == 1; }));
    runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(preview.sample());
    EXPECT_EQ(preview.title(), QStringLiteral("Low Orbit"));
    EXPECT_EQ(preview.line(), QStringLiteral("Glass Harbour \u00B7 Night Ferries"));
    EXPECT_EQ(preview.format().value(QStringLiteral("bitDepth")), 24);
}
