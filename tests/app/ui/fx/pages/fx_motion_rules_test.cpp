// Smooth wheel glides and the elastic sliders' spring, on a fake clock.
#include "app/ui/fx/pages/elastic.h"
#include "app/ui/fx/pages/elastic_track.h"
#include "app/ui/fx/pages/wheel_glide.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <cmath>

using app::Elastic;
using app::ElasticSpring;
using app::WheelGlide;
using Outcome = WheelGlide::Outcome;

TEST(WheelGlideRules, coarseStepsAddUpIntoOneGlideThatEnds180MsAfterTheLast) {
    WheelGlide glide;
    double offset = 0;
    // Three steps of 100 px within 50 ms.
    for (double at : {0.0, 25.0, 50.0}) {
        if (std::optional<double> now = glide.offsetAt(at)) offset = *now;
        EXPECT_EQ(glide.pointerScroll(100, offset, 0, 5000, at).outcome, Outcome::glide);
    }
    EXPECT_EQ(glide.pendingTarget(), 300);
    // Never stops in between, never overshoots, and moves every frame until the end.
    double last = offset;
    for (double at = 66; at < 230; at += 16) {
        const std::optional<double> now = glide.offsetAt(at);
        ASSERT_TRUE(now) << at;
        EXPECT_GT(*now, last) << at;
        EXPECT_LT(*now, 300) << at;
        last = *now;
    }
    EXPECT_EQ(glide.offsetAt(230), 300); // 180 ms after the last step
    EXPECT_FALSE(glide.gliding());
    EXPECT_EQ(glide.pendingTarget(), std::nullopt);
    EXPECT_EQ(glide.offsetAt(250), std::nullopt);
}

TEST(WheelGlideRules, fineStepsJumpUnlessAGlideRunsAndTheEndStopsEverything) {
    WheelGlide glide;
    // A fine step with no glide running moves the content at once, clamped.
    WheelGlide::Step step = glide.pointerScroll(10, 100, 0, 1000, 0);
    EXPECT_EQ(step.outcome, Outcome::jump);
    EXPECT_EQ(step.jumpTo, 110);
    EXPECT_EQ(glide.pointerScroll(-15, 5, 0, 1000, 0).jumpTo, 0);
    EXPECT_EQ(glide.pointerScroll(0, 5, 0, 1000, 0).outcome, Outcome::passOn);

    // During a glide the same fine step adds to the target.
    EXPECT_EQ(glide.pointerScroll(100, 0, 0, 1000, 0).outcome, Outcome::glide);
    step = glide.pointerScroll(10, *glide.offsetAt(20), 0, 1000, 20);
    EXPECT_EQ(step.outcome, Outcome::glide);
    EXPECT_EQ(glide.pendingTarget(), 110);

    // A step at the end of the content: target equals the offset, the glide stops, nothing moves.
    WheelGlide atEnd;
    EXPECT_EQ(atEnd.pointerScroll(100, 950, 0, 1000, 0).outcome, Outcome::glide);
    EXPECT_EQ(atEnd.offsetAt(500), 1000);
    EXPECT_EQ(atEnd.pointerScroll(300, 1000, 0, 1000, 600).outcome, Outcome::jump);
    EXPECT_EQ(atEnd.pointerScroll(300, 1000, 0, 1000, 600).jumpTo, 1000);
    EXPECT_FALSE(atEnd.gliding());
    EXPECT_EQ(atEnd.pendingTarget(), std::nullopt);

    // Another scroll activity takes over: the pending target goes.
    EXPECT_EQ(glide.pointerScroll(100, 0, 0, 1000, 40).outcome, Outcome::glide);
    glide.interrupt();
    EXPECT_FALSE(glide.gliding());
    EXPECT_EQ(glide.pendingTarget(), std::nullopt);
}

class ElasticFixture : public testing::Test {
protected:
    ElasticFixture() { Elastic::setClock(clock); }
    ~ElasticFixture() override { Elastic::setClock(ks::Clock::system()); }

