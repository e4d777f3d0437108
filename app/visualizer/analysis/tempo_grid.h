#pragma once

#include <optional>
#include <vector>

namespace app {

class TrackFeatures;

// The beat grid of a track: its tempo, the time of every beat and how sure the fit is. `locked`
// says whether beat-synchronised effects may follow it.
struct TempoGrid {
    double bpm = 0;      // one decimal
    double strength = 0; // 0..1
    std::vector<double> beats; // seconds from the start, ascending
    int downbeat = 0;    // 0..3: beats downbeat, downbeat + 4, … carry the most onset strength
    double hitRate = 0;
    double contrast = 0;
    double gridContrast = 0;
    double detunedContrast = 0;

    bool locked() const;
};

// The per-frame series (dB, 100 a second) that the estimate reads.
struct TempoInput {
    std::vector<double> low;
    std::vector<double> full;
    std::vector<double> high; // mean of bands 13..15
    std::vector<double> mid;  // mean of bands 10..14

    static TempoInput of(const TrackFeatures& features);
};

struct CoarseTempo {
    double bpm = 0;
    double margin = 0; // best score minus the typical one
    double peak = 0;   // the best score
    std::vector<double> correlation; // normalised autocorrelation of the onset curve, lags 0..802
};

// None when the track has no usable tempo. Pure functions, safe on any thread.
std::optional<TempoGrid> estimateTempo(const TempoInput& input);
std::optional<CoarseTempo> coarseTempo(const TempoInput& input);

// In-place radix-2 complex transform; the length is a power of two. The inverse divides by n.
void fft(std::vector<double>& re, std::vector<double>& im, bool inverse);

namespace tempo_detail {
std::vector<double> onsets(const TempoInput& input);
std::vector<double> autocorrelation(const std::vector<double>& x, int maxLag);
std::vector<double> kickOnsets(const TempoInput& input);
double usual(const std::vector<double>& onsets);
} // namespace tempo_detail

} // namespace app
