/*
 * Holds a track's analysis as parallel byte arrays and answers questions about it by time in
 * seconds. Live chunks and a decoded cache file both enter through append, so they fill the same
 * state in the same way. Times become frame positions at 100 a second, and levels between two
 * frames are blended. Each chunk also replaces the level range, so a new peak rescales what level
 * and band give for earlier frames too.
 */
#include "app/visualizer/analysis/track_features.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

constexpr char magic[] = {'K', 'S', 'A', '1'};
constexpr int headerBytes = 16;
// 19 bytes a frame, so 20000 frames (200 s) make a file of 16 + 380000 bytes.
constexpr int bytesPerFrame = 3 + TrackFeatures::bandCount;

qint16 hundredths(double db) {
    return qint16(std::clamp<double>(std::round(db * 100.0), -32768.0, 32767.0));
}

void appendTo(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

std::uint8_t codeOfDecibels(double db) {
    // Tested first because clamp lets NaN through and casting it to an integer is undefined. For
    // other values a step is 0.4 dB: −60 dB gives 42 / 0.4 = 105.
    if (std::isnan(db)) return 0;
    return std::uint8_t(std::clamp(std::round((db + 102.0) / 0.4), 0.0, 255.0));
}

void TrackFeatures::append(const FeatureChunk& chunk) {
    // Room is only address space until frames fill it; a length past a day is not believed.
    constexpr int mostExpected = 24 * 3600 * framesPerSecond;
    // Reserving once avoids copying the arrays as they grow. A missing or negative length becomes
    // 0 and reserves nothing.
    if (const size_t expected = size_t(std::clamp(chunk.expectedFrames, 0, mostExpected)); expected > low_.capacity()) {
        low_.reserve(expected);
        full_.reserve(expected);
        beats_.reserve(expected);
        bands_.reserve(expected * bandCount);
    }
    appendTo(low_, chunk.low);
    appendTo(full_, chunk.full);
    appendTo(beats_, chunk.beats);
    appendTo(bands_, chunk.bands);
    // Runs after the arrays have grown, so a late beat can address a frame of this chunk as well
    // as an older one. Frames are counted from the start of the track; those out of range are
    // dropped.
    for (const auto& [frame, strength] : chunk.lateBeats)
        if (frame >= 0 && frame < frameCount() && size_t(frame) < beats_.size()) beats_[size_t(frame)] = strength;
    floor_ = chunk.floor;
    ceiling_ = chunk.ceiling;
    peak_ = chunk.peak;
    if (chunk.end) complete_ = true;
}

QByteArray TrackFeatures::encode() const {
    const auto n = quint32(low_.size());
    QByteArray out(headerBytes, Qt::Uninitialized);
    auto* head = reinterpret_cast<uchar*>(out.data());
    std::copy(std::begin(magic), std::end(magic), out.data());
    // Fixed offsets and byte order, which decode reads back: count at 4, floor at 8, ceiling at
    // 10, peak at 12, bands at 14.
    qToLittleEndian<quint32>(n, head + 4);
    qToLittleEndian<qint16>(hundredths(floor_), head + 8);
    qToLittleEndian<qint16>(hundredths(ceiling_), head + 10);
    qToLittleEndian<qint16>(hundredths(peak_), head + 12);
    qToLittleEndian<quint16>(quint16(bandCount), head + 14);
    out.reserve(headerBytes + qsizetype(bytesPerFrame) * n);
    for (const auto* array : {&low_, &full_, &beats_, &bands_})
        out.append(reinterpret_cast<const char*>(array->data()), qsizetype(array->size()));
    return out;
}

std::optional<TrackFeatures> TrackFeatures::decode(const QByteArray& bytes) {
    if (bytes.size() < headerBytes || !std::equal(std::begin(magic), std::end(magic), bytes.constData())) return std::nullopt;
    const auto* head = reinterpret_cast<const uchar*>(bytes.constData());
    // Held in 64 bits so that the size computed from the largest possible count does not overflow.
    const quint64 n = qFromLittleEndian<quint32>(head + 4);
    if (qFromLittleEndian<quint16>(head + 14) != bandCount) return std::nullopt;
    // This exact match is what keeps the cuts below inside the buffer.
    if (quint64(bytes.size()) != headerBytes + bytesPerFrame * n) return std::nullopt;
    const auto* data = head + headerBytes;
    // Each call moves `data` on, so the cuts must follow the order in which encode writes the
    // arrays.
    auto cut = [&data](quint64 count) {
        std::vector<std::uint8_t> part(data, data + count);
        data += count;
        return part;
    };
    FeatureChunk chunk;
    chunk.low = cut(n);
    chunk.full = cut(n);
    chunk.beats = cut(n);
    chunk.bands = cut(bandCount * n);
    chunk.floor = qFromLittleEndian<qint16>(head + 8) / 100.0;
    chunk.ceiling = qFromLittleEndian<qint16>(head + 10) / 100.0;
    chunk.peak = qFromLittleEndian<qint16>(head + 12) / 100.0;
    chunk.end = true;
    TrackFeatures features;
    features.append(chunk);
    return features;
}

bool TrackFeatures::covers(double t) const { return t >= 0 && 100.0 * t < frameCount() - 1; }

template <typename ValueAt>
std::optional<double> TrackFeatures::sample(ValueAt valueAt, double t) const {
    // Blending needs a frame on both sides. At t = 1.234, x is 123.4: 0.6 of frame 123 plus 0.4 of
    // frame 124. The upper bound is checked before the cast, so a huge t cannot overflow the int.
    if (frameCount() < 2 || t < 0) return std::nullopt;
    const double x = 100.0 * t;
    const double i = std::floor(x);
    if (i >= frameCount() - 1) return std::nullopt;
    const int at = int(i);
    return valueAt(at) * (1.0 - (x - i)) + valueAt(at + 1) * (x - i);
}

double TrackFeatures::levelAt(int frame) const { return decibelsOfCode(full_[size_t(frame)]); }

// Bands lie frame by frame: band 2 of frame 10 is at 162. Neither index is checked here.
double TrackFeatures::bandAt(int frame, int b) const { return decibelsOfCode(bands_[size_t(bandCount * frame + b)]); }

double TrackFeatures::level(double t) const {
    const auto db = sample([this](int frame) { return levelAt(frame); }, t);
    if (!db) return 0.0;
    // With a peak of −10 dB, −46 gives 0, −28 gives 0.5 and −10 gives 1.
    return std::clamp((*db - (peak_ - 36.0)) / 36.0, 0.0, 1.0);
}

double TrackFeatures::band(int b, double t) const {
    if (b < 0 || b >= bandCount || bands_.size() < size_t(bandCount) * low_.size()) return 0.0;
    const auto db = sample([this, b](int frame) { return bandAt(frame, b); }, t);
    if (!db) return 0.0;
    return std::clamp((*db - (peak_ - 54.0)) / 48.0, 0.0, 1.0);
}

std::vector<std::pair<double, double>> TrackFeatures::beatsBetween(double a, double b) const {
    std::vector<std::pair<double, double>> out;
    const int last = std::min<int>(frameCount() - 1, int(std::floor(100.0 * b)));
    // Starting one past a's frame makes adjoining windows report a beat once: 0.5 to 0.75 covers
    // frames 51 to 75, and the next window starts at 76.
    for (int i = std::max(0, int(std::floor(100.0 * a)) + 1); i <= last; ++i)
        if (beats_[size_t(i)] != 0) out.emplace_back(i / 100.0, beats_[size_t(i)] / 255.0);
    return out;
}

} // namespace app
