// The band inspector in the real panel over the real controller: what it shows of each kind of
// band, what each knob, key, choice and the threshold meter write, and the rules under them (the
// value texts, the stored roundings, the threshold's scale, the key caps' lights).

#include "app/eq/ui/panel/eq_band_meter.h"
#include "app/eq/ui/eq_tokens.h"
#include "app/eq/ui/band_tray/eq_band_tray_menus.h"
#include "app/eq/ui/band_tray/eq_band_tray_state.h"
#include "app/eq/ui/band_tray/eq_band_tray_values.h"
#include "app/eq/ui/kit/eq_key_lights.h"
#include "app/eq/ui/kit/eq_threshold_meter_painter.h"
#include "app/playback/player_service.h"

#include "tests/app/eq/ui/panel/eq_panel_world.h"
#include "tests/support/task_runner.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using kstest::EqPanelWorld;
using kstest::QmlScene;

// Two separate roundings are pinned here: the text functions decide what a knob shows, the
// eqStored functions decide which number goes into the band.
TEST(EqBandTrayValues, TextsAndStoredValues) {
    struct Text {
        double freq;
        const char* text;
        const char* unit;
        const char* edit;
    };
    // The unit follows the unrounded frequency: 999.6 is still under 1000, so it reads "1000" in
    // Hz, while exactly 1000 reads "1.00" in kHz. From 1 kHz up the text keeps three digits: 9996
    // Hz is 9.996 kHz, which two decimals would turn into 10.00, so it reads "10.0".
    for (const Text& c : {Text{999.4, "999", "Hz", "999"}, Text{999.6, "1000", "Hz", "1000"},
                          Text{1000, "1.00", "kHz", "1.00k"}, Text{1200, "1.20", "kHz", "1.20k"},
                          Text{9996, "10.0", "kHz", "10.0k"}, Text{12345, "12.3", "kHz", "12.3k"}, Text{20, "20", "Hz", "20"}}) {
        EXPECT_EQ(app::eqFreqText(c.freq), QString::fromUtf8(c.text)) << c.freq;
        EXPECT_EQ(app::eqFreqUnit(c.freq), QString::fromUtf8(c.unit)) << c.freq;
        // The edit text has no unit beside it, so from 1 kHz up it carries its own "k"; below that
        // it equals the shown text.
        EXPECT_EQ(app::eqFreqEditText(c.freq), QString::fromUtf8(c.edit)) << c.freq;
    }
    // Attack: tenths below 10 ms, whole from there; shown the same way.
    EXPECT_DOUBLE_EQ(app::eqStoredAttack(9.96), 10);
    // 9.96 in tenths is already 10.0, which belongs to the whole-number range, so the text is "10"
    // and not "10.0".
    EXPECT_EQ(app::eqTimeText(app::eqStoredAttack(9.96)), QStringLiteral("10"));
    EXPECT_DOUBLE_EQ(app::eqStoredAttack(9.94), 9.9);
    EXPECT_EQ(app::eqTimeText(app::eqStoredAttack(9.94)), QStringLiteral("9.9"));
    // Values outside a field's range are moved to its nearest limit, not refused: attack starts at
    // 0.5, release ends at 2000, gain ends at 24.
    EXPECT_DOUBLE_EQ(app::eqStoredAttack(0.2), 0.5);
    EXPECT_DOUBLE_EQ(app::eqStoredAttack(123.5), 124) << "halves away from zero";
    EXPECT_DOUBLE_EQ(app::eqStoredRelease(2500), 2000);
    // A tie once more: -3.25 lies midway between -3.2 and -3.3, and the half goes away from zero
    // on the negative side too.
    EXPECT_DOUBLE_EQ(app::eqStoredGain(-3.25), -3.3);
    EXPECT_DOUBLE_EQ(app::eqStoredGain(30), 24);
    EXPECT_DOUBLE_EQ(app::eqStoredQ(1.006), 1.01);
    // Q is shown with two decimals below 10 and one above, so 9.994 stays "9.99" while 12.34 loses
    // its last digit.
    EXPECT_EQ(app::eqQText(9.994), QStringLiteral("9.99"));
    EXPECT_EQ(app::eqQText(12.34), QStringLiteral("12.3"));
    // The slope flips at 24·√2, a tie keeping the flatter one.
    EXPECT_EQ(app::eqNearestSlope(24 * std::sqrt(2.0) - 0.05), 24);
    // 24·√2 is about 33.94, so the two checks try about 33.89 and 33.99.
    EXPECT_EQ(app::eqNearestSlope(24 * std::sqrt(2.0) + 0.05), 48);
    EXPECT_EQ(app::eqNearestSlope(12), 12);
    EXPECT_EQ(app::eqNearestSlope(96), 96);
    // The same rule one step lower: 12·√2 is about 16.97, so 17.1 already goes to 24. The plain
    // midpoint, 18, would still give 12 there.
    EXPECT_EQ(app::eqNearestSlope(16.9), 12);
    EXPECT_EQ(app::eqNearestSlope(17.1), 24);
}

