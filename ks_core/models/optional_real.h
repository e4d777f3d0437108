#pragma once

#include <bit>
#include <compare>
#include <cstdint>
#include <limits>
#include <optional>

namespace ks {

// A real number or nothing, as std::optional<double> but in 8 bytes instead of 16: absence is one
// NaN bit pattern that no arithmetic produces. A NaN given as a value is kept as a NaN (with the
// standard quiet pattern when it was that one), so every value std::optional<double> holds keeps
// its meaning. Library records hold many such fields; this keeps their arrays smaller.
class OptionalReal {
public:
    constexpr OptionalReal() noexcept = default;
    constexpr OptionalReal(std::nullopt_t) noexcept {}
    constexpr OptionalReal(double value) noexcept : bits_(stored(value)) {}
    constexpr OptionalReal(const std::optional<double>& value) noexcept : bits_(value ? stored(*value) : absent) {}

    constexpr OptionalReal& operator=(std::nullopt_t) noexcept {
        bits_ = absent;
        return *this;
    }

    constexpr bool has_value() const noexcept { return bits_ != absent; }
    constexpr explicit operator bool() const noexcept { return has_value(); }
    // Like std::optional's: the value must be there.
    constexpr double operator*() const noexcept { return std::bit_cast<double>(bits_); }
    double value() const {
        if (!has_value()) throw std::bad_optional_access();
        return **this;
    }
    constexpr double value_or(double otherwise) const noexcept { return has_value() ? **this : otherwise; }
    constexpr void reset() noexcept { bits_ = absent; }

    constexpr operator std::optional<double>() const noexcept {
        return has_value() ? std::optional<double>(**this) : std::nullopt;
    }

    // Compared as std::optional<double> compares: nothing equals nothing and comes first.
    friend constexpr bool operator==(const OptionalReal& a, const OptionalReal& b) noexcept {
        if (!a.has_value() || !b.has_value()) return a.has_value() == b.has_value();
        return *a == *b;
    }
    friend constexpr bool operator==(const OptionalReal& a, std::nullopt_t) noexcept { return !a.has_value(); }
    friend constexpr bool operator==(const OptionalReal& a, double b) noexcept { return a.has_value() && *a == b; }
    friend constexpr bool operator==(const OptionalReal& a, const std::optional<double>& b) noexcept {
        return a == OptionalReal(b);
    }
    friend constexpr std::partial_ordering operator<=>(const OptionalReal& a, const OptionalReal& b) noexcept {
        if (!a.has_value() || !b.has_value()) return a.has_value() <=> b.has_value();
        return *a <=> *b;
    }

private:
    // A quiet NaN with a payload of its own; a value with this pattern is stored as the standard one.
    static constexpr std::uint64_t absent = 0x7ff8'dead'beef'0001ull;

    static constexpr std::uint64_t stored(double value) noexcept {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        return bits == absent ? std::bit_cast<std::uint64_t>(std::numeric_limits<double>::quiet_NaN()) : bits;
    }

    std::uint64_t bits_ = absent;
};

static_assert(sizeof(OptionalReal) == sizeof(double));

} // namespace ks
