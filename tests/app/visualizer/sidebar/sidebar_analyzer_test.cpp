// The sidebar analyzer over a real player service playing a sine: the spectrum and the LED level
// meter read the track's private decode, fall after a pause, are drawn in an offscreen window, and
// stand still while nobody can see them.

#include "app/visualizer/sidebar/sidebar_analyzer.h"
#include "app/eq/eq_controller.h"
#include "app/eq/eq_engine.h"
#include "app/eq/eq_output_watcher.h"
#include "app/state/preferences.h"
#include "app/visualizer/sidebar/sidebar_analyzer_item.h"
#include "app/visualizer/sidebar/analyzer_meters_view.h"

#include "tests/playback/player_fixture.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

class TakingSink final : public app::EqSink {
public:
    QCoro::Task<void> setFilterString(QString) override { co_return; }
    QCoro::Task<bool> sendCommand(QString, QString, QString) override { co_return true; }
    void keepFilterString(QString) override {}
    bool anyPlaying() const override { return false; }
};

// The equalizer of the program, off, with a cut so steep above 20 Hz that it silences the tone.
struct SilencingEq {
    explicit SilencingEq(const QString& folder)
        : preferences(QDir(folder).filePath(QStringLiteral("preferences.json"))),
          watcher(output), controller(preferences, app::EqCapabilities::probe(), engine, watcher) {
        while (controller.editedBands().size() > 0) controller.removeBand(0);
        app::EqBand cut;
        cut.shape = app::EqShape::highCut;
        cut.freq = 20;
        cut.slope = 96;
        controller.addBand(cut);
    }
    static inline const app::EqOutput output{QStringLiteral("speakers"), QStringLiteral("Speakers"),
                                             app::EqOutputKind::speakers};
    app::Preferences preferences;
    TakingSink sink;
    app::EqEngine engine{sink};
    app::EqOutputWatcher watcher;
    app::EqController controller;
};

class SpectrumAnalyzerTest : public kstest::PlayerTest {
protected:
    void play() {
        run(service().playContext(combined_.get(), {track("t1", "a1", "r1", 60)}, "Album", {}));
        ASSERT_TRUE(settlesAt(0));
        ASSERT_TRUE(kstest::runUntil([&] { return service().playing(); }));
    }
    static double loudest(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }
    app::EqController& eq() {
        if (!eq_) eq_ = std::make_unique<SilencingEq>(dir_.path());
        return eq_->controller;
    }
    void TearDown() override {
        PlayerTest::TearDown();
        eq_.reset();
    }
    std::unique_ptr<SilencingEq> eq_;
};

