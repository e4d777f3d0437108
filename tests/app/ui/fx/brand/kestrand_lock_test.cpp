// The brand mark: the timeline's rules, and the lockup drawn at t = 0, at each key of the letter
// timeline and at the end (saved under build/screenshots/).
#include "app/ui/fx/brand/kestrand_lock_rules.h"
#include "app/ui/fx/brand/ks_lock_canvas.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QQuickItem>
#include "tests/support/app_qml_plugin.h"

#include <cmath>

namespace {

using app::KsLockRules;
using app::KsLockTimeline;
using namespace std::chrono_literals;

TEST(KestrandLock, waveDrawsInSettlesAndLeavesOnItsTimeline) {
    const auto intro = KsLockTimeline::of(app::KsLockMode::intro);
    const auto farewell = KsLockTimeline::of(app::KsLockMode::farewell);
    EXPECT_EQ(intro.duration, 2.47);
    // With an infinite leaving time no t ever reaches the exit, so the settled wave stays to the
    // end of the intro.
    EXPECT_TRUE(std::isinf(intro.waveLeaves));
    EXPECT_EQ(KsLockTimeline::of(app::KsLockMode::glimpse).duration, 1.572);
    EXPECT_EQ(farewell.duration, 6.4);

    // An amplitude or phase of -1 means that it is not checked in that row.
    struct WaveCase {
        KsLockTimeline timeline;
        double t, opacity, amplitude, phase;
    };
    // The phase runs down from 4.5π to 0 while the wave draws in and on to -3.5π while it leaves.
    // The amplitude grows from 17 × 0.3 = 5.1 to 17 and falls back to 0. Rows on both sides of a
    // boundary, such as 1.92 and 2.47, show that the values hold between the two phases.
    const QList<WaveCase> cases = {
        {intro, 0, 0, 17 * 0.3, 4.5 * M_PI},              // nothing visible at the start
        {intro, 0.16, 0.5, -1, -1},
        {intro, 1.92, 1, 17, 0},                          // settled
        {intro, 2.47, 1, 17, 0},                          // the intro ends on the settled wave
        {farewell, 4.48, 1, 17, 0},                       // leaving begins
        {farewell, 4.48 + 1.152, 0, 0, -3.5 * M_PI},      // gone
        {farewell, 6.4, 0, 0, -3.5 * M_PI},
    };
    for (const WaveCase& c : cases) {
        const auto wave = KsLockRules::wave(c.timeline, c.t);
        SCOPED_TRACE(testing::Message() << "t " << c.t);
        EXPECT_NEAR(wave.opacity, c.opacity, 1e-9);
        if (c.amplitude >= 0) {
            EXPECT_NEAR(wave.amplitude, c.amplitude, 1e-9);
        }
        // Only exactly -1 skips the check. A test for negative values, as for the amplitude, would
        // also skip the real phase of -3.5π.
        if (c.phase != -1) {
            EXPECT_NEAR(wave.phase, c.phase, 1e-9);
        }
    }
    // Fading during the last 0.384 s of the 1.152 s exit.
    EXPECT_NEAR(KsLockRules::wave(farewell, 4.48 + 0.768 + 0.192).opacity, 0.5, 1e-9);

    // The wave: 161 points from x 7 to 113 around y = 30, within the amplitude.
    const QPolygonF wave = app::ksWave(17, 0);
    // 161 points make 160 equal steps over the 106 units from 7 to 113, or 0.6625 units a step.
    ASSERT_EQ(wave.size(), 161);
    EXPECT_DOUBLE_EQ(wave.first().x(), 7);
    EXPECT_DOUBLE_EQ(wave.last().x(), 113);
    // At phase 0 the first point has a cosine of 1 and lies the full amplitude above the middle
    // line, at y = 13.
    EXPECT_NEAR(wave.first().y(), 30 - 17 * std::cos(0.0), 1e-9);
    for (const QPointF& p : wave) EXPECT_LE(std::abs(p.y() - 30), 17 + 1e-9);
    // Without amplitude the phase must not matter: the wave is a flat line at 30.
    for (const QPointF& p : app::ksWave(0, 2)) EXPECT_DOUBLE_EQ(p.y(), 30);
}

TEST(KestrandLock, lettersArriveOneAfterAnotherAndLandSharp) {
    for (int i = 0; i < KsLockRules::letterCount; ++i) {
        // Each letter starts 0.042 s after the one before it, so letter 3 starts at 0.9 + 0.126 =
        // 1.026 s.
        const double start = 0.9 + 0.042 * i;
        SCOPED_TRACE(testing::Message() << "letter " << i);
        EXPECT_EQ(KsLockRules::letter(i, start).opacity, 0); // not drawn yet
        const auto midway = KsLockRules::letter(i, start + 0.2);
        EXPECT_GT(midway.opacity, 0);
        EXPECT_LT(midway.opacity, 1);
        // Blur and shift are both tied to the opacity and not to the time. At an opacity of 0.25
        // the blur would be 1.584 × 0.75 = 1.188 and the shift 7.68 × 0.75 = 5.76, so all three
        // end together.
        EXPECT_NEAR(midway.blur, 0.066 * 24 * (1 - midway.opacity), 1e-12);
        EXPECT_NEAR(midway.shift, 0.32 * 24 * (1 - midway.opacity), 1e-12);
        const auto landed = KsLockRules::letter(i, start + 1.15);
        // Compared exactly: a letter that has landed keeps no trace of blur or shift that would
        // leave it soft.
        EXPECT_EQ(landed.opacity, 1);
        EXPECT_EQ(landed.blur, 0);
        EXPECT_EQ(landed.shift, 0);
    }
    // The last letter has landed before the intro ends.
    EXPECT_LE(0.9 + 0.042 * 7 + 1.15, 2.47);
    // At a height of 84 one unit of the drawing is 84 / 54.6 ≈ 1.538 pixels, which makes the
    // lockup about 393.93 units wide.
    EXPECT_NEAR(KsLockRules::widthFor(84), 606.0476923076923, 1e-9);
}

// The share of the box's pixels that differ from the background (anything drawn).
double inked(const QImage& image, QRect box) {
    // The pixel near the corner stands for the background, so nothing may be drawn there. The lock
    // in the scene below starts at 27, 28 and leaves it free.
    const QRgb background = image.pixel(2, 2);
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) count += image.pixel(x, y) != background;
    // The box must not be empty and must lie within the image. QRect's right and bottom are the
    // last pixels inside it, so the inclusive loops visit exactly width × height of them.
    return double(count) / (box.width() * box.height());
}