TEST(EqThresholdMeterRules, ScaleAndSegments) {
    using Painter = app::EqThresholdMeterPainter;
    // The meter maps its height linearly onto 0 dB at the top and -60 dB at the bottom: 19 of 76
    // is a quarter of the way down, hence -15.
    EXPECT_DOUBLE_EQ(Painter::dbAt(19, 76), -15);
    EXPECT_DOUBLE_EQ(Painter::dbAt(1, 76), -1) << "−0.789 to the nearest 0.5";
    // Positions above or below the meter stop at the ends of the scale, which a drag that leaves
    // the meter relies on.
    EXPECT_DOUBLE_EQ(Painter::dbAt(300, 76), -60);
    EXPECT_DOUBLE_EQ(Painter::dbAt(-20, 76), 0);
    // Zero and negative zero compare equal, so the value check alone would not notice the sign;
    // signbit does.
    EXPECT_FALSE(std::signbit(Painter::dbAt(0, 76))) << "no −0";

    // Threshold −20 dB, level −10 dB: segments 13 (−21 … −18) to 15 full yellow, 16 (−12 … −9)
    // two thirds yellow, below 13 full grey brightening upwards, above 16 dark.
    const QColor yellow = Painter::segment(14, 76, -10.0, -20).colour;
    // Twenty segments share the 60 dB, 3 dB each and counted from the bottom: segment j runs from
    // -60 + 3j to -57 + 3j. The threshold of -20 falls inside segment 13, and that whole segment
    // already takes the colour above the threshold.
    for (int j = 13; j <= 15; ++j) {
        const auto s = Painter::segment(j, 76, -10.0, -20);
        EXPECT_DOUBLE_EQ(s.lit, 1) << j;
        EXPECT_EQ(s.colour, yellow) << j;
    }
    // The level of -10 lies 2 dB into the 3 dB of this segment, which begins at -12.
    const auto partly = Painter::segment(16, 76, -10.0, -20);
    EXPECT_NEAR(partly.lit, 2.0 / 3, 1e-9);
    EXPECT_EQ(partly.colour, yellow);
    EXPECT_DOUBLE_EQ(Painter::segment(17, 76, -10.0, -20).lit, 0);
    // Segments 2 (-54 to -51) and 12 (-24 to -21) both end below the threshold and below the
    // level, so they are fully lit and differ in their grey alone.
    const auto low = Painter::segment(2, 76, -10.0, -20);
    const auto nearer = Painter::segment(12, 76, -10.0, -20);
    EXPECT_DOUBLE_EQ(low.lit, 1);
    EXPECT_NE(low.colour, yellow);
    EXPECT_GT(nearer.colour.lightnessF(), low.colour.lightnessF()) << "greys brighten towards the threshold";
    // A threshold of −60: every lit segment is yellow.
    for (int j : {0, 5, 16}) EXPECT_EQ(Painter::segment(j, 76, -10.0, -60).colour, yellow) << j;
    // No level: nothing lit. Segments are 1 apart.
    EXPECT_DOUBLE_EQ(Painter::segment(5, 76, std::nullopt, -20).lit, 0);
    // Segment 4 sits above segment 3 and y grows downwards, so the gap is the top of the lower box
    // minus the bottom of the upper one. The boxes exist without a level as well.
    const auto a = Painter::segment(3, 76, std::nullopt, -20).box;
    const auto b = Painter::segment(4, 76, std::nullopt, -20).box;
    EXPECT_NEAR(a.top() - b.bottom(), 1, 1e-9);
}

