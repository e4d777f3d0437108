#include "app/visualizer/analysis/rank_tracker.h"

#include <cmath>

namespace app {

void RankTracker::add(double value) {
    // Everything below is at most everything above, so a new number joins the side it fits.
    if (below_.empty() || value <= below_.top()) below_.push(value);
    else above_.push(value);
}

double RankTracker::value() {
    const std::size_t wanted = std::size_t(std::lround(fraction_ * double(count() - 1))) + 1;
    while (below_.size() > wanted) {
        above_.push(below_.top());
        below_.pop();
    }
    while (below_.size() < wanted) {
        below_.push(above_.top());
        above_.pop();
    }
    return below_.top();
}

} // namespace app
