/*
 * Measures peaks by running decoded samples through an EqDsp in two ways. trackPeaks reads the
 * whole file in chunks of one second, and ranks blocks of 2048 frames by peak, bass and treble of
 * the unequalized sound. loudestPeak then filters only the blocks at those positions, which is
 * much less work when the curve changes. The positions must be ascending, since loudestPeak groups
 * neighbours in one pass.
 */
#include "app/eq/eq_track_peaks.h"

#include "app/eq/eq_dsp.h"
#include "ks_core/base/error.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <numeric>

namespace app {
namespace {

constexpr int rate = 44100;
constexpr qint64 frameBytes = 4;
constexpr qint64 chunkBytes = 176400; // one second
// Three lists of 32 give the limit of 96 positions.
constexpr size_t loudestPerList = 32;
constexpr qint64 runInFrames = 4096;
constexpr qint64 fadeInFrames = 1024;

inline float sampleAt(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    // The bytes 00 80 make 32768, which turns into -32768 as a signed value and so into -1.0.
    return float(static_cast<qint16>(static_cast<quint16>(b[0] | (b[1] << 8)))) / 32768.0f;
}

std::unique_ptr<QFile> opened(const QString& path) {
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw ks::Error(QStringLiteral("The decoded track “%1” could not be read: %2").arg(path, file->errorString()));
    return file;
}

// The indices of the largest values, at most `count`; the earlier index first among equal values.
std::vector<size_t> largest(const std::vector<double>& values, size_t count) {
    std::vector<size_t> order(values.size());
    std::iota(order.begin(), order.end(), size_t(0));
    const size_t n = std::min(count, order.size());
    // The index settles ties, because partial_sort keeps no order among equal values and the
    // choice of blocks would otherwise be unspecified.
    std::partial_sort(order.begin(), order.begin() + qsizetype(n), order.end(), [&](size_t a, size_t b) {
        return values[a] != values[b] ? values[a] > values[b] : a < b;
    });
    order.resize(n);
    return order;
}

} // namespace

// A peak of 1.0 gives 0 dB and 0.5 about -6.02 dB; zero is caught first because its logarithm is
// minus infinity.
double eqPeakDb(double peak) { return peak > 0 ? 20 * std::log10(peak) : -120; }

EqTrackPeaks trackPeaks(const QString& path, const EqChainRequest& request) {
    const std::unique_ptr<QFile> file = opened(path);
    EqDsp dsp(request, rate);
    // Step of a one-pole low-pass at 150 Hz, about 0.021 per frame; the one at 2000 Hz below is
    // about 0.248.
    const double lowStep = 1 - std::exp(-2 * std::numbers::pi * 150 / rate);
    const double midStep = 1 - std::exp(-2 * std::numbers::pi * 2000 / rate);

    EqTrackPeaks out;
    double low = 0;
    double mid = 0;
    double blockPeak = 0;
    double blockLow = 0;
    double blockHigh = 0;
    qint64 inBlock = 0;
    std::vector<double> peaks;
    std::vector<double> lows;
    std::vector<double> highs;

    QByteArray chunk(chunkBytes, Qt::Uninitialized);
    std::vector<float> samples;
    samples.reserve(size_t(chunkBytes / 2));
    for (;;) {
        const qint64 got = file->read(chunk.data(), chunkBytes);
        // Covers both the end of the file (0) and a read error (-1).
        if (got < frameBytes) break;
        const qint64 frames = got / frameBytes;
        samples.resize(size_t(frames * 2));
        for (qint64 i = 0; i < frames; ++i) {
            const float left = sampleAt(chunk.constData() + i * frameBytes);
            const float right = sampleAt(chunk.constData() + i * frameBytes + 2);
            samples[size_t(2 * i)] = left;
            samples[size_t(2 * i + 1)] = right;
            const double l = left;
            const double r = right;
            const double framePeak = std::max(std::abs(l), std::abs(r));
            out.raw = std::max(out.raw, framePeak);
            const double m = (l + r) / 2;
            low += (m - low) * lowStep;
            mid += (m - mid) * midStep;
            blockPeak = std::max(blockPeak, framePeak);
            blockLow = std::max(blockLow, std::abs(low));
            // What the 2000 Hz low-pass leaves out of the mono mix counts as treble.
            blockHigh = std::max(blockHigh, std::abs(m - mid));
            // Blocks run on across chunk borders, as 44100 is no multiple of 2048. A last block
            // that never fills gets no position, but its samples still count in both peaks.
            if (++inBlock == eqScanBlockFrames) {
                peaks.push_back(blockPeak);
                lows.push_back(blockLow);
                highs.push_back(blockHigh);
                blockPeak = blockLow = blockHigh = 0;
                inBlock = 0;
            }
        }
        // Works in place, so the raw values must be taken before this. The filters are not reset
        // between chunks and hear one continuous track.
        dsp.process(samples);
        for (const float s : samples) out.equalized = std::max(out.equalized, double(std::abs(s)));
    }

    std::vector<size_t> blocks;
    for (const std::vector<double>* list : {&peaks, &lows, &highs})
        for (size_t index : largest(*list, loudestPerList)) blocks.push_back(index);
    // One block can be in all three lists; unique removes only neighbours, so the sort has to come
    // first.
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    for (size_t index : blocks) out.positions.push_back(qint64(index) * eqScanBlockFrames);
    return out;
}

double loudestPeak(const QString& path, const EqChainRequest& request, const std::vector<qint64>& positions) {
    if (positions.empty()) return 0;
    const std::unique_ptr<QFile> file = opened(path);
    EqDsp dsp(request, rate);
    double result = 0;
    std::vector<float> samples;
    QByteArray bytes;

    size_t at = 0;
    while (at < positions.size()) {
        // A group of blocks close enough to share one run-in.
        const size_t first = at;
        qint64 end = positions[at] + eqScanBlockFrames;
        ++at;
        // Blocks at 0 and 4096 share a group, since 4096 - 4096 is not past 2048. One at 20480
        // starts a new group, as 16384 lies past the end at 6144.
        while (at < positions.size() && positions[at] - runInFrames <= end) {
            end = positions[at] + eqScanBlockFrames;
            ++at;
        }
        const qint64 from = std::max<qint64>(positions[first] - runInFrames, 0);
        bytes.resize((end - from) * frameBytes);
        qint64 got = 0;
        // A failed seek or read leaves zero frames, and the group adds nothing to the result.
        if (file->seek(from * frameBytes)) got = std::max<qint64>(file->read(bytes.data(), bytes.size()), 0);
        const qint64 frames = got / frameBytes;
        samples.resize(size_t(frames * 2));
        for (qint64 i = 0; i < frames; ++i) {
            // Ramps up from zero so that a cut into the middle of the sound does not hit the
            // filters as a step. After a full run-in the ramp ends 3072 frames before the first
            // block.
            const float fade = i < fadeInFrames ? float(i) / float(fadeInFrames) : 1.0f;
            samples[size_t(2 * i)] = sampleAt(bytes.constData() + i * frameBytes) * fade;
            samples[size_t(2 * i + 1)] = sampleAt(bytes.constData() + i * frameBytes + 2) * fade;
        }
        // Clears what the previous group left in the filters, as the file was skipped in between.
        dsp.reset();
        dsp.process(samples);
        // Only the blocks count; the run-in and the frames between blocks are filtered but not
        // measured.
        for (size_t k = first; k < at; ++k) {
            const qint64 blockStart = positions[k] - from;
            const qint64 blockEnd = std::min(blockStart + eqScanBlockFrames, frames);
            for (qint64 i = std::max<qint64>(blockStart, 0); i < blockEnd; ++i)
                result = std::max({result, double(std::abs(samples[size_t(2 * i)])), double(std::abs(samples[size_t(2 * i + 1)]))});
        }
    }
    return result;
}

} // namespace app