    // Runs the animations to their end, at most `ms` long; answers the stretch after each frame.
    QList<double> settle(Elastic& elastic, qint64 ms = 5000) {
        QList<double> stretches;
        for (qint64 t = 0; t < ms && elastic.animating(); t += 16) {
            clock.advance(16);
            stretches.append(elastic.stretch());
        }
        return stretches;
    }

    kstest::FakeClock clock;
};

TEST_F(ElasticFixture, aDragPastTheEndStretchesWithDiminishingGive) {
    Elastic elastic;
    elastic.setMaxStretch(14);
    elastic.hover(true);
    elastic.press(true);
    elastic.drag(240, 200); // 40 px past a 200 px track
    EXPECT_NEAR(elastic.stretch(), 14 * std::tanh(40.0 / 28), 1e-9);
    EXPECT_NEAR(elastic.stretch(), 12.5, 0.05);
    EXPECT_EQ(elastic.direction(), 1);
    EXPECT_EQ(elastic.limit(), 14);
    elastic.drag(-10, 200); // past the near end
    EXPECT_EQ(elastic.direction(), -1);
    EXPECT_NEAR(elastic.stretch(), 14 * std::tanh(10.0 / 28), 1e-9);
    elastic.drag(120, 200); // within the track
    EXPECT_EQ(elastic.stretch(), 0);
    elastic.drag(40, 20); // a short track limits to 40 % of its length, never reached
    EXPECT_EQ(elastic.limit(), 8);
    EXPECT_NEAR(elastic.stretch(), 8 * std::tanh(20.0 / 16), 1e-9);
    EXPECT_LT(elastic.stretch(), 8);
    elastic.drag(50, 0); // no length: nothing
    EXPECT_EQ(elastic.limit(), 8);
}

TEST_F(ElasticFixture, releasingSpringsBackWithASmallUndershootAndSettles) {
    Elastic elastic;
    elastic.hover(true);
    elastic.press(true);
    elastic.drag(240, 200);
    elastic.hover(false);
    elastic.press(false);
    const QList<double> stretches = settle(elastic);
    ASSERT_FALSE(stretches.isEmpty());
    EXPECT_FALSE(elastic.animating()); // settled within 5 s
    EXPECT_EQ(elastic.stretch(), 0);
    EXPECT_EQ(elastic.grow(), 0); // the pointer left: back to rest thickness
    const double lowest = *std::min_element(stretches.begin(), stretches.end());
    EXPECT_LT(lowest, -0.5); // shrinks below its length once
    EXPECT_GT(lowest, -4);   // but only a little
    // The spring on its own: from 10 px at rest it passes zero and comes back within its tolerance.
    const ElasticSpring spring{10, 0};
    EXPECT_LT(spring.at(0.25), 0);
    EXPECT_TRUE(spring.doneAt(3));
    EXPECT_FALSE(spring.doneAt(0.1));
}

TEST_F(ElasticFixture, growFollowsHoverAndPressAndReducedMotionJumps) {
    Elastic elastic;
    elastic.hover(true);
    clock.advance(90);
    EXPECT_GT(elastic.grow(), 0.5); // ease-out: more than half way at half time
    EXPECT_LT(elastic.grow(), 1);
    settle(elastic);
    EXPECT_EQ(elastic.grow(), 1);
    // Releasing without a stretch while still hovered keeps the grown track.
    elastic.press(true);
    elastic.press(false);
    settle(elastic);
    EXPECT_EQ(elastic.grow(), 1);
    elastic.reset();
    settle(elastic);
    EXPECT_EQ(elastic.grow(), 0);
    EXPECT_FALSE(elastic.hovering());

    Elastic still;
    still.setAnimationsOff(true);
    still.hover(true);
    EXPECT_EQ(still.grow(), 1);
    EXPECT_FALSE(still.animating());
    still.drag(300, 200);
    EXPECT_EQ(still.stretch(), 0);
    still.hover(false);
    EXPECT_EQ(still.grow(), 0);
}

