// The tunnel's look functions at the values where their curves turn, and the colours they give.

#include "app/visualizer/tunnel_painter/tunnel_look.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

namespace look = app::look;

// Each row calls one look function with fixed arguments, and the loop below compares the result
// with a worked value. Rows for one function sit on both sides of a turn: offGreen's factor is 1
// at 90 and 150 but 0 at 120, and its hue jumps from 61 to 178 in between. A hue of -30 must come
// back wrapped, as 330.
TEST(TunnelLook, FunctionsGiveTheirValuesAtTheirTurningPoints) {
    struct Case {
        const char* name;
        // Called only inside the loop, so a failure carries its row's name. Integer, colour and
        // pair results all become double here; a double holds any 32-bit colour exactly.
        std::function<double()> value;
        double expected;
        // The largest absolute difference allowed; 0 demands the exact value. The fog row at 0.55
        // gets 2e-5 because QColor keeps alpha in 16 bits, in steps of about 1.5e-5.
        double tolerance;
    };
    // For fog of strength 2, the row at 0.55 expects 2 * exp(-3.4 * 0.55²), about 0.715. The same
    // formula at 0.4 would give about 1.16, where the row expects full alpha, 1.
    const Case cases[] = {
        {"offGreen 90 hue", [] { return look::offGreen(90).first; }, 61, 1e-12},
        {"offGreen 90 factor", [] { return look::offGreen(90).second; }, 1, 1e-12},
        {"offGreen 120 hue", [] { return look::offGreen(120).first; }, 178, 1e-12},
        {"offGreen 120 factor", [] { return look::offGreen(120).second; }, 0, 1e-12},
        {"offGreen 150 hue", [] { return look::offGreen(150).first; }, 179, 1e-12},
        {"offGreen 150 factor", [] { return look::offGreen(150).second; }, 1, 1e-12},
        {"offGreen -30 hue", [] { return look::offGreen(-30).first; }, 330, 1e-12},
        {"offGreen -30 factor", [] { return look::offGreen(-30).second; }, 1, 1e-12},
        {"ringShown 6, 2, 6", [] { return look::ringShown(6, 2, 6); }, 2 - std::log2(3.0), 1e-12},
        {"ringShown 8, 2, 6", [] { return look::ringShown(8, 2, 6); }, 1, 1e-12},
        {"ringShown 0 counts 20 levels", [] { return look::ringShown(0, 0.001, 6); }, 1, 1e-12},
        {"ringShown odd at twice the crowding", [] { return look::ringShown(3, 3, 6); }, 0, 1e-12},
        {"ringShown 4 at twice the crowding", [] { return look::ringShown(4, 3, 6); }, 1, 1e-12},
        {"ringShown of a negative index", [] { return look::ringShown(-4, 3, 6); }, 1, 1e-12},
        {"strutHueBand -7.5", [] { return double(look::strutHueBand(-7.5)); }, 23, 0},
        {"strutHue 23", [] { return look::strutHue(23); }, 172.5, 1e-12},
        {"vertsFor 0.66", [] { return double(look::vertsFor(0.66)); }, 64, 0},
        {"vertsFor 0.67", [] { return double(look::vertsFor(0.67)); }, 96, 0},
        {"vertsFor 0.33", [] { return double(look::vertsFor(0.33)); }, 48, 0},
        {"rainbowRingColour -1", [] { return double(look::rainbowRingColour(-1)); }, double(0xFFD45CFFu), 0},
        {"rainbowRingColour 7", [] { return double(look::rainbowRingColour(7)); }, double(0xFFFF3B3Bu), 0},
        {"pulseThickness 14", [] { return look::pulseThickness(14); }, 1, 0},
        {"pulseThickness 100", [] { return look::pulseThickness(100); }, 5.5, 0},
        {"pulseThickness 400", [] { return look::pulseThickness(400); }, 5.5, 0},
        {"fogFalloff 2 at 0.4", [] { return double(look::fogFalloff(Qt::red, 2).first[3].alphaF()); }, 1, 1e-6},
        {"fogFalloff 2 at 0.55",
         [] { return double(look::fogFalloff(Qt::red, 2).first[4].alphaF()); }, 2 * std::exp(-3.4 * 0.3025), 2e-5},
        {"fogFalloff 2 at 1", [] { return double(look::fogFalloff(Qt::red, 2).first[7].alphaF()); }, 0, 0},
        {"speckKeep at split 1, rank 0.12", [] { return look::speckKeep(0.12, 1); }, 1, 1e-12},
        {"speckKeep at split 1, rank 0.22", [] { return look::speckKeep(0.22, 1); }, 0, 1e-12},
        {"starShare at detail 0.66", [] { return look::starShare(0.99, 0.66); }, 1, 1e-12},
        {"starShare at the lowest detail", [] { return look::starShare(0.43, 0.2); }, 0, 1e-12},
        {"starOpacity far, rank 0", [] { return look::starOpacity(1, 0); }, 0.3, 1e-12},
        {"ringSplit tier 2 at depth 1", [] { return look::ringSplit(2, 1); }, 0.04, 1e-12},
        {"ringSplit tier 2 at depth 21", [] { return look::ringSplit(2, 21); }, 0, 1e-12},
        {"glowShare 0.3", [] { return look::glowShare(0.3); }, 0, 0},
        {"hazeFlash quiet volume", [] { return look::hazeFlash(1, 0.2); }, 0, 0},
        {"leakLevel 1", [] { return look::leakLevel(1); }, 1.3, 1e-12},
        {"solidVisibility at depth 0.5", [] { return look::solidVisibility(5, 0.5, 1); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.value(), c.expected, c.tolerance);
    }
}

// At full strength the copies shrink from 63/64 to 56/64 of the ring's size while their alpha
// falls from about 0.284 to 0.036. A strength of 0.005 gives no copies at all.
TEST(TunnelLook, MotionBlurCopiesTrailInsideTheRing) {
    EXPECT_TRUE(look::motionBlurCopies(0.005).empty());
    const auto copies = look::motionBlurCopies(1);
    // Must stop the test on a mismatch, since the loop reads elements 0 to 7.
    ASSERT_EQ(copies.size(), 8u);
    for (int i = 1; i <= 8; ++i) {
        // The 64.0 keeps this from being an integer division, which would give 0 for every copy.
        EXPECT_DOUBLE_EQ(copies[size_t(i - 1)].scale, (64.0 - i) / 64);
        EXPECT_NEAR(copies[size_t(i - 1)].alpha, 0.32 * (9.0 - i) / 9, 1e-12);
    }
}

// The bar check at the end crosses the end of the colour wheel: 350° plus 30° is 380°, read back
// as 20°.
TEST(TunnelLook, ColoursKeepOneChannelOrTurnWhiteWithDistance) {
    // Three different channel values, so a swapped channel shows up.
    const QColor c(200, 100, 50);
    EXPECT_EQ(look::channelOf(c, 0), QColor(200, 0, 0));
    EXPECT_EQ(look::channelOf(c, 1), QColor(0, 100, 0));
    EXPECT_EQ(look::channelOf(c, 2), QColor(0, 0, 50));
    // Comparing rgb() looks at 8-bit channels and ignores alpha, so starTint's opacity is not
    // checked here.
    EXPECT_EQ(look::starTint(c, 0).rgb(), c.rgb());
    EXPECT_EQ(look::starTint(c, 1).rgb(), QColor(255, 255, 255).rgb());
    // A bar's colour turns 30° per unit nearer than its far end.
    EXPECT_NEAR(look::rainbowBarColour(350, 1).hslHueF() * 360, 20, 0.5);
}

} // namespace
