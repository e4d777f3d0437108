// The panel's spectrum analyzer and band meter over the real shared decode of files that ffmpeg
// makes, and over a real player service playing through libmpv (output "null"); the frames come
// from a ticker the test drives, so that their timing is exact.

#include "app/eq/eq_capabilities.h"
#include "app/eq/eq_controller.h"
#include "app/eq/eq_curves.h"
#include "app/eq/eq_engine.h"
#include "app/eq/eq_output_watcher.h"
#include "app/eq/eq_sink.h"
#include "app/eq/ui/panel/eq_band_meter.h"
#include "app/eq/ui/panel/eq_frequency_areas.h"
#include "app/state/preferences.h"
#include "app/visualizer/analysis/track_pcm.h"

#include "tests/playback/player_fixture.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_app_support.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace {

using app::EqSpectrum;

constexpr double EqBandMeterAhead = app::EqBandMeter::aheadSeconds;

// A ticker that runs only as far as the test says.
class ManualTicker final : public app::EqTicker {
public:
    explicit ManualTicker(Tick tick) : tick(std::move(tick)) {}
    void start() override { on = true; }
    void stop() override { on = false; }
    bool running() const override { return on; }
    Tick tick;
    bool on = false;
};

struct Tickers {
    ManualTicker* last = nullptr;
    app::EqTicker::Maker maker() {
        return [this](app::EqTicker::Tick tick) {
            auto made = std::make_unique<ManualTicker>(std::move(tick));
            last = made.get();
            return made;
        };
    }
};

class AnalyzerSink final : public app::EqSink {
public:
    QCoro::Task<void> setFilterString(QString) override { co_return; }
    QCoro::Task<bool> sendCommand(QString, QString, QString) override { co_return true; }
    void keepFilterString(QString) override {}
    bool anyPlaying() const override { return false; }
};

// The program's equalizer on a preferences file of the test's folder, with two known outputs.
struct AnalyzerEq {
    explicit AnalyzerEq(const QString& folder)
        : preferences(QDir(folder).filePath(QStringLiteral("preferences.json"))), watcher(speakers),
          controller(preferences, app::EqCapabilities::probe(), engine, watcher) {
        watcher.report(headphones);
        watcher.report(speakers);
    }
    static inline const app::EqOutput speakers{QStringLiteral("alsa.speakers"), QStringLiteral("Speakers"),
                                               app::EqOutputKind::speakers};
    static inline const app::EqOutput headphones{QStringLiteral("alsa.phones"), QStringLiteral("Headphones"),
                                                 app::EqOutputKind::headphones};
    app::Preferences preferences;
    AnalyzerSink sink;
    app::EqEngine engine{sink};
    app::EqOutputWatcher watcher;
    app::EqController controller;
};

// The grid point nearest a frequency.
int gridIndexNear(double frequency) {
    const std::vector<double>& grid = app::curveGrid();
    return int(std::min_element(grid.begin(), grid.end(), [&](double a, double b) {
                   return std::abs(std::log(a / frequency)) < std::abs(std::log(b / frequency));
               }) - grid.begin());
}