TEST(KestrandLockScreen, drawsEachKeyOfTheTimelineAndTellsWhenDone) {
    kstest::QmlScene scene(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 660; height: 140
    color: Fx.base
    property int dones: 0
    KestrandLock { objectName: "lock"; x: 27; y: 28; drawHeight: 84; onDone: () => dones++ }
}
)"),
                           QSize(660, 140));
    QQuickItem* lock = scene.item(QStringLiteral("lock"));
    auto* canvas = qobject_cast<app::KsLockCanvas*>(scene.item(QStringLiteral("ksLockCanvas")));
    // Either pointer is null if the item is missing or of another type, and everything below uses
    // both.
    ASSERT_TRUE(lock && canvas);
    EXPECT_NEAR(lock->width(), 606.0476923076923, 1e-9);
    EXPECT_EQ(lock->height(), 84);

    // The run plays once, to the end, and says so once.
    ASSERT_TRUE(kstest::runUntil([&] { return scene.root()->property("dones").toInt() == 1; }, 15s));
    EXPECT_FALSE(canvas->running());
    EXPECT_DOUBLE_EQ(canvas->time(), 2.47);
    scene.save(QStringLiteral("brand_mark_end"));
    const QImage end = scene.grab();
    // Mark (x 27 + (−8.1..118.5 + 8.1) × 84/54.6) and wordmark both drawn.
    const double unit = 84 / 54.6;
    // In pixels this is a box at 41, 43 of 153 × 46. Its top is the wave's crest, 17 units above
    // the middle line at 30.
    const QRect mark(27 + int((1.5 + 8.1) * unit), 28 + int((30 - 17 - 2.7) * unit), int(100 * unit), int(30 * unit));
    const QRect word(27 + int((136.5 + 8.1) * unit), 28 + int((20.62 - 2.7) * unit), int(239 * unit), int(18 * unit));
    EXPECT_GT(inked(end, mark), 0.05);
    EXPECT_GT(inked(end, word), 0.2);

    struct Key {
        const char* name;
        double t;
        bool wave;
        bool letters;
    };
    // At 0.32 s the wave is there but the first letter starts only at 0.9 s, so the word's box
    // must still be empty. At 1.1 s a few half-transparent letters are enough to count as drawn.
    const QList<Key> keys = {
        {"brand_mark_t0", 0, false, false},
        {"brand_mark_wave_in", 0.32, true, false},
        {"brand_mark_first_letter", 0.9 + 0.2, true, true},
        {"brand_mark_last_letter_starts", 0.9 + 0.042 * 7, true, true},
        {"brand_mark_letters_half", 0.9 + 0.042 * 7 + 0.3, true, true},
        {"brand_mark_wave_settled", 1.92, true, true},
        {"brand_mark_last_letter_lands", 0.9 + 0.042 * 7 + 1.15, true, true},
    };
    for (const Key& key : keys) {
        QMetaObject::invokeMethod(canvas, "seek", Q_ARG(double, key.t));
        scene.save(QString::fromLatin1(key.name));
        const QImage frame = scene.grab();
        SCOPED_TRACE(key.name);
        // Compared in both directions, so a part that shows too early fails as well as one that is
        // absent. The limit is lower than for the finished picture because the first letters cover
        // little of the box.
        EXPECT_EQ(inked(frame, mark) > 0.01, key.wave);
        EXPECT_EQ(inked(frame, word) > 0.01, key.letters);
    }
    EXPECT_EQ(scene.root()->property("dones").toInt(), 1); // seeking never tells again
}

} // namespace