// A key light holds whether the key is latched, the light it sheds when latched and the tint it
// sheds when not. An invalid colour stands for no light.
TEST(EqKeyLightRules, WhatEachPositionShedsAndHowFacesLook) {
    const app::EqColors& c = app::EqColors::standard();
    const app::EqKeyLight onKey{true, c.green, c.red};
    const app::EqKeyLight offKey{false, c.green, c.red};
    const app::EqKeyLight soloNoLight{true, QColor(), QColor()};
    const app::EqKeyLight plain{false, c.lime, QColor()};
    // Comparing two QColor values includes the alpha, so the expected tint has to be built with
    // the same 40 % to be equal.
    QColor faintRed = c.red;
    faintRed.setAlphaF(0.4f);
    EXPECT_EQ(app::eqLitAt({onKey, plain}, 0), c.green);
    EXPECT_EQ(app::eqLitAt({offKey, plain}, 0), faintRed) << "a tint sheds at 40 %";
    EXPECT_FALSE(app::eqLitAt({soloNoLight}, 0).isValid()) << "a latched key without a light sheds none";
    EXPECT_FALSE(app::eqLitAt({plain}, 0).isValid());
    // A position outside the list, on either side, gives no light, so a caller may ask for the
    // neighbour of the first or last key.
    EXPECT_FALSE(app::eqLitAt({onKey}, 1).isValid());
    EXPECT_FALSE(app::eqLitAt({onKey}, -1).isValid());
    // Yet it lights lime on its own face.
    EXPECT_EQ(app::eqCapFace(soloNoLight, false), app::eqMix(c.lime, Qt::white, 0.35));
    // The cap's own face mixes the tint into the dim grey, unlike the light it sheds, which is the
    // pure tint at reduced alpha.
    EXPECT_EQ(app::eqCapFace(offKey, false), app::eqMix(c.dimGrey, c.red, 0.55));
    EXPECT_EQ(app::eqCapFace(plain, true), c.nearWhite);
    // A group key latched without a light keeps the unlit face colours.
    EXPECT_EQ(app::eqGroupKeyFace(soloNoLight, false), c.dimGrey);
    EXPECT_EQ(app::eqGroupKeyFace(soloNoLight, true), c.nearWhite);
    EXPECT_EQ(app::eqGroupKeyFace(onKey, false), c.green);
}

// The entries are built without a panel: the band decides which light is on, and a tap reports its
// choice through the callback passed in.
TEST(EqBandTrayMenus, OneEntryPerShapeAndSlopeWithTheCurrentOneLit) {
    app::EqBand band = EqPanelWorld::bell(500, 3);
    band.shape = app::EqShape::highShelf;
    band.slope = 48;
    std::optional<app::EqShape> chosenShape;
    const auto shapes = app::eqShapeEntries(band, [&](app::EqShape shape) { chosenShape = shape; });
    QStringList labels;
    for (const auto& entry : shapes) labels << entry.label;
    // The order matters as well as the names: the loop below compares an entry's index with the
    // numeric value of the shape, so the list has to follow the order of the enum.
    EXPECT_EQ(labels, QStringList({"Bell", "Low shelf", "High shelf", "Tilt shelf", "Low cut", "High cut", "Band pass", "Notch"}));
    for (int i = 0; i < shapes.size(); ++i) {
        ASSERT_TRUE(shapes[i].led);
        EXPECT_EQ(shapes[i].led->lit, i == int(app::EqShape::highShelf)) << i;
        EXPECT_EQ(shapes[i].led->size, 9);
        EXPECT_TRUE(shapes[i].keepOpen);
    }
    // The eighth label is "Notch"; its tap must hand over that shape and not the band's current
    // one.
    shapes[7].onTap();
    EXPECT_EQ(chosenShape, app::EqShape::notch);

    std::optional<qint64> chosenSlope;
    const auto slopes = app::eqSlopeEntries(band, [&](qint64 slope) { chosenSlope = slope; });
    ASSERT_EQ(slopes.size(), 4);
    EXPECT_EQ(slopes[0].label, QStringLiteral("12 dB/oct"));
    // The band's slope is 48, which is the third entry.
    EXPECT_TRUE(slopes[2].led->lit);
    EXPECT_FALSE(slopes[1].led->lit);
    slopes[3].onTap();
    EXPECT_EQ(chosenSlope, 96);
}

