#pragma once

#include <QColor>
#include <QList>

#include <array>

namespace app {

// The uniforms the three backdrop shaders take, as flat lists of floats by index (each shader's
// uniform block lists them in this order after Qt's matrix and opacity).
constexpr int grainientUniformCount = 28;
constexpr int prismUniformCount = 28;
constexpr int galaxyUniformCount = 32;

// The artwork backdrop's angle in radians, fixed per palette: between 35 and 75 degrees.
double grainientAngle(const QList<QColor>& palette);

// `palette` must not be empty; a shorter palette repeats its last colour, and is sent as at
// least two colours.
std::array<float, grainientUniformCount> grainientUniforms(double width, double height, double time, double strength,
                                                            const QList<QColor>& palette);

// The prism's rotation for time t (seconds) and the matrix R = Ry(yaw) * Rx(pitch) * Rz(roll),
// column by column.
std::array<double, 9> prismTurn(double t);
std::array<double, 9> prismRotation(double yaw, double pitch, double roll);
// `age` is the seconds the prism has been shown; it fades in over its first 1.4 s.
double prismIntensity(double age);
std::array<float, prismUniformCount> prismUniforms(double width, double height, double time, double age);

// The galaxy backdrop's sky: time, intro progress and warp energy.
struct GalaxySky {
    static constexpr double maxEnergy = 1.6;

    double time = 0;
    double reveal = 0;
    double energy = 0;

    void advance(double dt);
    bool atRest() const { return reveal >= 1 && energy == 0; }
    // One warp pulse.
    void pulse();
    std::array<float, galaxyUniformCount> uniforms(double width, double height, double strength) const;
};

// 1 − ease-out(s) for the covering animation s of the page (0 while nothing covers it).
double uncoveredStrength(double covering);

} // namespace app
