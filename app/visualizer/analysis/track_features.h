#pragma once

#include "app/visualizer/analysis/feature_chunk.h"
#include "app/visualizer/analysis/tempo_grid.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace app {

// The analysis of one track at 100 frames a second: per frame a low-band level, a full-band
// level, a beat strength and 16 band levels, one byte each, and the track's level range. It grows
// while its analysis runs and is read meanwhile by time, interpolating between frames. Stored in
// the analysis cache as a ".ksa" file (encode / decode).
class TrackFeatures {
public:
    static constexpr int bandCount = 16;
    static constexpr int framesPerSecond = 100;

    TrackFeatures() = default;

    void append(const FeatureChunk& chunk);

    // The cache file: "KSA1", the frame count, the range in hundredths of a dB, the band count,
    // then the four arrays.
    QByteArray encode() const;
    // None unless the bytes are exactly a valid file; never throws.
    static std::optional<TrackFeatures> decode(const QByteArray& bytes);

    int frameCount() const { return int(low_.size()); }
    bool complete() const { return complete_; }
    double floor() const { return floor_; }
    double ceiling() const { return ceiling_; }
    double peak() const { return peak_; }
    const std::vector<std::uint8_t>& low() const { return low_; }
    const std::vector<std::uint8_t>& full() const { return full_; }
    const std::vector<std::uint8_t>& beats() const { return beats_; }
    const std::vector<std::uint8_t>& bands() const { return bands_; }

    bool covers(double t) const;
    // The full-band level at t, 0 at 36 dB below the peak, 1 at the peak; 0 when not covered.
    double level(double t) const;
    double levelAt(int frame) const;
    // Band b at t, 0 at 54 dB below the peak, 1 at 6 dB below it; 0 when not covered.
    double band(int b, double t) const;
    double bandAt(int frame, int b) const;
    // The beats after a up to and including b: (time in seconds, strength 0..1), ascending.
    std::vector<std::pair<double, double>> beatsBetween(double a, double b) const;

    // Set by the feed once the tempo estimate has been started and once it has come back.
    std::optional<TempoGrid> tempo;
    bool tempoAsked = false;

private:
    template <typename ValueAt>
    std::optional<double> sample(ValueAt valueAt, double t) const;

    std::vector<std::uint8_t> low_;
    std::vector<std::uint8_t> full_;
    std::vector<std::uint8_t> beats_;
    std::vector<std::uint8_t> bands_;
    bool complete_ = false;
    double floor_ = -60.0;
    double ceiling_ = -10.0;
    double peak_ = -10.0;
};

// dB of a level code, and the code of a dB value (0 = −102 dB or less, 255 = 0 dB).
inline double decibelsOfCode(std::uint8_t code) { return code * 0.4 - 102.0; }
std::uint8_t codeOfDecibels(double db);

} // namespace app