// Every test calls show() first: it fills the controller, builds the panel and sets the state
// pointer that the tests use to select bands. Writes then go in through the keys, the mouse or the
// inspector object, and bandAt() reads the result back from the controller, not from the display.
class EqBandTray : public ::testing::Test {
protected:
    // The panel with these bands, the band selected and its tray open.
    QmlScene& show(const QList<app::EqBand>& bands, int selected = 0) {
        while (!world.eq.editedBands().isEmpty()) world.eq.removeBand(0);
        for (const app::EqBand& band : bands) world.eq.addBand(band);
        // Moves the world's own clock on, so that the edits of the test do not follow directly
        // upon the adding of the bands.
        world.clock.advance(1000);
        world.eq.setOn(true);
        QmlScene& scene = world.show(kstest::panelQml, QSize(960, 860), true);
        EXPECT_TRUE(scene.waitForFrame());
        state = kstest::panelStateOf(scene);
        state->select(selected);
        // The tray is toggled only when closed; a plain toggle would shut one that is already
        // open.
        if (!state->trayOpen()) state->toggleTray();
        // Both conditions are needed: the inspector has to exist before a test looks items up in
        // it, and the tray has to be all the way out before positions are taken for clicks.
        EXPECT_TRUE(kstest::runUntil([&] { return state->trayOut() >= 1 && scene.item(QStringLiteral("eqBandInspector")); }));
        scene.waitForFrame();
        return scene;
    }
    // The object behind the inspector is a plain QObject child, not a visual item, so it is found
    // by type among children(). The inspector item is dereferenced here, so show() has to have
    // run. Null means that no such child was found.
    app::EqBandTrayState* inspector(QmlScene& scene) {
        for (QObject* child : scene.item(QStringLiteral("eqBandInspector"))->children())
            if (auto* found = qobject_cast<app::EqBandTrayState*>(child)) return found;
        return nullptr;
    }
    QQuickItem* knob(QmlScene& scene, const QString& name) { return scene.item(name); }
    // Gives an empty string for a knob without a value text, so a comparison fails with a readable
    // message.
    QString valueOf(QQuickItem* knob) {
        QQuickItem* text = kstest::itemNamed(knob, QStringLiteral("eqKnobValue"));
        return text ? text->property("text").toString() : QString();
    }
    // The key or cap whose accessible label is `label`.
    QQuickItem* key(QmlScene& scene, const QString& label) {
        // Caps and group keys carry different object names, so both are searched. A label can
        // change with the state, as "Solo" becomes "Stop solo", and the key must then be looked up
        // under its new label.
        for (const char* name : {"eqKeycap", "eqKey"})
            for (QQuickItem* item : scene.items(QString::fromLatin1(name)))
                if (item->property("label").toString() == label) return item;
        return nullptr;
    }
    // Returns a copy, so a test can keep it and compare it with the band after a later edit. The
    // index has to exist.
    app::EqBand bandAt(int index) { return world.eq.editedBands()[index]; }

    // Capabilities of a build whose filters can make a band dynamic, whatever this machine's can.
    EqPanelWorld world{nullptr, app::EqCapabilities()};
    app::EqPanelState* state = nullptr;
};

