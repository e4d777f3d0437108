#pragma once

#include <cstddef>
#include <functional>
#include <queue>
#include <vector>

namespace app {

// The value at one rank of a growing collection of numbers, as sorting them all would give it,
// for a fraction of the count that it is asked with: round(fraction · (count − 1)) from the
// smallest. Every number added and every answer cost a logarithm of the count rather than a
// sort, so that asking again as the collection grows stays linear in its length.
class RankTracker {
public:
    explicit RankTracker(double fraction) : fraction_(fraction) {}

    void add(double value);
    std::size_t count() const { return below_.size() + above_.size(); }
    // The value at the rank; the collection must not be empty.
    double value();

private:
    double fraction_;
    std::priority_queue<double> below_;                                          // the rank and smaller
    std::priority_queue<double, std::vector<double>, std::greater<double>> above_; // the rest
};

} // namespace app