TEST_F(SpectrumAnalyzerTest, BarsAndLedsFollowAPlayingSineAndAreDrawn) {
    play();
    app::AnalyzerParams full;
    app::SpectrumAnalyzer bars(service(), &eq(), full);
    app::AnalyzerParams collapsed;
    collapsed.collapsed = true;
    app::SpectrumAnalyzer leds(service(), &eq(), collapsed);
    ASSERT_TRUE(bars.ticking());
    ASSERT_TRUE(kstest::runUntil([&] { return loudest(bars.spectrum().levels) > 0.5 && loudest(leds.levelBars().levels) > 0.3; },
                                 std::chrono::seconds(15)));
    // The VU ballistics settle within about 300 ms.
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(800));
    // The fixture's tone is 440 Hz, in bar 7 of 20 (50·320^(7/20) = 376 Hz to 50·320^(8/20) = 500 Hz).
    const auto& levels = bars.spectrum().levels;
    EXPECT_EQ(std::max_element(levels.begin(), levels.end()) - levels.begin(), 7);
    // A sine reads its peak in VU (the mono tone reaches each channel about 21 dB below full
    // scale), and the LEDs show that reading on the scale from −36 to +3 dB.
    // The true peak holds the highest reading since the start, which can overshoot as the tone
    // begins: 1.5 dB has been seen, and a little more when a loaded machine feeds the meter late.
    const double vu = leds.meters().reading(app::LevelMeter::vu, 0);
    EXPECT_NEAR(vu, leds.meters().reading(app::LevelMeter::truePeak, 0), 2.0);
    EXPECT_NEAR(vu, -21, 3);
    EXPECT_NEAR(leds.levelBars().levels[0], (vu + 36) / 39, 0.02);
    EXPECT_NEAR(leds.levelBars().levels[1], leds.levelBars().levels[0], 0.01);

    QQuickWindow window;
    window.resize(260, 96);
    window.setColor(QColor(0x16, 0x15, 0x1A));
    app::SpectrumAnalyzerItem barsItem(window.contentItem());
    barsItem.setAnalyzer(&bars);
    barsItem.setPosition({8, 8});
    barsItem.setSize({200, 80});
    app::SpectrumAnalyzerItem ledsItem(window.contentItem());
    ledsItem.setAnalyzer(&leds);
    ledsItem.setPosition({220, 8});
    ledsItem.setSize({32, 80});
    window.show();
    const QImage picture = window.grabWindow();
    ASSERT_FALSE(picture.isNull());
    const QString shot = QDir(QStringLiteral(KS_BINARY_DIR)).filePath(QStringLiteral("sidebar_analyzer.png"));
    EXPECT_TRUE(picture.save(shot)) << shot.toStdString();
    const qreal ratio = picture.devicePixelRatio();
    auto colourful = [&](QRect area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (picture.pixelColor(int(x * ratio), int(y * ratio)).saturation() > 100) ++count;
        return count;
    };
    // The loudest bar is lit near the bottom; the right end of the spectrum (16 kHz) is dark.
    EXPECT_GT(colourful(QRect(8 + 7 * 10 + 2, 70, 5, 14)), 30);
    EXPECT_EQ(colourful(QRect(8 + 19 * 10 + 2, 8, 5, 70)), 0);
    // Both LED columns have lit segments at the bottom.
    EXPECT_GT(colourful(QRect(222, 76, 10, 8)), 10);
    EXPECT_GT(colourful(QRect(240, 76, 10, 8)), 10);
}

TEST_F(SpectrumAnalyzerTest, PausingLetsTheBarsFallAndStopsTheTicker) {
    play();
    app::AnalyzerParams params;
    params.speed = app::AnalyzerSpeed::fast;
    params.peakHold = app::PeakHold::short_;
    app::SpectrumAnalyzer analyzer(service(), nullptr, params);
    ASSERT_TRUE(kstest::runUntil([&] { return loudest(analyzer.spectrum().levels) > 0.5; }, std::chrono::seconds(15)));
    run(service().pause());
    ASSERT_TRUE(kstest::runUntil([&] { return !service().playing(); }));
    const quint64 frames = analyzer.repaintCount();
    ASSERT_TRUE(kstest::runUntil([&] { return !analyzer.ticking(); }, std::chrono::seconds(5)));
    EXPECT_GT(analyzer.repaintCount(), frames + 10); // it fell over several frames
    EXPECT_TRUE(analyzer.spectrum().still());
    EXPECT_EQ(loudest(analyzer.spectrum().levels), 0.0);

    // Playing again wakes it; a new band count starts the bars from zero.
    run(service().play());
    ASSERT_TRUE(kstest::runUntil([&] { return analyzer.ticking() && loudest(analyzer.spectrum().levels) > 0.5; },
                                 std::chrono::seconds(10)));
    params.bands = 32;
    analyzer.setParams(params);
    EXPECT_EQ(analyzer.spectrum().barCount(), 32);
    EXPECT_EQ(analyzer.spectrum().size, 4096);
}