// Object names end in the band's index from 0, spoken labels count from 1: the second band has the
// knob "kg1" and the label "Band 2 gain".
TEST_F(EqBandTray, ABellShowsItsValuesAndEachKnobWritesItsField) {
    app::EqBand band = EqPanelWorld::bell(1200, 3.5, 1.41);
    QmlScene& scene = show({EqPanelWorld::bell(100, 2), band}, 1);
    ASSERT_NE(scene.item(QStringLiteral("eqBandInspector")), nullptr);
    scene.save(QStringLiteral("eq_band_tray_bell"));
    EXPECT_EQ(valueOf(knob(scene, "kf1")), QStringLiteral("1.20"));
    EXPECT_EQ(knob(scene, "kf1")->property("unit").toString(), QStringLiteral("kHz"));
    EXPECT_EQ(knob(scene, "kf1")->property("editText").toString(), QStringLiteral("1.20k"));
    EXPECT_EQ(valueOf(knob(scene, "kg1")), app::fmtDb(3.5));
    EXPECT_EQ(valueOf(knob(scene, "kq1")), QStringLiteral("1.41"));
    EXPECT_FALSE(knob(scene, "ks1")->isVisible());
    EXPECT_EQ(knob(scene, "kg1")->property("label").toString(), QStringLiteral("Band 2 gain"));
    // Dynamics are off: range, attack, release and the meter are disabled.
    for (const char* name : {"kr1", "ka1", "kl1", "eqThreshold1"}) EXPECT_FALSE(knob(scene, name)->isEnabled()) << name;

    // Frequency keys: Up 1200 → 1300 (snapped semitones), Down twice → 1100.
    QQuickItem* freq = knob(scene, "kf1");
    // Key events go to the item with focus, so the knob takes it before the first key.
    freq->forceActiveFocus();
    scene.keyClick(Qt::Key_Up);
    EXPECT_DOUBLE_EQ(bandAt(1).freq, 1300);
    scene.keyClick(Qt::Key_Down);
    scene.keyClick(Qt::Key_Down);
    // Each step is a semitone, a factor of about 1.0595, and is then rounded: 1300 down is about
    // 1227, giving 1200, and 1200 down is about 1133, giving 1100.
    EXPECT_DOUBLE_EQ(bandAt(1).freq, 1100);
    EXPECT_EQ(bandAt(1).gain, 3.5) << "the rest of the band stays";

    // From here the fields are written through the inspector object, which must apply the stored
    // roundings itself, whatever control the value comes from.
    auto* ins = inspector(scene);
    ASSERT_NE(ins, nullptr);
    world.clock.advance(1000);
    ins->setGain(-3.25);
    EXPECT_DOUBLE_EQ(bandAt(1).gain, -3.3);
    ins->setQ(2.345);
    EXPECT_DOUBLE_EQ(bandAt(1).q, 2.35);
    ins->setAttack(9.96);
    EXPECT_DOUBLE_EQ(bandAt(1).attack, 10);
    ins->setRelease(123.4);
    EXPECT_DOUBLE_EQ(bandAt(1).release, 123);
    ins->setRange(-30);
    EXPECT_DOUBLE_EQ(bandAt(1).range, -24);

    // Home on a knob at its minimum writes nothing and adds no undo step.
    world.clock.advance(1000);
    // This is the 2.35 set above. It is what the single undo at the end has to bring back.
    const double beforeMinimum = bandAt(1).q;
    ins->setQ(0.1);
    // Time passes before the Home key, so that a write by that key could not pass as part of the
    // edit just made.
    world.clock.advance(1000);
    const app::EqBand atMinimum = bandAt(1);
    // The knob has to receive the new minimum before the key arrives.
    scene.waitForFrame();
    knob(scene, "kq1")->forceActiveFocus();
    scene.keyClick(Qt::Key_Home);
    // Compares the whole band, so a write to any other field would show as well.
    EXPECT_EQ(bandAt(1), atMinimum);
    world.eq.undo();
    EXPECT_DOUBLE_EQ(bandAt(1).q, beforeMinimum) << "one undo undoes the last real change, not a Home that did nothing";
}

