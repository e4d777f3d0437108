#include "app/eq/eq_curves.h"

#include "app/eq/eq_curve_model.h"

#include <gtest/gtest.h>

#include <cmath>

using app::EqBand;
using app::EqPlace;
using app::EqSection;
using app::EqSectionKind;
using app::EqShape;

namespace {

EqBand band(EqShape shape, double freq, double gain, double q = 1, EqPlace place = EqPlace::both) {
    EqBand b;
    b.shape = shape;
    b.freq = freq;
    b.gain = gain;
    b.q = q;
    b.place = place;
    return b;
}

void expectSection(const EqSection& got, const EqSection& want) {
    EXPECT_NEAR(got.b0, want.b0, 1e-12);
    EXPECT_NEAR(got.b1, want.b1, 1e-12);
    EXPECT_NEAR(got.b2, want.b2, 1e-12);
    EXPECT_NEAR(got.a0, want.a0, 1e-12);
    EXPECT_NEAR(got.a1, want.a1, 1e-12);
    EXPECT_NEAR(got.a2, want.a2, 1e-12);
}

} // namespace

TEST(EqCurves, TheGridSpansTwentyHertzToTwentyKilohertzEvenlyOnALogAxis) {
    const std::vector<double>& grid = app::curveGrid();
    ASSERT_EQ(grid.size(), 160u);
    EXPECT_DOUBLE_EQ(grid.front(), 20);
    EXPECT_NEAR(grid.back(), 20000, 1e-9);
    for (size_t i = 1; i < grid.size(); ++i) EXPECT_NEAR(grid[i] / grid[i - 1], std::pow(1000.0, 1 / 159.0), 1e-12);
    EXPECT_EQ(&grid, &app::curveGrid());
}

TEST(EqCurves, CoefficientsAndResponsesFollowTheCookbook) {
    // Worked out separately from the cookbook's formulas at 48 kHz.
    expectSection(app::eqCoefficients(EqSectionKind::peak, 1000, 6, 1, 48000),
                  {1.0921865735337346, -1.9828897227476208, 0.9078134264662654, 1.0462027337669495,
                   -1.9828897227476208, 0.9537972662330504});
    expectSection(app::eqCoefficients(EqSectionKind::low, 200, -4, 0.71, 48000),
                  {1.6147016978777136, -3.1763361193557422, 1.5624992747717972, 1.6215864265283906,
                   -3.176083195953741, 1.5558674695231214});

    const std::vector<double> response = app::bandResponse(band(EqShape::bell, 1000, 6), app::curveGrid());
    EXPECT_NEAR(response[0], 0.0025888441971896638, 1e-9);
    EXPECT_NEAR(response[40], 0.08444913423111015, 1e-9);
    EXPECT_NEAR(response[80], 3.2946986661740474, 1e-9);
    EXPECT_NEAR(response[100], 3.3142626436258293, 1e-9);
    EXPECT_NEAR(response[159], 0.0020018018358180247, 1e-9);
    // A bell reaches its gain at its centre; the memo gives the same curve.
    EXPECT_NEAR(app::bandResponse(band(EqShape::bell, 1000, 6), {1000})[0], 6, 1e-9);
    EXPECT_EQ(*app::bandResponseOnGrid(band(EqShape::bell, 1000, 6)), response);
    EXPECT_EQ(app::bandsResponse({band(EqShape::bell, 1000, 6)}, app::curveGrid()), response);
}

