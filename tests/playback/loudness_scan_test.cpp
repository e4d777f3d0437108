// The loudness scan: real measurements through the private decode, checked against libebur128,
// and the order in which it measures what the queue is about to play.

#include "app/playback/loudness_scan.h"
#include "app/visualizer/analysis/track_pcm.h"

#include "tests/playback/loudness_reference.h"
#include "tests/playback/player_fixture.h"
#include "tests/support/log_capture.h"

#include <QCoreApplication>

namespace {

using kstest::AudioFixtures;
using kstest::AudioFormat;
using kstest::FixtureSound;

FixtureSound specWith(AudioFormat format, QString signal, int ms) {
    FixtureSound audio;
    audio.format = format;
    audio.durationMs = ms;
    audio.signal = std::move(signal);
    return audio;
}

TEST(LoudnessScanMeasure, FlacAndMp3AgreeWithLibebur128) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        FixtureSound audio;
    };
    const std::vector<Case> cases = {
        {"pink noise.flac", specWith(AudioFormat::Flac, kstest::pinkNoiseSignal(-10), 8000)},
        {"sine.mp3", specWith(AudioFormat::Mp3, kstest::sineSignal(997, -12), 6000)},
        // A real-length file.
        {"five minutes.flac", specWith(AudioFormat::Flac, kstest::pinkNoiseSignal(-16, 3), 300'000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = AudioFixtures::make(dir.path(), QString::fromLatin1(c.name), c.audio);
        const std::optional<app::MeasuredLoudness> ours =
            kstest::runTask(app::LoudnessScan::measureTrack(file), std::chrono::seconds(60));
        ASSERT_TRUE(ours && ours->lufs);
        const QString pcm = file + QStringLiteral(".pcm");
        kstest::decodeToPcm(file, pcm);
        const kstest::ReferenceLoudness reference = kstest::referenceOf(pcm);
        ASSERT_TRUE(reference.lufs);
        EXPECT_NEAR(*ours->lufs, *reference.lufs, 0.05);
        EXPECT_NEAR(ours->peak, reference.samplePeak, 2e-3);
    }
}

TEST(LoudnessScanMeasure, SilenceGivesItsRowAndUndecodableNothing) {
    QTemporaryDir dir;
    const QString silent = AudioFixtures::make(dir.path(), QStringLiteral("silent.flac"),
                                               specWith(AudioFormat::Flac, kstest::silenceSignal(), 3000));
    const auto silence = kstest::runTask(app::LoudnessScan::measureTrack(silent), std::chrono::seconds(30));
    ASSERT_TRUE(silence);
    EXPECT_EQ(*silence, (app::MeasuredLoudness{std::nullopt, 0.0, 0}));

    const QString missing = dir.filePath(QStringLiteral("missing.flac"));
    kstest::LogCapture log;
    EXPECT_FALSE(kstest::runTask(app::LoudnessScan::measureTrack(missing), std::chrono::seconds(30)));
    // The decoders' threads end after their answers: let them go, so that none is left at exit.
    EXPECT_TRUE(kstest::runUntil([] { return app::TrackPcm::liveWorkers() == 0; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A scan that goes mid-decode stops its decode: the wait ends at once with nothing and the
// decoder's worker goes, rather than running on after its owner.
TEST(LoudnessScanMeasure, TheStoppersEndStopsTheDecode) {
    QTemporaryDir dir;
    const QString file = AudioFixtures::make(dir.path(), QStringLiteral("long.flac"),
                                             specWith(AudioFormat::Flac, kstest::pinkNoiseSignal(-16), 300'000));
    const int before = app::TrackPcm::liveWorkers();
    auto stopper = std::make_unique<QObject>();
    QCoro::Task<std::optional<app::MeasuredLoudness>> measuring = app::LoudnessScan::measureTrack(file, stopper.get());
    ASSERT_EQ(app::TrackPcm::liveWorkers(), before + 1);
    stopper.reset();
    EXPECT_FALSE(kstest::runTask(std::move(measuring), std::chrono::seconds(5)));
    EXPECT_TRUE(kstest::runUntil([&] { return app::TrackPcm::liveWorkers() == before; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The scan over the queue with a measurement that answers at once and records what it measured.
class LoudnessScanTest : public kstest::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        scan_ = std::make_unique<app::LoudnessScan>(service(), store_);
        scan_->measure = [this](QString uri) -> QCoro::Task<std::optional<app::MeasuredLoudness>> {
            const QString name = QFileInfo(uri).completeBaseName().section(QLatin1Char('-'), 0, 0);
            measured_.append(name);
            if (failing_.contains(name)) throw ks::Error(QStringLiteral("The decoder broke."));
            if (empty_.contains(name)) co_return std::nullopt;
            co_return app::MeasuredLoudness{-20.0, 0.5, 100};
        };
    }
    void TearDown() override {
        scan_.reset();
        PlayerTest::TearDown();
    }

    ks::Track inAlbum(const QString& raw, const QString& album) { return track(raw, album); }
    // The source's own copy of a track (raw ids), for the album reads.
    static ks::Track rawOf(ks::Track track) {
        track.id = app::CombinedBackend::raw(track.id);
        track.albumId = app::CombinedBackend::raw(*track.albumId);
        return track;
    }
    bool idle() { return kstest::runUntil([&] { return !scan_->busy(); }); }

    app::LoudnessStore store_;
    std::unique_ptr<app::LoudnessScan> scan_;
    QStringList measured_;
    QSet<QString> failing_;
    QSet<QString> empty_;
};

TEST_F(LoudnessScanTest, MeasuresTheCurrentThenTheUpcomingTracksWithoutGain) {
    QList<ks::Track> queue = tracks({"t1", "t2", "t3", "t4"});
    queue[2].gain = -4.0; // tagged: never measured
    run(service().playContext(combined_.get(), queue, "Album", {}));
    ASSERT_TRUE(settlesAt(0));
    scan_->attach();
    ASSERT_TRUE(kstest::runUntil([&] { return measured_.size() == 3 && !scan_->busy(); }));
    EXPECT_EQ(measured_, (QStringList{"t1", "t2", "t4"}));
    EXPECT_TRUE(store_.has(queue[0]));
    EXPECT_EQ(&service().loudnessStore(), &store_);
    EXPECT_FALSE(service().measuringId());
    // The measurement reached the levelling: -18 - (-20) = +2 dB, under the peak's cap of 6 dB.
    EXPECT_NEAR(*service().currentLevelDb(), 2.0, 1e-9);
}

TEST_F(LoudnessScanTest, FailedTracksAreLoggedAndNotTriedAgain) {
    failing_ = {"t1"};
    empty_ = {"t2"};
    kstest::LogCapture log;
    run(service().playContext(combined_.get(), tracks({"t1", "t2"}), "Album", {}));
    ASSERT_TRUE(settlesAt(0));
    scan_->attach();
    ASSERT_TRUE(kstest::runUntil([&] { return measured_.size() == 2 && !scan_->busy(); }));
    EXPECT_TRUE(log.contains(QStringLiteral("loudness scan: The decoder broke.")));
    EXPECT_EQ(scan_->failedTracks().size(), 2);
    Q_EMIT service().changed();
    EXPECT_TRUE(idle());
    EXPECT_EQ(measured_.size(), 2);
}

TEST_F(LoudnessScanTest, AlbumModeMeasuresWholeAlbums) {
    app::LoudnessSettings byAlbum;
    byAlbum.byAlbum = true;
    service().setLoudness(byAlbum);
    // The current track's album holds c1 and c2; the upcoming track u1's album holds u1 and u2.
    const ks::Track c1 = inAlbum("c1", "ac");
    const ks::Track c2 = inAlbum("c2", "ac");
    const ks::Track u1 = inAlbum("u1", "au");
    ks::Track u2 = inAlbum("u2", "au");
    u2.gain = -6.0; // counts as -12 LUFS, weighted by its 20 s
    source_.allTracks = {rawOf(c1), rawOf(c2), rawOf(u1), rawOf(u2)};
    run(service().playContext(combined_.get(), {c1, u1}, "Mix", {}));
    ASSERT_TRUE(settlesAt(0));
    scan_->attach();
    ASSERT_TRUE(kstest::runUntil([&] { return store_.hasAlbum(QStringLiteral("f~au")) && !scan_->busy(); }));
    // The current track first, then its album; for the upcoming track its album comes first.
    EXPECT_EQ(measured_, (QStringList{"c1", "c2", "u1"}));
    EXPECT_NEAR(*store_.albumResult(QStringLiteral("f~ac"))->lufs, -20.0, 1e-9);
    // u1: -20 LUFS over 100 blocks; u2: -12 LUFS over 200 units of 100 ms.
    const double expected = 10 * std::log10((100 * std::pow(10, -2.0) + 200 * std::pow(10, -1.2)) / 300);
    EXPECT_NEAR(*store_.albumResult(QStringLiteral("f~au"))->lufs, expected, 1e-9);
    EXPECT_FALSE(service().albumProgress());
}

TEST_F(LoudnessScanTest, AnAlbumWithoutTracksFailsOnce) {
    app::LoudnessSettings byAlbum;
    byAlbum.byAlbum = true;
    service().setLoudness(byAlbum);
    ks::Track tagged = inAlbum("t1", "gone");
    tagged.gain = -3.0;
    run(service().playContext(combined_.get(), {tagged}, "Mix", {}));
    ASSERT_TRUE(settlesAt(0));
    scan_->attach();
    ASSERT_TRUE(kstest::runUntil([&] { return scan_->failedAlbums().contains(QStringLiteral("f~gone")); }));
    EXPECT_TRUE(idle());
    EXPECT_TRUE(measured_.isEmpty());
}

TEST_F(LoudnessScanTest, NothingIsMeasuredWhileLevellingIsOff) {
    app::LoudnessSettings off;
    off.on = false;
    service().setLoudness(off);
    run(service().playContext(combined_.get(), tracks({"t1"}), "Album", {}));
    ASSERT_TRUE(settlesAt(0));
    scan_->attach();
    EXPECT_TRUE(idle());
    EXPECT_TRUE(measured_.isEmpty());
}

} // namespace
