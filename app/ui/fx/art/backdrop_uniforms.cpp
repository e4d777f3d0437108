/*
 * Packs the float arrays that the gradient, prism and galaxy shaders read, with each value at a
 * fixed index. The gradient and prism arrays depend only on their arguments and constants, so the
 * same input gives the same frame. The galaxy keeps state between frames: advance() moves its
 * clock, intro and energy, pulse() adds energy, and uniforms() reads them without changing them.
 * Indices and order are a contract with the shaders and must change together with them.
 */
#include "app/ui/fx/art/backdrop_uniforms.h"

#include "app/theme/fx_colors.h"

#include <QEasingCurve>
#include <QPointF>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// Expects 0..1, so callers clamp first; it has zero slope at both ends.
double smoothstep(double b) { return b * b * (3 - 2 * b); }

// Writes three floats from the given place on and drops alpha.
void putColour(float* at, const QColor& colour) {
    at[0] = float(colour.redF());
    at[1] = float(colour.greenF());
    at[2] = float(colour.blueF());
}

// The input is clamped because the curve is defined for 0..1.
double easeOut(double s) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve.valueForProgress(std::clamp(s, 0.0, 1.0));
}

} // namespace

double grainientAngle(const QList<QColor>& palette) {
    // 64-bit arithmetic that wraps on overflow.
    quint64 h = 17;
    for (const QColor& colour : palette) h = h * 31 + quint64(colour.rgba());
    // Gives 35 to 75 whole degrees, in radians, fixed for a given palette. An empty palette leaves
    // h at 17 and gives 52 degrees.
    return (35 + (h & 0xFFFF) % 41) * 3.14159 / 180;
}

std::array<float, grainientUniformCount> grainientUniforms(double width, double height, double time, double strength,
                                                            const QList<QColor>& palette) {
    std::array<float, grainientUniformCount> u{};
    u[0] = float(width);
    u[1] = float(height);
    u[2] = float(time);
    u[3] = float(grainientAngle(palette));
    u[4] = 0.8f;
    u[5] = 1.0f;
    u[6] = 0.08f;
    u[7] = 0.35f;
    u[8] = float(strength);
    putColour(&u[9], FxColors::standard().panel);
    u[12] = float(std::clamp<qsizetype>(palette.size(), 2, 5));
    // All five slots are filled: a short palette repeats its last colour and an empty one gives
    // black. A single colour therefore fills both slots of the minimum count of 2.
    for (int i = 0; i < 5; ++i) {
        const QColor colour = palette.isEmpty() ? QColor(Qt::black) : palette.at(std::min<qsizetype>(i, palette.size() - 1));
        putColour(&u[size_t(13 + 3 * i)], colour);
    }
    return u;
}

// Nine entries of a rotation matrix from angles in radians; three zero angles give the identity.
std::array<double, 9> prismRotation(double yaw, double pitch, double roll) {
    const double cy = std::cos(yaw), sy = std::sin(yaw);
    const double cp = std::cos(pitch), sp = std::sin(pitch);
    const double cr = std::cos(roll), sr = std::sin(roll);
    return {cy * cr + sy * sp * sr, cp * sr, -sy * cr + cy * sp * sr,
            -cy * sr + sy * sp * cr, cp * cr, sy * sr + cy * sp * cr,
            sy * cp, -sp, cy * cp};
}

// Yaw grows steadily, while pitch and roll swing within 0.6 and 0.5 radians at different rates, so
// the motion does not visibly repeat soon.
std::array<double, 9> prismTurn(double t) {
    const double T = t / 2;
    return prismRotation(0.55 * T, 0.6 * std::sin(0.6 * T + 0.6), 0.5 * std::sin(0.35 * T + 1.9));
}

// Fades in over 1.4 units of age and then holds 0.6. Halfway, at 0.7, s is 0.5 and the result
// 0.15.
double prismIntensity(double age) {
    const double s = smoothstep(std::clamp(age / 1.4, 0.0, 1.0));
    return 0.6 * s * s;
}

std::array<float, prismUniformCount> prismUniforms(double width, double height, double time, double age) {
    std::array<float, prismUniformCount> u{};
    u[0] = float(width);
    u[1] = float(height);
    const auto turn = prismTurn(time);
    for (size_t i = 0; i < 9; ++i) u[2 + i] = float(turn[i]);
    u[11] = float(prismIntensity(age));
    u[12] = 1.0f;
    u[13] = 0.875f;
    u[14] = float(4.0 / 11.0);
    u[15] = float(2.0 / 7.0);
    u[16] = 2.75f;
    u[17] = float(1.0 / (0.24 * height));
    u[18] = 1.15f;
    putColour(&u[19], QColor::fromRgba(0xFFFF1A1A));
    putColour(&u[22], QColor::fromRgba(0xFFFF3D3D));
    putColour(&u[25], QColor::fromRgba(0xFFFF7878));
    return u;
}

void GalaxySky::advance(double dt) {
    if (reveal < 1) {
        reveal = std::min(reveal + dt / 2.2, 1.0);
        // The intro sets a falling floor under the energy, from 1.4 towards 0; taking the maximum
        // leaves a stronger pulse untouched.
        energy = std::max(energy, 1.4 * (1 - reveal) * (1 - reveal));
    }
    time += dt;
    // Exponential decay makes the fade independent of the frame rate: two half steps multiply to
    // the same factor as one whole step.
    energy *= std::exp(-1.3 * dt);
    // Decay alone would only approach zero, so a tiny rest is cut off.
    if (energy < 0.001) energy = 0;
}

void GalaxySky::pulse() {
    // Pulses add up, but no further than the cap.
    energy = std::min(energy + 1, maxEnergy);
}

std::array<float, galaxyUniformCount> GalaxySky::uniforms(double width, double height, double strength) const {
    // At rest a is 1, so u[7] is 0.004 and u[9] is 0. An energy of 1 makes a 6 and u[9] 1 - 1/36,
    // about 0.97.
    const double a = 1 + 5 * energy;
    std::array<float, galaxyUniformCount> u{};
    u[0] = float(width);
    u[1] = float(height);
    u[2] = float(time);
    u[3] = 0;
    u[4] = 0;
    u[5] = 0.55f;
    u[6] = 0.05f;
    u[7] = float(0.004 / std::pow(a, 0.6));
    u[8] = 0.02f;
    u[9] = float(1 - 1 / (a * a));
    u[10] = 0.31f;
    u[11] = 5;
    u[12] = float(energy);
    // The fade-in ends at a reveal of 0.35, which advance() reaches after 0.77 of its 2.2 time
    // units.
    u[13] = float(smoothstep(std::min(reveal / 0.35, 1.0)));
    u[14] = float(strength);
    u[15] = 0;
    u[16] = 3;
    putColour(&u[17], QColor(Qt::white));
    putColour(&u[20], QColor::fromRgba(0xFFFFD9A3));
    putColour(&u[23], QColor::fromRgba(0xFFA8C8FF));
    putColour(&u[26], QColor::fromRgba(0xFFA8C8FF));
    putColour(&u[29], FxColors::standard().surface);
    return u;
}

double uncoveredStrength(double covering) {
    return 1 - easeOut(covering);
}

} // namespace app