// The drawing is painted again only when what it shows moves by a device pixel: a frame of the
// analyzer that moves no bar leaves the last picture on screen, and once the bars have fallen
// after a pause nothing is painted however often it ticks.
TEST_F(SpectrumAnalyzerTest, TheDrawingIsPaintedOnlyWhenABarMovesByAPixel) {
    play();
    app::AnalyzerParams params;
    params.peakHold = app::PeakHold::short_;
    app::SpectrumAnalyzer analyzer(service(), nullptr, params);
    ASSERT_TRUE(kstest::runUntil([&] { return loudest(analyzer.spectrum().levels) > 0.5; }, std::chrono::seconds(15)));
    run(service().pause());
    ASSERT_TRUE(kstest::runUntil([&] { return !service().playing(); }));
    // Unseen it stops its own ticker: the frames are the test's.
    analyzer.setShown(false);
    ASSERT_FALSE(analyzer.ticking());

    QQuickWindow window;
    window.resize(220, 96);
    app::SpectrumAnalyzerItem item(window.contentItem());
    item.setPosition({8, 8});
    item.setSize({200, 80});
    item.setAnalyzer(&analyzer);
    window.show();
    ASSERT_TRUE(kstest::runUntil([&] { return item.paintCount() >= 1; }));
    const auto paintsAfter = [&](qint64 elapsedMs) {
        analyzer.tick(elapsedMs);
        kstest::runUntil([] { return false; }, std::chrono::milliseconds(120));
        return item.paintCount();
    };
    // Far past the analyzer's own last frame, so that the first step is the longest one (100 ms).
    qint64 at = 1'000'000'000;
    const quint64 fell = paintsAfter(at);
    const struct {
        qint64 step;
        bool painted;
    } frames[] = {{0, false}, {0, false}, {100, true}, {0, false}};
    quint64 paints = fell;
    for (const auto& frame : frames) {
        at += frame.step;
        const quint64 now = paintsAfter(at);
        EXPECT_EQ(now > paints, frame.painted) << "a frame " << frame.step << " ms on";
        paints = now;
    }
    for (int i = 0; i < 60 && !(analyzer.spectrum().still() && analyzer.levelBars().still()); ++i) analyzer.tick(at += 100);
    ASSERT_TRUE(analyzer.spectrum().still());
    const quint64 fallen = paintsAfter(at += 100);
    for (int i = 0; i < 5; ++i) analyzer.tick(at += 100);
    EXPECT_EQ(paintsAfter(at += 100), fallen) << "bars that have fallen are painted again";
}

TEST_F(SpectrumAnalyzerTest, PostEqReadsThroughTheEqualizerOnlyWhileItIsOn) {
    play();
    app::AnalyzerParams params;
    app::SpectrumAnalyzer analyzer(service(), &eq(), params);
    ASSERT_TRUE(kstest::runUntil([&] { return loudest(analyzer.spectrum().targets) > 0.5; }, std::chrono::seconds(15)));
    EXPECT_FALSE(analyzer.hasTap());
    eq().setOn(true);
    ASSERT_TRUE(kstest::runUntil([&] { return analyzer.hasTap() && loudest(analyzer.spectrum().levels) == 0.0; }));
    params.postEq = false;
    analyzer.setParams(params);
    ASSERT_TRUE(kstest::runUntil([&] { return !analyzer.hasTap() && loudest(analyzer.spectrum().targets) > 0.5; }));
}

} // namespace

TEST_F(SpectrumAnalyzerTest, AnAnalyzerNobodyCanSeeStandsStillUntilItShowsAgain) {
    play();
    QQuickWindow window;
    window.resize(260, 120);
    app::SpectrumAnalyzerView view(window.contentItem());
    view.setSize({200, 80});
    view.setPlayer(&service());
    ASSERT_NE(view.analyzer(), nullptr);
    EXPECT_FALSE(view.analyzer()->ticking()) << "not in a shown window yet";
    window.show();
    ASSERT_TRUE(kstest::runUntil([&] { return view.analyzer()->ticking(); }));

    // Hidden: no frame is measured or drawn.
    view.setVisible(false);
    EXPECT_FALSE(view.analyzer()->ticking());
    const quint64 frames = view.analyzer()->repaintCount();
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(view.analyzer()->repaintCount(), frames);
    view.setVisible(true);
    EXPECT_TRUE(view.analyzer()->ticking());
    ASSERT_TRUE(kstest::runUntil([&] { return view.analyzer()->repaintCount() > frames; }));

    // The window hidden stops it as well; shown again, it goes on.
    window.hide();
    ASSERT_TRUE(kstest::runUntil([&] { return !view.analyzer()->ticking(); }));
    window.show();
    ASSERT_TRUE(kstest::runUntil([&] { return view.analyzer()->ticking(); }));
}
