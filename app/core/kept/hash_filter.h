#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace app {

// The hashes of a set of keys as bits: "maybe" for every hash added, "no" for most others, from a
// table small enough to stay in the processor's cache. A look-up in a large hash table misses the
// cache several times; asking here first spares that for the keys the set lacks. A hash cannot be
// taken out: a key that leaves the set only makes its "maybe" a false one until the next reset.
class HashFilter {
public:
    bool mayHold(std::size_t hash) const {
        if (words_.empty()) return false;
        const std::size_t bit = bitOf(hash);
        return (words_[bit >> 6] >> (bit & 63)) & 1u;
    }
    // Whether `count` keys fit with few false answers.
    bool hasRoomFor(std::size_t count) const { return count * bitsPerKey <= words_.size() * 64; }
    // Empty, with room for twice `count` keys.
    void reset(std::size_t count) {
        const std::size_t bits = std::bit_ceil(std::max<std::size_t>(2 * count * bitsPerKey, 4096));
        words_.assign(bits / 64, 0);
        shift_ = 64 - std::size_t(std::countr_zero(bits));
    }
    void add(std::size_t hash) {
        const std::size_t bit = bitOf(hash);
        words_[bit >> 6] |= std::uint64_t(1) << (bit & 63);
    }

private:
    // With one bit set per key, about one "no" in sixteen comes out "maybe".
    static constexpr std::size_t bitsPerKey = 16;

    // The top bits of the hash multiplied by an odd constant: they do not follow the low bits
    // that a hash table picks its buckets by.
    std::size_t bitOf(std::size_t hash) const { return std::size_t((std::uint64_t(hash) * 0x9E3779B97F4A7C15ull) >> shift_); }

    std::vector<std::uint64_t> words_;
    int shift_ = 64;
};

} // namespace app
