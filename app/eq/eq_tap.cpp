/*
 * Serves time windows of filtered stereo from a cache whose first frame is first_. read either
 * restarts the filters or appends to the cache, and filtered reads and processes the new frames.
 * The filter memory must stand at the end of the cache, because the next append continues there.
 */
#include "app/eq/eq_tap.h"

#include <algorithm>
#include <cmath>

namespace app {

EqTap::EqTap(SampleReader read, EqDsp dsp) : read_(std::move(read)), dsp_(std::move(dsp)) {}

std::vector<float> EqTap::filtered(qint64 a, qint64 b) {
    std::vector<float> out(size_t(2 * std::max<qint64>(b - a, 0)), 0.0f);
    // Before the start of the track is silence.
    const qint64 from = std::max<qint64>(a, 0);
    // From frame -100 the first sample lands at index 200. Where the reader returns less than
    // asked, the input stays zero.
    if (from < b) {
        const std::vector<float> got = read_(double(from) / rate, double(b) / rate);
        const size_t offset = size_t(2 * (from - a));
        std::copy_n(got.begin(), std::min(got.size(), out.size() - offset), out.begin() + qsizetype(offset));
    }
    dsp_.process(out);
    return out;
}

std::vector<float> EqTap::read(double from, double to) {
    const qint64 start = std::llround(from * rate);
    const qint64 end = std::llround(to * rate);
    if (start >= end) return {};

    const qint64 frames = cachedFrames();
    const qint64 cacheEnd = first_ + frames;
    if (frames < 1 || start < first_ || start - (cacheEnd - 1) > jumpFrames) {
        dsp_.reset();
        first_ = start - runInFrames;
        cache_ = filtered(first_, end);
    } else if (cacheEnd < end) {
        // Starts at cacheEnd even when the window starts later, so the filters also run through
        // the gap.
        std::vector<float> fresh = filtered(cacheEnd, end);
        const qint64 freshFrames = end - cacheEnd;
        // With 30870 frames cached and 22050 fresh, 22050 old ones stay and first_ moves on by
        // 8820.
        const qint64 kept = freshFrames >= keptFrames ? 0 : std::min(frames, keptFrames - freshFrames);
        std::vector<float> next;
        next.reserve(size_t(2 * kept) + fresh.size());
        next.insert(next.end(), cache_.end() - qsizetype(2 * kept), cache_.end());
        next.insert(next.end(), fresh.begin(), fresh.end());
        first_ += frames - kept;
        cache_ = std::move(next);
    }

    std::vector<float> out(size_t(2 * (end - start)), 0.0f);
    const qint64 lastCached = first_ + cachedFrames();
    for (qint64 frame = std::max(start, first_); frame < std::min(end, lastCached); ++frame) {
        const size_t at = size_t(2 * (frame - first_));
        const size_t to_ = size_t(2 * (frame - start));
        out[to_] = cache_[at];
        out[to_ + 1] = cache_[at + 1];
    }
    return out;
}

} // namespace app