TEST(EqCurves, EdgesOfTheResponse) {
    // Designed no higher than 0.49 × the sample rate.
    expectSection(app::eqCoefficients(EqSectionKind::peak, 30000, 6, 1, 48000),
                  app::eqCoefficients(EqSectionKind::peak, 23520, 6, 1, 48000));
    // A notch at its centre is held at -120 dB.
    const auto notch = app::sections(band(EqShape::notch, 1000, 0, 4), 48000);
    ASSERT_EQ(notch.size(), 1u);
    EXPECT_EQ(app::magnitudeDb(notch[0], 1000), -120);
    // A bell too small to hear is nothing; a notch without a gain still cuts.
    for (double value : app::bandResponse(band(EqShape::bell, 1000, 0.0005), app::curveGrid())) EXPECT_EQ(value, 0);
    EXPECT_LT(app::bandResponse(band(EqShape::notch, 1000, 0, 4), {1000})[0], -100);
    EXPECT_LT(app::bandResponse(band(EqShape::bandPass, 1000, 0, 1), {100})[0], -10);
    // A band that is off gives nothing.
    EqBand off = band(EqShape::bell, 1000, 6);
    off.on = false;
    for (double value : app::bandResponse(off, app::curveGrid())) EXPECT_EQ(value, 0);
    // Cuts have one section per Butterworth pair of their slope, a tilt two.
    EqBand cut = band(EqShape::lowCut, 100, 0);
    cut.slope = 48;
    EXPECT_EQ(app::sections(cut, 48000).size(), 4u);
    EXPECT_NEAR(app::bandResponse(cut, {100})[0], -3.01, 0.01);
    EXPECT_EQ(app::sections(band(EqShape::tilt, 1000, 4), 48000).size(), 2u);
}

TEST(EqCurves, AutomaticPreampCountsOnlyBoosts) {
    EXPECT_NEAR(app::autoPreampDb({band(EqShape::bell, 1000, 6)}), -6, 0.01);
    EXPECT_NEAR(app::autoPreampDb({band(EqShape::bell, 1000, 6, 1, EqPlace::left)}), -6, 0.01);
    EXPECT_EQ(app::autoPreampDb({band(EqShape::bell, 1000, -6)}), 0);
    EXPECT_EQ(app::autoPreampDb({}), 0);
    // A cut on one channel does not lower the peak of a boost on the other.
    EXPECT_NEAR(app::autoPreampDb({band(EqShape::bell, 1000, 6, 1, EqPlace::right), band(EqShape::bell, 1000, -6, 1, EqPlace::left)}),
                -6, 0.01);
    // The correction adds to the bands on both channels.
    EXPECT_NEAR(app::autoPreampDb({band(EqShape::bell, 1000, 3)}, {band(EqShape::bell, 1000, 3)}), -6, 0.01);
    // A narrow boost between grid points is still found at its centre.
    EXPECT_NEAR(app::autoPreampDb({band(EqShape::bell, 1010, 6, 18)}), -6, 0.001);
}

TEST(EqCurves, LoudnessChange) {
    EXPECT_NEAR(app::loudnessChangeDb({}), 0, 1e-12);
    // A shelf that lifts everything above 20 Hz by 6 dB lifts loudness by about as much; the same
    // on one channel by about half.
    const EqBand lift = band(EqShape::highShelf, 20, 6, 0.71);
    EXPECT_NEAR(app::loudnessChangeDb({lift}), 6, 0.3);
    EqBand leftLift = lift;
    leftLift.place = EqPlace::left;
    EXPECT_NEAR(app::loudnessChangeDb({leftLift}), 3, 0.2);
    EXPECT_NEAR(app::loudnessChangeDb({}, {lift}), app::loudnessChangeDb({lift}), 1e-12);
    EXPECT_LT(app::loudnessChangeDb({band(EqShape::bell, 2000, -6)}), -0.5);
}