// Each case shows which controls a band loses and which reason it gives. The dynamic flag is left
// on, so what is checked is whether it can act, not whether it is stored.
TEST_F(EqBandTray, ShapesWithoutGainOrDynamicsDisableWhatTheyLack) {
    struct Case {
        const char* what;
        app::EqShape shape;
        app::EqPlace place;
        bool gain;
        const char* reason;
        const char* caption;
    };
    const std::vector<Case> cases = {
        {"a low cut", app::EqShape::lowCut, app::EqPlace::both, false, "This shape has no gain, so it can’t be dynamic.", "Gain"},
        {"a notch", app::EqShape::notch, app::EqPlace::both, false, "This shape has no gain, so it can’t be dynamic.", "Gain"},
        {"a tilt", app::EqShape::tilt, app::EqPlace::both, true, "A tilt can’t be dynamic. Use a shelf or a bell.", "Tilt"},
        {"a bell on the left only", app::EqShape::bell, app::EqPlace::left, true, "Only a band on both channels can be dynamic.", "Gain"},
    };
    for (const Case& c : cases) {
        app::EqBand band = EqPanelWorld::bell(800, 4);
        band.shape = c.shape;
        band.place = c.place;
        band.dyn = true; // left from an earlier shape
        if (!app::eqHasGain(c.shape)) band.gain = 0;
        // Each round replaces the bands and opens the panel anew, so the inspector and the knobs
        // are fetched again and not carried over from the round before.
        QmlScene& scene = show({band});
        auto* ins = inspector(scene);
        ASSERT_NE(ins, nullptr) << c.what;
        QQuickItem* gain = knob(scene, "kg0");
        EXPECT_EQ(gain->isEnabled(), c.gain) << c.what;
        EXPECT_EQ(gain->property("caption").toString(), QString::fromUtf8(c.caption)) << c.what;
        // Without gain the knob shows a dash with no unit, and its value is held at 0.
        if (!c.gain) {
            EXPECT_EQ(valueOf(gain), QStringLiteral("—")) << c.what;
            EXPECT_EQ(gain->property("unit").toString(), QString()) << c.what;
            EXPECT_EQ(gain->property("value").toDouble(), 0) << c.what;
        }
        if (c.shape == app::EqShape::tilt) EXPECT_EQ(gain->property("label").toString(), QStringLiteral("Band 1 tilt"));
        QQuickItem* mode = scene.item(QStringLiteral("eqModeChoice"));
        EXPECT_FALSE(mode->isEnabled()) << c.what;
        EXPECT_EQ(mode->property("tip").toString(), QString::fromUtf8(c.reason)) << c.what;
        EXPECT_EQ(mode->property("value").toBool(), false) << c.what << ": Static although dyn is set";
        for (const char* name : {"kr0", "ka0", "kl0", "eqThreshold0"}) EXPECT_FALSE(knob(scene, name)->isEnabled()) << c.what << name;
        // A cut has a slope where the other shapes have a Q, so exactly one of the two knobs is
        // visible. The slope key stays in place for all shapes and is merely dimmed.
        const bool cut = app::eqIsCut(c.shape);
        EXPECT_EQ(knob(scene, "ks0")->isVisible(), cut) << c.what;
        EXPECT_EQ(knob(scene, "kq0")->isVisible(), !cut) << c.what;
        EXPECT_DOUBLE_EQ(scene.item(QStringLiteral("eqInspectorSlopeKey"))->opacity(), cut ? 1 : 0.4) << c.what;
        if (c.shape == app::EqShape::lowCut) {
            scene.save(QStringLiteral("eq_band_tray_cut"));
            // The slope knob: 24 until its value passes 24·√2.
            world.clock.advance(1000);
            // 33.8 lies just under the flip at about 33.94 and 34.0 just over it.
            ins->setSlopeKnob(33.8);
            EXPECT_EQ(bandAt(0).slope, 24);
            ins->setSlopeKnob(34.0);
            EXPECT_EQ(bandAt(0).slope, 48);
        }
        if (c.place == app::EqPlace::left) {
            // Both channels again: dynamic with the stored settings.
            ins->setPlace(int(app::EqPlace::both));
            // Changing the place alone is enough, because the dynamic flag stayed in the band
            // while it could not act.
            EXPECT_TRUE(ins->dynActive());
            scene.waitForFrame();
            EXPECT_TRUE(scene.item(QStringLiteral("eqModeChoice"))->isEnabled());
            EXPECT_TRUE(knob(scene, "kr0")->isEnabled());
        }
    }
}