class EqSpectrumMeasure : public ::testing::Test {
protected:
    // The first 4096 frames from the middle of a one-second stereo FLAC of `signal`.
    std::vector<float> decoded(const QString& name, const QString& signal) {
        kstest::FixtureSound sound;
        sound.signal = signal;
        const QString file = kstest::AudioFixtures::make(dir_.path(), name, sound);
        const std::shared_ptr<app::TrackPcm> pcm = app::TrackPcm::start(file);
        EXPECT_TRUE(kstest::runTask(pcm->ready(20'000), std::chrono::seconds(30)));
        std::vector<float> samples = pcm->read(0.4, 0.4 + double(EqSpectrum::size) / 44100.0);
        pcm->dispose();
        return samples;
    }
    kstest::TempAppSupport folders_;
    QTemporaryDir dir_;
};

TEST_F(EqSpectrumMeasure, ReadsFullScaleSineSilenceAndOversOfDecodedFiles) {
    const int point = gridIndexNear(1000);
    const double frequency = app::curveGrid()[point];
    const EqSpectrum::Levels sine = EqSpectrum::measure(decoded(QStringLiteral("sine.flac"), kstest::sineSignal(frequency, 0)));
    ASSERT_EQ(sine.size(), 160u);
    EXPECT_NEAR(sine[point], 0.0, 0.5) << "a full-scale sine reads 0 dB at its grid point";
    EXPECT_EQ(std::max_element(sine.begin(), sine.end()) - sine.begin(), point);
    EXPECT_LT(sine[gridIndexNear(100)], -60);

    const EqSpectrum::Levels silence = EqSpectrum::measure(decoded(QStringLiteral("silence.flac"), kstest::silenceSignal()));
    for (double level : silence) ASSERT_NEAR(level, -120, 1e-6);
    // Input shorter than the transform is padded: none at all is silence too.
    EXPECT_NEAR(EqSpectrum::measure({})[40], -120, 1e-6);

    // A peak of 0.9 at a gain of 1.2 is 0.668 dB over, which the hold rounds up to 0.7.
    const std::vector<float> loud = decoded(QStringLiteral("peak.flac"), kstest::sineSignal(1000, 20 * std::log10(0.9)));
    const std::optional<double> over = EqSpectrum::overDbOf(loud, 1.2);
    ASSERT_TRUE(over);
    EXPECT_NEAR(*over, 20 * std::log10(1.08), 0.01);
    app::EqOverHold hold;
    EXPECT_TRUE(hold.frame(over, 1.0 / 30));
    EXPECT_EQ(hold.over, 0.7);
    EXPECT_FALSE(EqSpectrum::overDbOf(loud, 1.0)) << "under full scale";
    // Exactly full scale is no over.
    EXPECT_FALSE(EqSpectrum::overDbOf({0.5f, -0.25f, 0.5f, 0.5f}, 2.0));
    EXPECT_FALSE(EqSpectrum::clipBands({0.5f, -0.25f}, 2.0));

    // The clip marks: the loudest band 1, bands 12 dB or more below it 0.
    const std::optional<EqSpectrum::Levels> clip = EqSpectrum::clipBands(loud, 1.2);
    ASSERT_TRUE(clip);
    EXPECT_EQ((*clip)[gridIndexNear(1000)], 1.0);
    EXPECT_EQ((*clip)[gridIndexNear(100)], 0.0);
    EXPECT_EQ((*clip)[gridIndexNear(10000)], 0.0);
}

TEST(EqOverHold, KeepsTheLargestOverForOneAndAHalfSecondsOfFrames) {
    struct Frame {
        std::optional<double> over;
        double dt;
        std::optional<double> held;
        bool told;
    };
    const std::vector<Frame> frames = {
        {0.668, 1.0 / 30, 0.7, true},       // rounded up
        {0.2, 0.5, 0.7, false},             // a smaller one keeps the larger, and restarts the hold
        {std::nullopt, 0.9, 0.7, false},    // 1.4 s since the last over (its own frame counts)
        {std::nullopt, 0.09, 0.7, false},   // 1.49 s
        {std::nullopt, 0.02, std::nullopt, true}, // 1.51 s: lapsed
        {1.0, 0.03, 1.0, true},             // on a tenth already: stays
        {1.04, 0.03, 1.1, true},
    };
    app::EqOverHold hold;
    for (size_t i = 0; i < frames.size(); ++i) {
        const bool told = hold.frame(frames[i].over, frames[i].dt);
        EXPECT_EQ(told, frames[i].told) << "frame " << i;
        ASSERT_EQ(hold.over.has_value(), frames[i].held.has_value()) << "frame " << i;
        if (hold.over) EXPECT_NEAR(*hold.over, *frames[i].held, 1e-9) << "frame " << i;
    }
}

TEST(EqSpectrumFixed, KeepsLevelsOnlyWithOnePerGridFrequencyAndNeverRuns) {
    EXPECT_FALSE(EqSpectrum(EqSpectrum::Levels{}).levels());
    EXPECT_FALSE(EqSpectrum(EqSpectrum::Levels(159, -20)).levels());
    EqSpectrum fixed(EqSpectrum::Levels(160, -20));
    ASSERT_TRUE(fixed.levels());
    fixed.follow(true);
    EXPECT_FALSE(fixed.ticking());
    EXPECT_FALSE(fixed.over());
}

// Over a playing player service: the fixture's 440 Hz tone.
class EqAnalyzersLive : public kstest::PlayerTest {
protected:
    void play() {
        run(service().playContext(combined_.get(), {track("t1", "a1", "r1", 60)}, "Album", {}));
        ASSERT_TRUE(settlesAt(0));
        ASSERT_TRUE(kstest::runUntil([&] { return service().playing(); }));
    }
    app::EqController& eq() {
        if (!eq_) eq_ = std::make_unique<AnalyzerEq>(dir_.path());
        return eq_->controller;
    }
    void TearDown() override {
        PlayerTest::TearDown();
        eq_.reset();
    }
    static double loudest(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

    kstest::TempAppSupport folders_;
    std::unique_ptr<AnalyzerEq> eq_;
    Tickers tickers_;
};

TEST_F(EqAnalyzersLive, SpectrumFramesFollowTheTrackAndClearAfterAPause) {
    play();
    EqSpectrum spectrum(service(), eq(), tickers_.maker());
    spectrum.follow(true);
    ASSERT_TRUE(tickers_.last);
    ASSERT_TRUE(spectrum.ticking());

    // The first frame covers 1/30 s; one 20 ms later is skipped; 30 ms or more is processed.
    spectrum.tick(0);
    EXPECT_EQ(spectrum.frames(), 1);
    EXPECT_DOUBLE_EQ(spectrum.lastDt(), 1.0 / 30);
    spectrum.tick(20'000);
    EXPECT_EQ(spectrum.frames(), 1);
    spectrum.tick(30'000);
    EXPECT_EQ(spectrum.frames(), 2);
    EXPECT_DOUBLE_EQ(spectrum.lastDt(), 0.03);

    // Once the decode has caught up, the tone stands out at its grid point.
    qint64 elapsed = 30'000;
    ASSERT_TRUE(kstest::runUntil([&] {
        spectrum.tick(elapsed += 33'000);
        return spectrum.levels() && loudest(*spectrum.levels()) > -40;
    }, std::chrono::seconds(15)));
    const EqSpectrum::Levels& levels = *spectrum.levels();
    EXPECT_NEAR(double(std::max_element(levels.begin(), levels.end()) - levels.begin()), gridIndexNear(440), 1.0);
    EXPECT_FALSE(spectrum.over()) << "a quiet tone through a flat equalizer does not clip";

    // Boosted by 24 dB at its own frequency with no preamp cut, the tone (about 21 dB under full
    // scale in each channel) goes about 3 dB over: the note's value, and red marks at the tone's
    // frequencies.
    app::EqController& controller = eq();
    controller.setOn(true);
    controller.setPreampAuto(false);
    controller.setPreampDb(0);
    while (!controller.editedBands().isEmpty()) controller.removeBand(0);
    app::EqBand boost;
    boost.freq = 440;
    boost.gain = 24;
    controller.addBand(boost);
    ASSERT_TRUE(kstest::runUntil([&] {
        spectrum.tick(elapsed += 33'000);
        return spectrum.over().has_value();
    }, std::chrono::seconds(10)));
    EXPECT_GT(*spectrum.over(), 2.0);
    EXPECT_LT(*spectrum.over(), 4.5);
    ASSERT_TRUE(spectrum.overlay());
    EXPECT_GT((*spectrum.overlay())[gridIndexNear(440)], 0.5);
    EXPECT_EQ((*spectrum.overlay())[gridIndexNear(5000)], 0.0);
    // Off again: no tap, no clip test, and the note lapses 1.5 s of frames later.
    controller.setOn(false);
    const qint64 offAt = elapsed;
    while (spectrum.over() && elapsed - offAt < 3'000'000) spectrum.tick(elapsed += 33'000);
    EXPECT_FALSE(spectrum.over());
    EXPECT_GE(elapsed - offAt, 1'400'000);

    // Paused, the frames measure silence, and within a fifth of a second the spectrum is gone
    // and the ticker stopped.
    run(service().pause());
    ASSERT_TRUE(kstest::runUntil([&] { return !service().playing(); }));
    const qint64 pausedAt = elapsed;
    while (spectrum.levels() && elapsed - pausedAt < 1'000'000) spectrum.tick(elapsed += 33'000);
    EXPECT_FALSE(spectrum.levels());
    EXPECT_LE(elapsed - pausedAt, 200'000);
    EXPECT_FALSE(spectrum.ticking());

    // Playing again wakes it.
    run(service().play());
    ASSERT_TRUE(kstest::runUntil([&] { return spectrum.ticking(); }));
    spectrum.follow(false);
    EXPECT_FALSE(spectrum.ticking());
}

TEST_F(EqAnalyzersLive, BandMeterFeedsEachSampleOnceAndRestartsAfterASeek) {
    app::EqController& controller = eq();
    controller.setOn(true);
    while (!controller.editedBands().isEmpty()) controller.removeBand(0);
    app::EqBand band;
    band.freq = 440;
    band.gain = 0;
    band.dyn = true;
    band.threshold = -40;
    band.range = -6;
    controller.addBand(band);
    play();
    app::EqBandMeter meter(service(), controller, tickers_.maker());
    meter.follow(true);
    ASSERT_TRUE(meter.ticking());

    // Once playback moves steadily: a first frame, and the next as soon as the position moved on.
    const auto seconds = [&] { return double(service().positionNow().count()) / 1e6; };
    ASSERT_TRUE(kstest::runUntil([&] { return seconds() > 0.5; }));
    meter.tick(0);
    ASSERT_TRUE(meter.readEnd() && meter.lastStart());
    EXPECT_NEAR(*meter.readEnd() - *meter.lastStart(), 1.0 / 60, 1e-9) << "a first frame starts 1/60 s back";
    // Continuous playback goes on where the last frame ended. The player's position can step by
    // a quarter of a second on a busy machine, which counts as a stall, so a few pairs are tried.
    qint64 elapsed = 0;
    bool continued = false;
    for (int attempt = 0; attempt < 20 && !continued; ++attempt) {
        const double end = *meter.readEnd();
        ASSERT_TRUE(kstest::runUntil([&] { return seconds() + EqBandMeterAhead > end + 0.01; }));
        meter.tick(elapsed += 16'000);
        if (*meter.readEnd() - end <= app::EqBandMeter::seekSeconds) {
            EXPECT_EQ(*meter.lastStart(), end);
            continued = true;
        }
    }
    EXPECT_TRUE(continued);

    // The tone reaches the band's detectors.
    ASSERT_TRUE(kstest::runUntil([&] {
        meter.tick(elapsed += 16'000);
        const auto reading = meter.levels(0);
        return reading && reading->leftDb > -60;
    }, std::chrono::seconds(15)));

    const double before = *meter.readEnd();
    run(service().seek(std::chrono::seconds(20)));
    ASSERT_TRUE(kstest::runUntil([&] { return double(service().positionNow().count()) / 1e6 > 19.5; }));
    meter.tick(elapsed += 16'000);
    EXPECT_GT(*meter.readEnd() - before, 0.25);
    EXPECT_NEAR(*meter.readEnd() - *meter.lastStart(), 1.0 / 60, 1e-9) << "a seek restarts 1/60 s back";

    // Backwards too.
    run(service().seek(std::chrono::seconds(2)));
    ASSERT_TRUE(kstest::runUntil([&] { return double(service().positionNow().count()) / 1e6 < 5; }));
    meter.tick(elapsed += 16'000);
    EXPECT_NEAR(*meter.readEnd() - *meter.lastStart(), 1.0 / 60, 1e-9);

    // Turning the equalizer off removes the followers; the next frame stops the ticker.
    controller.setOn(false);
    EXPECT_FALSE(meter.levels(0));
    meter.tick(elapsed += 16'000);
    EXPECT_FALSE(meter.ticking());
}

TEST_F(EqAnalyzersLive, BandMeterReadsOnlyFollowedBandsOfTheOutputInUse) {
    app::EqController& controller = eq();
    controller.setOn(true);
    while (!controller.editedBands().isEmpty()) controller.removeBand(0);
    struct Case {
        const char* what;
        app::EqShape shape;
        bool on;
        app::EqPlace place;
        bool read;
    };
    const std::vector<Case> cases = {
        {"a dynamic bell", app::EqShape::bell, true, app::EqPlace::both, true},
        {"a low shelf", app::EqShape::lowShelf, true, app::EqPlace::both, true},
        {"a high shelf", app::EqShape::highShelf, true, app::EqPlace::both, true},
        {"a band that is off", app::EqShape::bell, false, app::EqPlace::both, false},
        {"one channel only", app::EqShape::bell, true, app::EqPlace::left, false},
        {"a tilt", app::EqShape::tilt, true, app::EqPlace::both, false},
        {"a cut", app::EqShape::lowCut, true, app::EqPlace::both, false},
        {"a notch", app::EqShape::notch, true, app::EqPlace::both, false},
    };
    for (const Case& c : cases) {
        app::EqBand band;
        band.shape = c.shape;
        band.freq = 1000;
        band.gain = app::eqHasGain(c.shape) ? 3 : 0;
        band.on = c.on;
        band.place = c.place;
        band.dyn = true;
        controller.addBand(band);
    }
    app::EqBandMeter meter(service(), controller, tickers_.maker());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(meter.levels(int(i)).has_value(), cases[i].read) << cases[i].what;
    EXPECT_EQ(meter.reading(0), meter.levels(0)->movementDb);

    // Editing the profile of another output than the one in use reads nothing.
    controller.editOutput(AnalyzerEq::headphones.id);
    ASSERT_TRUE(controller.editingAnother());
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_FALSE(meter.levels(int(i))) << cases[i].what;

    // The fixed form answers from its map and never runs.
    app::EqBandMeter fixed(QMap<int, app::EqBandMeter::Reading>{{2, {-3, -20, -22}}});
    fixed.follow(true);
    EXPECT_FALSE(fixed.ticking());
    EXPECT_EQ(fixed.reading(2), -3);
    EXPECT_FALSE(fixed.reading(0));
}

} // namespace