TEST(EqCurves, GraphicSets) {
    for (int count : {10, 15, 31}) {
        const QList<EqBand> flat = app::graphicFromCurve({}, count);
        EXPECT_EQ(flat.size(), count);
        for (const EqBand& b : flat) EXPECT_EQ(b.gain, 0);
        for (int other : {10, 15, 31}) EXPECT_EQ(app::isGraphicSet(flat, other), other == count) << count << " " << other;
    }
    const QList<EqBand> ten = app::graphicBands(10, {1, 2});
    EXPECT_EQ(ten[0].freq, 31.5);
    EXPECT_EQ(ten[0].q, 1.41);
    EXPECT_EQ(ten[1].gain, 2);
    EXPECT_EQ(ten[2].gain, 0);
    // Following a curve: the graphic bands take the curve's value at their centres, rounded to
    // 0.1 dB and held within ±12 dB; one-channel bands are left out.
    const QList<EqBand> followed = app::graphicFromCurve(
        {band(EqShape::bell, 1000, 4.26, 2), band(EqShape::bell, 63, 20, 2), band(EqShape::bell, 8000, 6, 2, EqPlace::left)}, 10);
    EXPECT_EQ(followed[5].gain, 4.3);
    EXPECT_EQ(followed[1].gain, 12);
    EXPECT_NEAR(followed[8].gain, 0, 0.05);
    EXPECT_TRUE(app::isGraphicSet(followed, 10));
    QList<EqBand> moved = followed;
    moved[3].freq += 0.5;
    EXPECT_FALSE(app::isGraphicSet(moved, 10));
    EXPECT_THROW(app::graphicBands(12), std::invalid_argument);
}

TEST(EqCurveModelTest, CurvesOfALayerAndWhatIsHeard) {
    const QList<EqBand> bands{band(EqShape::bell, 1000, 6), band(EqShape::bell, 100, 4, 1, EqPlace::left)};
    const app::EqCorrection correction{"C", "c.txt", {band(EqShape::bell, 1000, -2)}, true, {}};
    const auto model = app::EqCurveModel::of(bands, correction);
    ASSERT_EQ(model->bandCurves().size(), 2u);
    EXPECT_EQ(*model->bandCurves()[1], *app::bandResponseOnGrid(bands[1]));
    // The layer sums only the bands on both channels; what is heard adds the correction.
    EXPECT_EQ(model->layer(), *app::bandResponseOnGrid(bands[0]));
    ASSERT_TRUE(model->other());
    EXPECT_EQ(*model->other(), app::bandsResponse(correction.bands, app::curveGrid()));
    EXPECT_NEAR(model->total()[100], model->layer()[100] + (*model->other())[100], 1e-12);
    // The same lists give the same model; equal but separate lists a new one.
    EXPECT_EQ(app::EqCurveModel::of(bands, correction), model);
    QList<EqBand> copy(bands.begin(), bands.end());
    EXPECT_NE(app::EqCurveModel::of(copy, correction), model);

    // A correction that is off is drawn but not heard.
    app::EqCorrection off = correction;
    off.on = false;
    EXPECT_EQ(app::EqCurveModel::of(bands, off)->total(), model->layer());
    EXPECT_FALSE(app::EqCurveModel::of(bands)->other());

    // While the correction is edited, the other curve is the preset's and it is heard under it.
    const QList<EqBand> preset{band(EqShape::bell, 4000, 3)};
    const auto editing = app::EqCurveModel::of(correction.bands, correction, preset);
    EXPECT_EQ(*editing->other(), *app::bandResponseOnGrid(preset[0]));
    EXPECT_NEAR(editing->total()[120], (*editing->other())[120] + editing->layer()[120], 1e-12);
    EXPECT_EQ(app::EqCurveModel::of(correction.bands, off, preset)->total(), *editing->other());

    // Listening to a bell alone is a band-pass at its frequency.
    EXPECT_NEAR((*app::EqCurveModel::soloResponse(band(EqShape::bell, 1000, 6, 2)))[0], -40, 1);

    const app::EqCurveScene scene{model, 12, true, false, 1, std::nullopt, false, true};
    app::EqCurveScene same = scene;
    EXPECT_EQ(scene, same);
    EXPECT_EQ(qHash(scene), qHash(same));
    same.model = app::EqCurveModel::of(copy, correction);
    EXPECT_FALSE(scene == same);
}
