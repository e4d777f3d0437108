/*
 * Checks OptionalReal against std::optional<double>, which serves as the model. Each sample value
 * is converted in and back out, then compared with every other sample in both types, and the
 * answers must agree. NaN needs its own path, since it never equals itself.
 */
#include "ks_core/models/optional_real.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

using ks::OptionalReal;

namespace {

// Every value std::optional<double> can hold comes back from OptionalReal as it went in, and
// compares as std::optional<double> compares.
TEST(OptionalReal, holdsWhatAnOptionalRealHoldsAndComparesAsItDoes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN with the very bits OptionalReal keeps for "none": still a value, a NaN.
    const double absentBits = std::bit_cast<double>(std::uint64_t(0x7ff8'dead'beef'0001ull));
    // Includes both zeros, which are equal but differ in their bits, and the extremes of the
    // range. Ten values give a hundred ordered pairs in the inner loop.
    const std::optional<double> cases[] = {std::nullopt,
                                           0.0,
                                           -0.0,
                                           1.5,
                                           -6.25,
                                           std::numeric_limits<double>::infinity(),
                                           std::numeric_limits<double>::lowest(),
                                           std::numeric_limits<double>::denorm_min(),
                                           nan,
                                           absentBits};
    for (const std::optional<double>& given : cases) {
        SCOPED_TRACE(given ? std::to_string(*given) : std::string("none"));
        const OptionalReal held = given;
        ASSERT_EQ(held.has_value(), given.has_value());
        ASSERT_EQ(bool(held), given.has_value());
        const std::optional<double> back = held;
        ASSERT_EQ(back.has_value(), given.has_value());
        // For a NaN only being one is asked, not which bits it has, so the kept payload may
        // change.
        if (given && std::isnan(*given)) {
            EXPECT_TRUE(std::isnan(*held));
        } else if (given) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(*held), std::bit_cast<std::uint64_t>(*given)); // -0.0 stays -0.0
            EXPECT_EQ(held.value(), *given);
        } else {
            EXPECT_THROW((void)held.value(), std::bad_optional_access);
        }
        // Skipped for NaN, where the equality would fail even if the right value came back.
        if (!given || !std::isnan(*given)) EXPECT_EQ(held.value_or(7.0), given.value_or(7.0));
        // Two NaNs are unequal, even a value with itself, and none is less than every value, NaN
        // included. Equality is also tried against the plain optional, without converting it
        // first.
        for (const std::optional<double>& other : cases) {
            const OptionalReal b = other;
            EXPECT_EQ(held == b, given == other);
            EXPECT_EQ(held == other, given == other);
            EXPECT_EQ(held != b, given != other);
            EXPECT_EQ(held < b, given < other);
            EXPECT_EQ(held > b, given > other);
        }
        EXPECT_EQ(held == std::nullopt, !given.has_value());
    }

    OptionalReal cleared = 2.0;
    cleared = std::nullopt;
    EXPECT_FALSE(cleared.has_value());
    cleared = 3.0;
    cleared.reset();
    EXPECT_FALSE(cleared.has_value());
    // Leaves no room for a separate flag beside the double: "none" has to be encoded in its bits.
    static_assert(sizeof(OptionalReal) == 8);
}

} // namespace