TEST(ElasticTrackRules, theTrackStretchesAwayFromItsAnchorAndThinsAtFullStretch) {
    // At rest: a 4 px track over the whole length, no thumb.
    app::ElasticTrackShape shape = app::elasticTrackShape(200, 20, 0.5, 0, 0, 14, 0, 1, false);
    EXPECT_EQ(shape.track, QRectF(0, 8, 200, 4));
    EXPECT_EQ(shape.fillEnd, 100);
    EXPECT_EQ(shape.thumbRadius, 0);
    // Grown and stretched 14 px at the far end: 8 px less 20 %, longer to the right.
    shape = app::elasticTrackShape(200, 20, 1, 14, 14, 14, 1, 1, false);
    EXPECT_NEAR(shape.radius, 3.2, 1e-9);
    EXPECT_NEAR(shape.track.left(), 0, 1e-9);
    EXPECT_NEAR(shape.track.right(), 214, 1e-9);
    EXPECT_NEAR(shape.fillEnd, 214, 1e-9);
    EXPECT_EQ(shape.thumbRadius, 6);
    // Pulled at the near end: the track grows to the left of 0 and keeps its far end.
    shape = app::elasticTrackShape(200, 20, 0, 10, 14, 14, 1, -1, false);
    EXPECT_NEAR(shape.track.left(), -10, 1e-9);
    EXPECT_NEAR(shape.track.right(), 200, 1e-9);
    EXPECT_NEAR(shape.fillEnd, -10, 1e-9);
    // `thumbAlways` shows the 12 px thumb at rest too.
    EXPECT_EQ(app::elasticTrackShape(120, 16, 0.3, 0, 0, 14, 0, 1, true).thumbRadius, 6);
}

TEST(ElasticTrackRules, twoShapesDrawTheSamePixelsWhileEveryEdgeStaysOnItsDevicePixel) {
    const auto at = [](double value, double grow = 0, bool thumbAlways = false) {
        return app::elasticTrackShape(600, 16, value, 0, 0, 50, grow, 1, thumbAlways);
    };
    struct Case {
        const char* what;
        app::ElasticTrackShape a, b;
        double ratio;
        bool same;
    };
    // 600 px of track: 1/600 of the value is one logical pixel.
    const double pixel = 1.0 / 600;
    const Case cases[] = {
        {"the fill a fifth of a pixel further", at(100.1 * pixel), at(100.3 * pixel), 1, true},
        {"the fill over a pixel's middle", at(100.4 * pixel), at(100.6 * pixel), 1, false},
        {"the same fifth at twice the pixels", at(100.1 * pixel), at(100.4 * pixel), 2, false},
        {"a thumb that shows", at(0.5), at(0.5, 1), 1, false},
        {"a shown thumb moved within its pixel", at(100.1 * pixel, 0, true), at(100.3 * pixel, 0, true), 1, true},
    };
    for (const Case& c : cases) EXPECT_EQ(app::sameElasticPixels(c.a, c.b, c.ratio), c.same) << c.what;
}

TEST(ElasticTrackRules, aFillGrowingSlowlyRepaintsOncePerPixelAndAHiddenThumbsColourNever) {
    app::ElasticTrack track;
    track.setSize(QSizeF(200, 16));
    const int before = track.repaints();
    // A track followed in 10,000 steps: the fill moves over 200 pixels.
    for (int step = 1; step <= 10'000; ++step) track.setProperty("value", step / 10'000.0);
    EXPECT_GE(track.repaints() - before, 199);
    EXPECT_LE(track.repaints() - before, 201);

    // The thumb's colour follows the place, but shows only with the thumb.
    const int still = track.repaints();
    track.setProperty("thumbColor", QColor(Qt::red));
    EXPECT_EQ(track.repaints(), still);
    track.setProperty("thumbAlways", true);
    EXPECT_EQ(track.repaints(), still + 1);
    track.setProperty("thumbColor", QColor(Qt::green));
    EXPECT_EQ(track.repaints(), still + 2);
    // So does a size that moves the track's end.
    track.setSize(QSizeF(260, 16));
    EXPECT_EQ(track.repaints(), still + 3);
}
