#pragma once

// The arithmetic of a view: pure, so that it is checked without a thread or a context.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace scopeview {

inline constexpr std::size_t pcmQueueCap = 88'200;      // floats: one second of stereo at 44.1 kHz
inline constexpr std::int64_t drawWindowNs = 250'000'000; // draw only this soon after samples

inline int clampFps(int fps) { return std::clamp(fps, 15, 240); }

// A requested size in pixels: 0, and (for want of a better meaning) a negative size, is 1.
inline std::uint64_t sizeOrOne(std::int64_t size) { return size <= 0 ? 1 : std::uint64_t(size); }

// The frame period, the division in whole microseconds: 60 fps gives 16,666,000 ns.
inline std::int64_t framePeriodNs(int fps) { return std::int64_t(1'000'000 / fps) * 1'000; }

// Drops the oldest whole stereo pairs beyond the cap, keeping the newest samples.
inline void capPcmQueue(std::vector<float>& queue) {
    if (queue.size() <= pcmQueueCap) return;
    const std::size_t pairs = (queue.size() - pcmQueueCap) / 2;
    queue.erase(queue.begin(), queue.begin() + std::ptrdiff_t(pairs * 2));
}

// The stereo frames of each feed for `floats` interleaved samples, at most `chunk` frames each; a
// lone last float is dropped.
inline std::vector<std::size_t> feedChunks(std::size_t floats, std::size_t chunk) {
    std::vector<std::size_t> chunks;
    chunk = std::max<std::size_t>(chunk, 1);
    for (std::size_t position = 0; position + 1 < floats;) {
        const std::size_t frames = std::min(chunk, (floats - position) / 2);
        chunks.push_back(frames);
        position += frames * 2;
    }
    return chunks;
}

// Copies a frame read bottom row first into `target` top row first, every alpha made opaque.
inline void flipRowsOpaque(const std::uint8_t* source, std::size_t width, std::size_t height, std::uint8_t* target) {
    const std::size_t stride = width * 4;
    for (std::size_t row = 0; row < height; ++row) {
        const std::uint8_t* from = source + (height - 1 - row) * stride;
        std::uint8_t* to = target + row * stride;
        std::copy(from, from + stride, to);
        for (std::size_t x = 3; x < stride; x += 4) to[x] = 255;
    }
}

} // namespace scopeview
