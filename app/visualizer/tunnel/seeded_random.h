#pragma once

#include <cstdint>
#include <random>

namespace app {

// The seeded stream behind every random choice of the tunnel: the standard 32-bit Mersenne
// Twister (std::mt19937, fully specified by the C++ standard, so a seed gives the same flight on
// every build) seeded with the low 32 bits of the seed. A double takes 53 bits of two draws.
class SeededRandom {
public:
    explicit SeededRandom(std::int64_t seed) : engine_(std::uint32_t(seed)) {}

    // In [0, 1).
    double nextDouble() {
        const std::uint32_t a = engine_() >> 5;
        const std::uint32_t b = engine_() >> 6;
        return (double(a) * 67108864.0 + double(b)) / 9007199254740992.0;
    }
    bool nextBool() { return (engine_() >> 31) != 0; }
    // In 0 .. below − 1.
    int nextInt(int below) { return int(nextDouble() * below); }

private:
    std::mt19937 engine_;
};

} // namespace app
