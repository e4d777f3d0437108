// The preamp of the equalizer: by hand, or Auto from the curve, the current track's headroom and
// the peaks measured of it; the levelling cut carried into the chain; and the glides between them.
#include "app/eq/eq_controller.h"

#include "app/eq/eq_curves.h"
#include "app/eq/eq_engine.h"
#include "app/eq/eq_output_watcher.h"
#include "app/state/preferences.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>

using app::EqBand;
using app::EqController;
using app::EqOutput;
using app::EqOutputKind;
using app::EqProfile;

namespace {

class TakingSink final : public app::EqSink {
public:
    QCoro::Task<void> setFilterString(QString) override { co_return; }
    QCoro::Task<bool> sendCommand(QString, QString, QString) override { co_return true; }
    void keepFilterString(QString) override {}
    bool anyPlaying() const override { return false; }
};

const EqOutput speakers{QStringLiteral("alsa.speakers"), QStringLiteral("Speakers"), EqOutputKind::speakers};
const EqOutput headphones{QStringLiteral("usb.headphones"), QStringLiteral("Headphones"), EqOutputKind::usb};
const QString trackA = QStringLiteral("f~a");
const QString trackB = QStringLiteral("f~b");

EqBand bell(double freq, double gain, double q = 1) {
    EqBand band;
    band.freq = freq;
    band.gain = gain;
    band.q = q;
    return band;
}

class EqPreampTest : public ::testing::Test {
protected:
    EqPreampTest() : preferences(folder.filePath(QStringLiteral("preferences.json"))) {
        watcher = std::make_unique<app::EqOutputWatcher>(output);
        eq = std::make_unique<EqController>(preferences, app::EqCapabilities::probe(), engine, *watcher, clock);
        eq->setOn(true);
    }
    // The bands of the output in use, replaced one by one.
    void useBands(const QList<EqBand>& bands) {
        while (eq->editedBands().size() > 0) eq->removeBand(0);
        for (const EqBand& band : bands) eq->addBand(band);
    }
    const EqProfile& inUse() const { return eq->profileFor(eq->inUse().id); }
    // The preamp once every glide has ended.
    double settledPreamp() {
        clock.advance(2000);
        EXPECT_FALSE(eq->gliding());
        return eq->chainRequest()->preampDb;
    }

    QTemporaryDir folder;
    app::Preferences preferences;
    kstest::FakeClock clock;
    TakingSink sink;
    app::EqEngine engine{sink, clock};
    EqOutput output = speakers;
    std::unique_ptr<app::EqOutputWatcher> watcher;
    std::unique_ptr<EqController> eq;
};

} // namespace

TEST_F(EqPreampTest, AutoFromTheCurveAndTheTracksHeadroom) {
    // Flat, nothing measured: no lift, nothing to keep from clipping.
    EXPECT_EQ(settledPreamp(), 0);

    // A 6 dB boost: the boost less half a decibel, less what the track leaves below full scale.
    useBands({bell(1000, 6)});
    const double boost = inUse().autoDb();
    EXPECT_NEAR(boost, -6, 0.05);
    EXPECT_NEAR(settledPreamp(), boost - 0.5, 1e-9);
    eq->setHeadroom(trackA, 3.04, 0); // kept in 0.1 dB steps
    EXPECT_EQ(eq->room(), 3.0);
    EXPECT_NEAR(settledPreamp(), boost + 3 - 0.5, 1e-9);

    // A profile that only cuts is lifted by what it takes away, as far as the headroom allows.
    useBands({bell(1000, -9, 0.5), bell(100, -6, 0.7)});
    const double lift = inUse().liftDb();
    ASSERT_GT(lift, 2.5);
    EXPECT_EQ(inUse().autoDb(), 0);
    eq->setHeadroom(trackA, 0, 0);
    EXPECT_EQ(settledPreamp(), 0);
    eq->setHeadroom(trackA, 2, 0);
    EXPECT_NEAR(settledPreamp(), 1.5, 1e-9);
    eq->setHeadroom(trackA, 20, 0);
    EXPECT_NEAR(settledPreamp(), lift, 1e-9);

    // On an output that is not in use the headroom does not count.
    const EqProfile& cutting = inUse();
    EXPECT_EQ(eq->preampFor(cutting, headphones.id), 0);
    EXPECT_NEAR(eq->preampFor(EqProfile::flat().withBands({bell(1000, 6)}), headphones.id), boost - 0.5, 1e-9);
}

