#pragma once

#include <span>
#include <vector>

namespace app {

// Bars that the analyzer draws: per bar the measured height (`targets`), the displayed height
// (`levels`) that moves toward it every frame, and a falling peak cap. Heights are fractions of
// the drawing height, 0 to 1.
class MeterBars {
public:
    explicit MeterBars(int count);
    virtual ~MeterBars() = default;

    int barCount() const { return int(levels.size()); }
    // Nothing lit and nothing new measured.
    bool still() const;
    void silence();
    // Moves the displayed heights toward the targets over dt seconds and lets the caps fall.
    void advance(double dt);

    static double height(double value, double low, double high);

    double fall = 1.8; // heights per second
    double hold = 0.4; // seconds a cap stays before it drops
    std::vector<double> levels;
    std::vector<double> peaks;
    std::vector<double> targets;
    std::vector<double> holdAge;
    std::vector<double> peakSpeed;
};

// The bar spectrum of interleaved stereo samples at 44100 Hz: `count` bars from 50 Hz to 16 kHz
// on a logarithmic scale, each empty at −60 dB and full at −15 dB.
class Spectrum final : public MeterBars {
public:
    explicit Spectrum(int count);

    static int sizeFor(int count) { return count <= 20 ? 2048 : 4096; }
    void measure(std::span<const float> samples);
    double scale() const { return 16.0 / (double(size) * double(size)) / 1.5; }

    const int sampleRate = 44100;
    const int count;
    const int size;
    std::vector<int> firstBins;
    std::vector<std::vector<double>> weights;
    std::vector<double> tilts;

private:
    std::vector<double> window_;
    std::vector<double> re_;
    std::vector<double> im_;
};

// The two bars of the collapsed level meter (left, right), from −range dB to +3 dB.
class StereoLevels final : public MeterBars {
public:
    StereoLevels() : MeterBars(2) {}
    void measure(int range, double leftDb, double rightDb);
};

// A 512-point oscilloscope trace that starts at a rising zero crossing near the window's middle.
class ScopeTrace {
public:
    static constexpr int points = 512;
    void measure(std::span<const float> samples);
    void silence();

    std::vector<float> left = std::vector<float>(points, 0.0f);
    std::vector<float> right = std::vector<float>(points, 0.0f);
};

} // namespace app