TEST_F(EqBandTray, KeysTurnSoloAndDelete) {
    QmlScene& scene = show({EqPanelWorld::bell(100, 2), EqPanelWorld::bell(1000, -2), EqPanelWorld::bell(5000, 1)}, 1);
    QQuickItem* on = key(scene, QStringLiteral("Band 2 on"));
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->property("tip").toString(), QStringLiteral("Turn this band off"));
    // The label of this key stays the same in both states and only its tip changes, so the item
    // found once serves for both clicks.
    scene.click(scene.centreOf(on));
    EXPECT_FALSE(bandAt(1).on);
    scene.waitForFrame();
    EXPECT_EQ(on->property("tip").toString(), QStringLiteral("Turn this band on"));
    EXPECT_EQ(on->property("light").value<QColor>(), app::EqColors::standard().red) << "the off key's tint";
    scene.save(QStringLiteral("eq_band_tray_band_off"));
    scene.click(scene.centreOf(on));
    EXPECT_TRUE(bandAt(1).on);

    // Solo this band; on another band solo moves; pressing it on the soloed band clears it.
    QQuickItem* solo = key(scene, QStringLiteral("Solo"));
    ASSERT_NE(solo, nullptr);
    scene.click(scene.centreOf(solo));
    EXPECT_EQ(world.eq.solo(), 1);
    scene.waitForFrame();
    EXPECT_NE(key(scene, QStringLiteral("Stop solo")), nullptr);
    // Selecting another band leaves the solo where it was. The key speaks for the selected band,
    // so it reads "Solo" again, and pressing it moves the solo from band index 1 to 2.
    state->select(2);
    scene.waitForFrame();
    ASSERT_NE(key(scene, QStringLiteral("Solo")), nullptr);
    scene.click(scene.centreOf(key(scene, QStringLiteral("Solo"))));
    EXPECT_EQ(world.eq.solo(), 2);
    scene.click(scene.centreOf(key(scene, QStringLiteral("Stop solo"))));
    EXPECT_FALSE(world.eq.solo());

    // The slope key of a bell does nothing and takes no focus.
    QQuickItem* slope = key(scene, QStringLiteral("Band 3 slope, 24 dB per octave"));
    ASSERT_NE(slope, nullptr);
    EXPECT_FALSE(slope->property("hasPress").toBool());
    EXPECT_FALSE(slope->activeFocusOnTab());

    // Delete the first band: the new first band is selected.
    state->select(0);
    scene.waitForFrame();
    scene.click(scene.centreOf(key(scene, QStringLiteral("Delete Band 1"))));
    EXPECT_EQ(world.eq.editedBands().size(), 2);
    // The index stays 0 but now means the band that was second, as the frequency of 1000 confirms.
    EXPECT_EQ(state->selected(), 0);
    EXPECT_DOUBLE_EQ(bandAt(0).freq, 1000);
    // Deleting the only band leaves no selection and no inspector.
    world.eq.removeBand(1);
    // The controller has removed the 5000 Hz band, so the 1000 Hz one is alone and the key for it
    // is labelled as band 1.
    scene.waitForFrame();
    scene.click(scene.centreOf(key(scene, QStringLiteral("Delete Band 1"))));
    EXPECT_EQ(state->selected(), -1);
    // Either outcome counts: the inspector is gone, or the tray that holds it is no longer shown.
    EXPECT_TRUE(kstest::runUntil([&] { return scene.item(QStringLiteral("eqBandInspector")) == nullptr || !state->trayShown(); }));
}

TEST_F(EqBandTray, TheShapeAndSlopeMenusOpenBelowTheirKeys) {
    app::EqBand cut = EqPanelWorld::bell(200, 0);
    cut.shape = app::EqShape::lowCut;
    QmlScene& scene = show({cut});
    QQuickItem* shapeKey = key(scene, QStringLiteral("Band 1 shape, Low cut"));
    ASSERT_NE(shapeKey, nullptr);
    scene.click(scene.centreOf(shapeKey));
    // Holds the menu line "High shelf", the shape chosen below.
    QQuickItem* bell = nullptr;
    // The menu lines appear some time after the click, so they are searched for again until the
    // wanted one is there.
    ASSERT_TRUE(kstest::runUntil([&] {
        for (QQuickItem* item : scene.items(QStringLiteral("menuLineLabel")))
            if (item->property("text").toString() == QStringLiteral("High shelf")) bell = item;
        return bell != nullptr;
    }));
    scene.waitForFrame();
    // Compares the top of the menu line with the bottom edge of the key in scene coordinates,
    // where y grows downwards, with 1 of tolerance.
    EXPECT_GE(scene.pointOf(bell, {0, 0}).y(), scene.pointOf(shapeKey, {0, shapeKey->height()}).y() - 1) << "below the key";
    scene.save(QStringLiteral("eq_band_tray_shape_menu"));
    scene.click(scene.centreOf(bell));
    EXPECT_EQ(bandAt(0).shape, app::EqShape::highShelf);
    EXPECT_DOUBLE_EQ(bandAt(0).freq, 200) << "only the shape changes";
}

