// The backdrops without a window: the shaders' baked uniform blocks against the tables the
// backdrops fill, the values they pass, and the galaxy's live and resting modes on a fake clock.
#include "app/ui/fx/art/backdrop_uniforms.h"
#include "app/ui/fx/art/galaxy_backdrop_state.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

namespace {

// The members of the uniform block of a baked shader in the app's resources, read by Qt's own
// qsb tool from the shader's reflection: (name, offset, type) in block order.
struct Member {
    QString name;
    // Counted in bytes from the start of the block, with the matrix at the front included.
    int offset;
    QString type;
};

// Every failure on the way is recorded with ADD_FAILURE and gives an empty list, so the calling
// test keeps running and the size check in expectFlatFloats is what stops it from indexing into
// nothing.
QList<Member> uniformBlockOf(const QString& resource) {
    QFile baked(resource);
    if (!baked.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no baked shader " << resource.toStdString();
        return {};
    }
    // qsb runs as a separate process and cannot open a path inside this program's Qt resources, so
    // the shader is copied to a real file first. The directory is deleted when this function
    // returns, after qsb has finished.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("shader.qsb"));
    QFile out(copy);
    out.open(QIODevice::WriteOnly);
    out.write(baked.readAll());
    // Closing flushes QFile's buffer; without it qsb could read a truncated copy.
    out.close();
    QProcess qsb;
    qsb.start(QLibraryInfo::path(QLibraryInfo::BinariesPath) + QStringLiteral("/qsb"), {QStringLiteral("-d"), copy});
    // The wait is in milliseconds and also gives false when the tool cannot be started, so a
    // missing qsb ends here as well.
    if (!qsb.waitForFinished(20000) || qsb.exitCode() != 0) {
        ADD_FAILURE() << "qsb could not read " << resource.toStdString();
        return {};
    }
    const QByteArray dump = qsb.readAllStandardOutput();
    const qsizetype start = dump.indexOf("Reflection info: ");
    const qsizetype open = dump.indexOf('{', start);
    // The JSON object ends where its braces balance.
    int depth = 0;
    // The index stops on the closing brace itself, hence the + 1 in the length below. For {"a":{}}
    // the depth runs 1, 2, 1, 0 and the loop ends on the last character; text after the object
    // would make the JSON parse fail.
    qsizetype end = open;
    for (; end < dump.size(); ++end) {
        if (dump[end] == '{') ++depth;
        if (dump[end] == '}' && --depth == 0) break;
    }
    const QJsonObject reflection = QJsonDocument::fromJson(dump.mid(open, end - open + 1)).object();
    QList<Member> members;
    const QJsonArray blocks = reflection.value(QStringLiteral("uniformBlocks")).toArray();
    // The members are read from the first block alone, so a second block would go unnoticed
    // without this check.
    if (blocks.size() != 1) {
        ADD_FAILURE() << resource.toStdString() << " has " << blocks.size() << " uniform blocks";
        return {};
    }
    // A JSON array keeps its order, which lets the caller compare members by position.
    for (const QJsonValue& member : blocks.first().toObject().value(QStringLiteral("members")).toArray()) {
        const QJsonObject m = member.toObject();
        members << Member{m.value(QStringLiteral("name")).toString(), m.value(QStringLiteral("offset")).toInt(),
                          m.value(QStringLiteral("type")).toString()};
    }
    return members;
}

// After Qt's matrix and opacity, one float per table index, packed (std140 packs lone floats).
void expectFlatFloats(const QString& resource, const QStringList& names) {
    const QList<Member> members = uniformBlockOf(resource);
    // The two extra members are the matrix and the opacity. ASSERT leaves only this helper, so the
    // calling test goes on to its next shader.
    ASSERT_EQ(members.size(), names.size() + 2) << resource.toStdString();
    EXPECT_EQ(members[0].name, QStringLiteral("qt_Matrix"));
    EXPECT_EQ(members[1].name, QStringLiteral("qt_Opacity"));
    for (qsizetype i = 0; i < names.size(); ++i) {
        const Member& m = members[i + 2];
        EXPECT_EQ(m.name, names[i]) << resource.toStdString() << " index " << i;
        // The 4 x 4 float matrix takes 64 bytes and the opacity 4, so the table starts at 68 and
        // index 3 sits at 80. A vec3 or vec4 among the members would bring its own alignment and
        // break this step of 4.
        EXPECT_EQ(m.offset, 68 + 4 * int(i)) << m.name.toStdString();
        EXPECT_EQ(m.type, QStringLiteral("float")) << m.name.toStdString();
    }
}

// The prefix must hold %1, which takes the index: "c%1" with 5 gives c0r, c0g, c0b, c1r and so on,
// 15 names.
QStringList colourNames(const QString& prefix, int count) {
    QStringList names;
    for (int i = 0; i < count; ++i)
        for (const char* channel : {"r", "g", "b"}) names << prefix.arg(i) + QLatin1String(channel);
    return names;
}

// These lists are also the key to the bare indices in the tests below: the position of a name here
// is its index in the array the backdrop fills, so u[12] of the grainient is colourCount.
TEST(Backdrops, bakedShadersTakeTheTablesUniformsInOrder) {
    QStringList grainient{"boxWidth", "boxHeight", "time", "angle", "warp", "zoom", "grain", "softness",
                          "strength", "backR", "backG", "backB", "colourCount"};
    grainient << colourNames(QStringLiteral("c%1"), 5);
    // 13 single values and 5 colours of 3 channels make 28. Checking the C++ constant as well as
    // the shader catches a uniform added on one side only.
    ASSERT_EQ(grainient.size(), app::grainientUniformCount);
    expectFlatFloats(QStringLiteral(":/shaders/grainient.frag.qsb"), grainient);

    QStringList prism{"boxWidth", "boxHeight", "r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "intensity",
                      "glow", "size", "edge", "bevel", "depth", "pixel", "contrast"};
    // The three colours start at index 19, so u[20] below is red0g and u[26] is red2g.
    prism << colourNames(QStringLiteral("red%1"), 3);
    ASSERT_EQ(prism.size(), app::prismUniformCount);
    expectFlatFloats(QStringLiteral(":/shaders/prism.frag.qsb"), prism);

    QStringList galaxy{"boxWidth", "boxHeight", "time", "focalX", "focalY", "density", "glow", "starSize", "drift",
                       "warpMix", "hueShift", "depth", "energy", "reveal", "strength", "spin", "layers"};
    // The star colours take indices 17 to 28 and the background 29 to 31, which makes 32 in all.
    galaxy << colourNames(QStringLiteral("s%1"), 4) << "backR" << "backG" << "backB";
    ASSERT_EQ(galaxy.size(), app::galaxyUniformCount);
    expectFlatFloats(QStringLiteral(":/shaders/galaxy.frag.qsb"), galaxy);
}

// The division is done in double and narrowed once; 0x80 gives 128 / 255, about 0.502.
float channel(int byte) { return float(byte / 255.0); }

TEST(Backdrops, artworkGradientSendsAtLeastTwoColoursAndAFixedAngle) {
    const QList<QColor> one{QColor(0x40, 0x80, 0xC0)};
    const auto u = app::grainientUniforms(640, 300, 1.5, 0.62, one);
    EXPECT_EQ(u[0], 640);
    EXPECT_EQ(u[1], 300);
    EXPECT_FLOAT_EQ(u[2], 1.5f);
    EXPECT_FLOAT_EQ(u[4], 0.8f);
    EXPECT_FLOAT_EQ(u[5], 1);
    EXPECT_FLOAT_EQ(u[6], 0.08f);
    EXPECT_FLOAT_EQ(u[7], 0.35f);
    EXPECT_FLOAT_EQ(u[8], 0.62f);
    // The panel colour 0xFF16151A.
    EXPECT_FLOAT_EQ(u[9], channel(0x16));
    EXPECT_FLOAT_EQ(u[10], channel(0x15));
    EXPECT_FLOAT_EQ(u[11], channel(0x1A));
    // One colour goes as two, and fills all five slots.
    EXPECT_EQ(u[12], 2);
    // Slots are three floats apart from index 13, so slot 4 takes 25, 26 and 27, the end of the
    // table.
    for (int slot = 0; slot < 5; ++slot) {
        EXPECT_FLOAT_EQ(u[size_t(13 + 3 * slot)], channel(0x40)) << slot;
        EXPECT_FLOAT_EQ(u[size_t(14 + 3 * slot)], channel(0x80)) << slot;
        EXPECT_FLOAT_EQ(u[size_t(15 + 3 * slot)], channel(0xC0)) << slot;
    }
    // Three colours: the last repeats into slots 3 and 4.
    const QList<QColor> three{QColor(0x10, 0x10, 0x10), QColor(0x50, 0x50, 0x50), QColor(0xF0, 0x20, 0x20)};
    const auto v = app::grainientUniforms(10, 10, 0, 1, three);
    EXPECT_EQ(v[12], 3);
    // Index 22 is the red of slot 3 (13 + 3 * 3) and 25 the red of slot 4.
    EXPECT_FLOAT_EQ(v[22], channel(0xF0));
    EXPECT_FLOAT_EQ(v[25], channel(0xF0));

    // The angle: h = 17, then h * 31 + ARGB per colour; (35 + (h & 0xFFFF) % 41) degrees.
    struct AngleCase {
        QList<QColor> palette;
        int degrees;
    };
    // Only the low 16 bits count in the end. For the single colour, 527 + 0xFF4080C0 ends in
    // 0x82CF, which is 33487; modulo 41 that leaves 31, so the angle is 66 degrees. The three
    // colours give 67, and an empty palette 52.
    const quint64 h1 = 17 * 31 + 0xFF4080C0ull;
    const quint64 h3 = ((17 * 31 + 0xFF101010ull) * 31 + 0xFF505050ull) * 31 + 0xFFF02020ull;
    for (const AngleCase& c : {AngleCase{one, int(35 + (h1 & 0xFFFF) % 41)}, AngleCase{three, int(35 + (h3 & 0xFFFF) % 41)},
                               AngleCase{{}, int(35 + 17 % 41)}}) {
        // The short 3.14159 is part of the expected value: with full-precision pi the result would
        // differ by about 1e-6, far beyond this tolerance.
        EXPECT_NEAR(app::grainientAngle(c.palette), c.degrees * 3.14159 / 180, 1e-12);
        EXPECT_GE(c.degrees, 35);
        EXPECT_LE(c.degrees, 75);
    }
}

TEST(Backdrops, prismTurnsByItsMatrixAndFadesInOverItsFirstSeconds) {
    // With no angles the matrix is the identity; a yaw alone turns about y.
    const auto identity = app::prismRotation(0, 0, 0);
    const std::array<double, 9> expectedIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(identity[i], expectedIdentity[i], 1e-12) << i;
    const auto yaw = app::prismRotation(M_PI / 2, 0, 0);
    // Read three at a time as columns, this sends x to -z and z to x. Unlike the identity, it
    // tells a matrix from its transpose, so it fixes both the turning direction and the storage
    // order.
    const std::array<double, 9> expectedYaw{0, 0, -1, 0, 1, 0, 1, 0, 0};
    for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(yaw[i], expectedYaw[i], 1e-12) << i;
    // Any pose is a rotation: its columns are unit length.
    const auto pose = app::prismTurn(7.3);
    for (size_t c = 0; c < 3; ++c) {
        const double length = std::hypot(pose[3 * c], pose[3 * c + 1], pose[3 * c + 2]);
        EXPECT_NEAR(length, 1, 1e-12);
    }

    const auto u = app::prismUniforms(800, 500, 0, 0);
    const auto start = app::prismTurn(0);
    for (size_t i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(u[2 + i], float(start[i]));
    EXPECT_EQ(u[11], 0); // not yet faded in
    EXPECT_FLOAT_EQ(u[13], 0.875f);
    EXPECT_FLOAT_EQ(u[14], float(4.0 / 11.0));
    EXPECT_FLOAT_EQ(u[15], float(2.0 / 7.0));
    EXPECT_FLOAT_EQ(u[16], 2.75f);
    // The pixel value follows the height, not the width: 0.24 * 500 is 120, so it is 1 / 120.
    EXPECT_FLOAT_EQ(u[17], float(1 / (0.24 * 500)));
    EXPECT_FLOAT_EQ(u[18], 1.15f);
    EXPECT_FLOAT_EQ(u[19], 1);
    EXPECT_FLOAT_EQ(u[20], channel(0x1A));
    EXPECT_FLOAT_EQ(u[26], channel(0x78));
    // Halfway to 1.4 the intensity is a quarter of its full 0.6, so 0.15, which means the fade
    // starts slowly; the call with 9 shows that it then holds.
    EXPECT_NEAR(app::prismIntensity(0.7), 0.6 * 0.25, 1e-12);
    EXPECT_NEAR(app::prismIntensity(1.4), 0.6, 1e-12);
    EXPECT_NEAR(app::prismIntensity(9), 0.6, 1e-12);
}

TEST(Backdrops, galaxyIntroSweepsTheWarpDownAndPulsesStayAtMostOnePointSix) {
    app::GalaxySky sky;
    sky.advance(0.22); // a tenth of the intro
    EXPECT_NEAR(sky.reveal, 0.1, 1e-12);
    // 0.81 is the square of the 0.9 of the intro still to come, and the exponential is decay over
    // the same 0.22 s; together they give about 0.852.
    EXPECT_NEAR(sky.energy, 1.4 * 0.81 * std::exp(-1.3 * 0.22), 1e-12);
    // The cap of 300 steps, 15 s of sky time, ends the loop even if the sky never settles.
    for (int i = 0; i < 300 && !sky.atRest(); ++i) sky.advance(0.05);
    EXPECT_TRUE(sky.atRest());
    EXPECT_EQ(sky.reveal, 1);

    for (int i = 0; i < 3; ++i) sky.pulse();
    EXPECT_DOUBLE_EQ(sky.energy, app::GalaxySky::maxEnergy);
    const auto u = sky.uniforms(1440, 900, 0.5);
    // At the energy cap a is 9, so the warp mix below is 1 - 1 / 81, about 0.988.
    const double a = 1 + 5 * 1.6;
    EXPECT_FLOAT_EQ(u[7], float(0.004 / std::pow(a, 0.6)));
    EXPECT_FLOAT_EQ(u[9], float(1 - 1 / (a * a)));
    EXPECT_FLOAT_EQ(u[12], 1.6f);
    EXPECT_FLOAT_EQ(u[13], 1);
    EXPECT_FLOAT_EQ(u[14], 0.5f);
    EXPECT_EQ(u[16], 3);
    EXPECT_FLOAT_EQ(u[18], 1);                   // white
    EXPECT_FLOAT_EQ(u[21], channel(0xD9));       // 0xFFFFD9A3
    EXPECT_FLOAT_EQ(u[29], channel(0x0F));       // surface 0xFF0F0E12
    EXPECT_FLOAT_EQ(u[31], channel(0x12));
    // The covering page's ease-out takes the strength from 1 to 0.
    EXPECT_EQ(app::uncoveredStrength(0), 1);
    EXPECT_NEAR(app::uncoveredStrength(1), 0, 1e-9);
}

struct GalaxyRig {
    // Declared before the state because members are built in this order and the state is given the
    // clock; the state is also destroyed first.
    kstest::FakeClock clock;
    app::GalaxyBackdropState state{clock};
    int stills = 0;
    GalaxyRig() {
        // Stands in for the renderer: it counts each request and answers it at once, inside the
        // signal. The lambda holds this, so a rig must not be copied.
        QObject::connect(&state, &app::GalaxyBackdropState::stillWanted, &state, [this] {
            ++stills;
            state.stillRendered();
        });
        state.setSize(QSizeF(1440, 900));
    }
    // The frame ticker at 60 frames a second while it runs, up to `seconds`.
    void runLive(double seconds) {
        // The loop ends as soon as the state stops being live. Otherwise 30 seconds means 1800
        // frames of 16 ms, 28.8 s on the fake clock.
        for (int frame = 0; frame < int(seconds * 60) && state.live(); ++frame) {
            clock.advance(16);
            state.tick();
        }
    }
};

TEST(Backdrops, galaxyPlaysItsIntroLiveThenRestsOnThreeStillsASecond) {
    GalaxyRig rig;
    EXPECT_FALSE(rig.state.live());
    rig.state.setProgramReady(true);
    ASSERT_TRUE(rig.state.live());
    EXPECT_FALSE(rig.state.resting());
    rig.runLive(30);
    ASSERT_FALSE(rig.state.live()) << "the intro never came to rest";
    EXPECT_TRUE(rig.state.resting());
    EXPECT_TRUE(rig.state.sky().atRest());
    EXPECT_EQ(rig.stills, 1); // one at once
    EXPECT_TRUE(rig.state.showsStill());

    rig.clock.advance(1000);
    EXPECT_EQ(rig.stills, 4); // three a second
    const double skyTime = rig.state.sky().time;
    rig.clock.advance(333);
    EXPECT_NEAR(rig.state.sky().time - skyTime, 0.333, 1e-9); // rest steps advance the sky too

    // Hidden: no stills.
    rig.state.setAppVisible(false);
    rig.clock.advance(1000);
    // Four stills from before plus one from the 333 ms step; the hidden second adds none.
    EXPECT_EQ(rig.stills, 5);
    rig.state.setAppVisible(true);

    // Three quick pulses wake it, and leave the energy at most 1.6.
    for (int i = 0; i < 3; ++i) rig.state.pulse();
    EXPECT_LE(rig.state.energy(), app::GalaxySky::maxEnergy);
    EXPECT_DOUBLE_EQ(rig.state.energy(), app::GalaxySky::maxEnergy);
    EXPECT_TRUE(rig.state.live());
    EXPECT_FALSE(rig.state.resting());
    EXPECT_FALSE(rig.state.showsStill());
    // Counting starts here, so the checks below do not depend on whether becoming visible or
    // waking asked for a still.
    const int before = rig.stills;
    // Time passes here without a tick, so only a rest timer left running could ask for a still.
    rig.clock.advance(1000);
    EXPECT_EQ(rig.stills, before); // no stills while live
    rig.runLive(30);
    EXPECT_TRUE(rig.state.resting());
    EXPECT_EQ(rig.stills, before + 1);

    // Off stage: neither ticker nor stills.
    rig.state.setOnStage(false);
    EXPECT_FALSE(rig.state.live());
    EXPECT_FALSE(rig.state.resting());
    rig.clock.advance(2000);
    EXPECT_EQ(rig.stills, before + 1);
}

TEST(Backdrops, galaxyFrameStepsAreClamped) {
    GalaxyRig rig;
    rig.state.setProgramReady(true);
    // The clock has not moved since the start, so this step is a fixed length and not a measured
    // one.
    rig.state.tick(); // the first tick after a start is 1/60 s
    EXPECT_NEAR(rig.state.sky().time, 1.0 / 60, 1e-12);
    rig.clock.advance(5000); // a stall
    rig.state.tick();
    // Of the 5 s stall only 0.05 s reaches the sky, so it does not jump ahead after a hang.
    EXPECT_NEAR(rig.state.sky().time, 1.0 / 60 + 0.05, 1e-12);
}

TEST(Backdrops, galaxyUnderReducedMotionShowsOneStillAndIgnoresPulses) {
    GalaxyRig rig;
    rig.clock.advance(300); // the first size's debounce passes before the sky can rest
    // Set before the program is ready, because readiness is what starts the live intro.
    rig.state.setReducedMotion(true);
    rig.state.setProgramReady(true);
    EXPECT_FALSE(rig.state.live());
    EXPECT_FALSE(rig.state.resting());
    EXPECT_EQ(rig.stills, 1);
    // No tick has run, so the sky is put straight into its finished state.
    EXPECT_EQ(rig.state.reveal(), 1);
    EXPECT_EQ(rig.state.energy(), 0);
    rig.state.pulse();
    EXPECT_EQ(rig.state.energy(), 0);
    rig.clock.advance(2000);
    EXPECT_EQ(rig.stills, 1);
}

TEST(Backdrops, galaxyInAZeroBoxWaitsForARealSizeThenFor200Ms) {
    kstest::FakeClock clock;
    // Built by hand because GalaxyRig already sets a size in its constructor, and this test needs
    // the state before it has one.
    app::GalaxyBackdropState state(clock);
    int stills = 0;
    QObject::connect(&state, &app::GalaxyBackdropState::stillWanted, &state, [&] { ++stills; state.stillRendered(); });
    state.setReducedMotion(true);
    state.setProgramReady(true);
    EXPECT_EQ(stills, 0);
    // A resize storm gives one still, 200 ms after the last size.
    state.setSize(QSizeF(300, 200));
    clock.advance(100);
    state.setSize(QSizeF(600, 400));
    // This is 299 ms after the first size but 199 ms after the second, so a wait that did not
    // restart with each size would already have fired.
    clock.advance(199);
    EXPECT_EQ(stills, 0);
    clock.advance(1);
    EXPECT_EQ(stills, 1);
}

TEST(Backdrops, aFailedStillDisablesTheGalaxyForGood) {
    kstest::FakeClock clock;
    app::GalaxyBackdropState state(clock);
    // Has to exist before the still fails, or the message would be logged uncaptured.
    kstest::LogCapture log;
    QObject::connect(&state, &app::GalaxyBackdropState::stillWanted, &state,
                     [&] { state.stillFailed(QStringLiteral("no offscreen surface")); });
    state.setSize(QSizeF(400, 300));
    state.setReducedMotion(true);
    // The clock never moves in this test, so the still is requested and fails within these calls.
    state.setProgramReady(true);
    EXPECT_TRUE(state.failed());
    EXPECT_TRUE(log.contains(QStringLiteral("galaxy still failed: no offscreen surface")));
    // With a ready program and full motion the galaxy would otherwise go live, and a pulse would
    // wake it; the earlier failure outweighs both.
    state.setReducedMotion(false);
    state.pulse();
    EXPECT_FALSE(state.live());
    EXPECT_FALSE(state.resting());
}

} // namespace