TEST_F(EqPreampTest, AutoFromTheMeasuredPeaks) {
    useBands({bell(1000, 6)});
    eq->setHeadroom(trackA, 1, 0);
    const EqProfile boosting = inUse();
    ASSERT_EQ(inUse().liftDb(), 0);

    // The equalized track peaks at +1 dBFS: brought to -0.5 dBFS.
    eq->setScanned(trackA, boosting, 1, 0.5, -1);
    EXPECT_TRUE(eq->hasScanned(boosting));
    EXPECT_NEAR(settledPreamp(), -1.5, 1e-9);
    // When the equalizer does not raise the track's own peak, Auto does not cut.
    eq->setScanned(trackA, boosting, 1, 0.5, 1);
    EXPECT_EQ(settledPreamp(), 0);
    // Measured peaks do not count on another output.
    EXPECT_NEAR(eq->preampFor(boosting, headphones.id), boosting.autoDb() - 0.5, 1e-9);

    // Quiet after the equalizer, with a levelling cut of 2 dB and a lift of more than 3 dB.
    useBands({bell(1000, -9, 0.5), bell(100, -6, 0.7)});
    ASSERT_GT(inUse().liftDb(), 3);
    eq->setHeadroom(trackA, 1, -2);
    eq->setScanned(trackA, inUse(), -1, -1.2, -3);
    EXPECT_NEAR(settledPreamp(), 2.5, 1e-9);

    // A quick estimate counts with the offset the last whole run showed (0.2 dB above its quick
    // measure), until a whole run of that curve comes in.
    eq->setHeadroom(trackA, 1, 0);
    useBands({bell(1000, 3)});
    const EqProfile three = inUse();
    EXPECT_FALSE(eq->hasEstimated(three));
    eq->setEstimated(trackA, three, 0.3);
    EXPECT_TRUE(eq->hasEstimated(three));
    EXPECT_FALSE(eq->hasScanned(three));
    EXPECT_NEAR(settledPreamp(), -(0.3 + 0.2) - 0.5, 1e-9);
    eq->setScanned(trackA, three, -3, -3, -3);
    eq->setEstimated(trackA, three, 2); // too late: the whole run holds
    EXPECT_EQ(settledPreamp(), 0);
}

TEST_F(EqPreampTest, ReportsForATrackThatNoLongerPlaysAreIgnored) {
    useBands({bell(1000, 6)});
    const EqProfile boosting = inUse();
    eq->setHeadroom(trackA, 0, 0);
    eq->setScanned(trackA, boosting, 2, 2, -1);
    ASSERT_TRUE(eq->hasScanned(boosting));
    const double measured = settledPreamp();

    // A new track forgets every peak of the old one; what comes in late for the old one is ignored.
    eq->setHeadroom(trackB, 0, 0);
    EXPECT_FALSE(eq->hasScanned(boosting));
    eq->setScanned(trackA, boosting, 2, 2, -1);
    eq->setEstimated(trackA, boosting, 2);
    EXPECT_FALSE(eq->hasEstimated(boosting));
    EXPECT_NEAR(settledPreamp(), boosting.autoDb() - 0.5, 1e-9);
    EXPECT_NE(settledPreamp(), measured);
    // An estimate needs the track's own peak from a whole run first.
    eq->setEstimated(trackB, boosting, 2);
    EXPECT_FALSE(eq->hasEstimated(boosting));
    // Nothing plays.
    eq->setHeadroom(std::nullopt, 0, 0);
    EXPECT_FALSE(eq->headroomTrack());
}