TEST_F(EqBandTray, TheThresholdMeterFollowsPressesAndKeys) {
    app::EqBand band = EqPanelWorld::bell(1000, 3);
    band.dyn = true;
    band.threshold = -30;
    QmlScene& scene = show({band});
    auto* ins = inspector(scene);
    ASSERT_NE(ins, nullptr);
    ASSERT_TRUE(ins->dynActive());
    QQuickItem* meter = scene.item(QStringLiteral("eqThreshold0"));
    ASSERT_TRUE(meter->isEnabled());
    QQuickItem* area = kstest::itemNamed(meter, QStringLiteral("eqThresholdArea"));
    ASSERT_NE(area, nullptr);
    // The heights used below count on this: with 76 the scale gives -15 at 19 and -1 at 1, the
    // same numbers as in the painter's rules.
    EXPECT_DOUBLE_EQ(area->height(), 76);

    scene.mousePress(scene.pointOf(area, {20, 19}));
    EXPECT_DOUBLE_EQ(bandAt(0).threshold, -15);
    scene.mouseMove(scene.pointOf(area, {20, 1}));
    EXPECT_DOUBLE_EQ(bandAt(0).threshold, -1);
    // The drag goes on outside the area, and the value stops at the end of the scale.
    scene.mouseMove(scene.pointOf(area, {20, 200}));
    EXPECT_DOUBLE_EQ(bandAt(0).threshold, -60) << "past the bottom edge";
    scene.mouseRelease(scene.pointOf(area, {20, 200}));
    EXPECT_FALSE(meter->hasActiveFocus()) << "a press does not focus the meter";

    world.clock.advance(1000);
    // Starts closer to 0 than one key step, so the step has to end at the limit and not pass it.
    ins->setThreshold(-0.3);
    meter->forceActiveFocus();
    scene.keyClick(Qt::Key_Up);
    EXPECT_DOUBLE_EQ(bandAt(0).threshold, 0);
    // The count of chains the sink has received shows whether a key led to a write, which the
    // unchanged threshold could not tell.
    const int chains = int(world.sink.chains.size());
    scene.keyClick(Qt::Key_Up);
    EXPECT_DOUBLE_EQ(bandAt(0).threshold, 0);
    EXPECT_EQ(int(world.sink.chains.size()), chains) << "at 0 dB Up writes nothing";
    // The same at the lower end, with the larger step of Page Down.
    ins->setThreshold(-59.8);
    scene.keyClick(Qt::Key_PageDown);
    EXPECT_DOUBLE_EQ(bandAt(0).threshold, -60);
    scene.keyClick(Qt::Key_Left);
    EXPECT_DOUBLE_EQ(bandAt(0).threshold, -60) << "Left is not the meter's";

    // Double-click resets to −30.
    const QPointF at = scene.pointOf(area, {20, 40});
    // A single press here sets its own value: 40 of 76 is about -31.6, rounded to -31.5. The -30
    // at the end can therefore come only from the double-click.
    scene.mousePress(at);
    scene.mouseRelease(at);
    QTest::mouseDClick(&scene.window(), Qt::LeftButton, {}, at.toPoint());
    EXPECT_DOUBLE_EQ(bandAt(0).threshold, -30);
}

TEST_F(EqBandTray, TheMeterShowsTheBandMetersLevelsOnlyWhileTheBandActsAndIsHeard) {
    app::PlayerService player;
    world.tree.give(QStringLiteral("PlayerService"), &player);
    // The maker is static and takes effect when the panel is built, so it is set before show(). It
    // supplies a meter with fixed readings for band index 0 alone, in which -12 is the left level
    // and -18 the right.
    app::EqPanelState::meterMaker = [](app::PlayerService&, app::EqController&) -> std::unique_ptr<app::EqPanelAnalyzer> {
        return std::make_unique<app::EqBandMeter>(QMap<int, app::EqBandMeter::Reading>{{0, {1.5, -12, -18}}});
    };
    app::EqBand band = EqPanelWorld::bell(1000, 3);
    band.dyn = true;
    QmlScene& scene = show({band, EqPanelWorld::bell(4000, 2)});
    // Being static, the maker would otherwise carry over into the panels of later tests.
    app::EqPanelState::meterMaker = nullptr;
    auto* ins = inspector(scene);
    ASSERT_NE(ins, nullptr);
    QQuickItem* area = kstest::itemNamed(scene.item(QStringLiteral("eqThreshold0")), QStringLiteral("eqThresholdArea"));
    ASSERT_NE(area, nullptr);
    EXPECT_DOUBLE_EQ(area->property("leftLevel").toDouble(), -12);
    EXPECT_DOUBLE_EQ(area->property("rightLevel").toDouble(), -18);
    scene.save(QStringLiteral("eq_band_tray_live_dynamic"));

    // Static: no levels, though the meter still has them.
    ins->setMode(false);
    scene.waitForFrame();
    // No level is an invalid value and not 0, since 0 dB would be a real level at the top of the
    // scale.
    EXPECT_FALSE(area->property("leftLevel").isValid());
    ins->setMode(true);
    scene.waitForFrame();
    EXPECT_TRUE(area->property("leftLevel").isValid());
    // Not heard while the equalizer is off.
    world.eq.setOn(false);
    scene.waitForFrame();
    EXPECT_FALSE(area->property("leftLevel").isValid());
}

} // namespace