TEST_F(EqPreampTest, ManualPreampAndTheGlidesBetween) {
    // By hand: 0.5 dB steps within ±12 dB.
    const std::pair<double, double> typed[] = {{13, 12}, {-3.3, -3.5}, {-12.25, -12}, {2.25, 2.5}, {-0.25, -0.5}};
    for (const auto& [given, kept] : typed) {
        eq->setPreampDb(given);
        EXPECT_FALSE(inUse().preampAuto());
        EXPECT_EQ(inUse().preampDb(), kept) << given;
        EXPECT_EQ(eq->preampDb(), kept);
        EXPECT_EQ(eq->chainRequest()->preampDb, kept);
    }
    // A slider drag is one undo step.
    eq->undo();
    EXPECT_TRUE(inUse().preampAuto());

    // From +2 dB by hand to Auto (target 0): 18 % of the way every 20 ms.
    eq->setPreampDb(2);
    eq->setPreampAuto(true);
    EXPECT_TRUE(inUse().preampAuto());
    EXPECT_EQ(inUse().preampDb(), 2); // kept for later
    EXPECT_EQ(eq->preampDb(), 2);
    EXPECT_TRUE(eq->gliding());
    double expected = 2;
    for (int tick = 0; tick < 5; ++tick) {
        clock.advance(EqController::glideTickMs);
        expected *= 0.82;
        EXPECT_NEAR(eq->chainRequest()->preampDb, expected, 1e-12) << tick;
    }
    // Back to manual in the middle of the glide: the value heard now, to 0.5 dB, without a jump.
    eq->setPreampAuto(false);
    EXPECT_EQ(inUse().preampDb(), 0.5);
    EXPECT_FALSE(eq->gliding());
    EXPECT_EQ(eq->chainRequest()->preampDb, 0.5);
    eq->setPreampAuto(false); // unchanged: nothing
    EXPECT_EQ(inUse().preampDb(), 0.5);
    // The glide ends within 0.05 dB of its target, on the target.
    eq->setPreampAuto(true);
    clock.advance(2000);
    EXPECT_FALSE(eq->gliding());
    EXPECT_EQ(eq->chainRequest()->preampDb, 0);
}

TEST_F(EqPreampTest, TheLevellingCutGlidesIntoTheLimiter) {
    const auto limiterDb = [&] { return 20 * std::log10(*eq->chainRequest()->limiterGain); };
    EXPECT_EQ(*eq->chainRequest()->limiterGain, 1.0);
    // A boost of the levelling is no cut: it does not reach the limiter.
    eq->setHeadroom(trackA, 0, 4);
    EXPECT_EQ(*eq->chainRequest()->limiterGain, 1.0);
    EXPECT_FALSE(eq->gliding());
    // A cut of 1.7 dB: 0.5 dB per 20 ms, then the rest.
    eq->setHeadroom(trackA, 0, -1.7);
    EXPECT_TRUE(eq->gliding());
    for (const double step : {-0.5, -1.0, -1.5, -1.7}) {
        clock.advance(EqController::glideTickMs);
        EXPECT_NEAR(*eq->levelGlide(), step, 1e-12);
        EXPECT_NEAR(limiterDb(), step, 1e-9);
    }
    EXPECT_FALSE(eq->gliding());
    // Nothing changed: nothing happens.
    eq->setHeadroom(trackA, 0, -1.7);
    EXPECT_FALSE(eq->gliding());
}

TEST_F(EqPreampTest, TheScanIsWantedOnlyWhileOnWithAutoAndTheChainGoesWithTheSwitch) {
    EXPECT_TRUE(eq->scanWanted());
    EXPECT_EQ(eq->scanProfile(), inUse());
    eq->setPreampDb(-3);
    EXPECT_FALSE(eq->scanWanted());
    EXPECT_FALSE(eq->scanProfile());
    eq->setPreampAuto(true);
    eq->setOn(false);
    EXPECT_FALSE(eq->scanWanted());
    EXPECT_FALSE(eq->chainRequest());
    EXPECT_EQ(eq->chain(), app::EqChain::empty());
}
