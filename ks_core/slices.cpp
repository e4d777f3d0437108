/*
 * Measures a loop's budget from a monotonic clock reading, renewed after each pause so that time
 * spent waiting is not counted.
 */
#include "ks_core/slices.h"

#include "ks_core/base/gone_error.h"

#include <QCoroTimer>

#include <chrono>

namespace ks {

Slicer::Slicer(const Clock& clock) : clock_(clock), startUs_(clock.monotonicUs()) {}

Slicer::Slicer(const Clock& clock, std::weak_ptr<const void> owner)
    : clock_(clock), startUs_(clock.monotonicUs()), watchesOwner_(true), owner_(std::move(owner)) {}

QCoro::Task<void> Slicer::pause() {
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // The flag is needed because a default weak_ptr also reports expired, which would stop slicers
    // that have no owner.
    if (watchesOwner_ && owner_.expired()) throw GoneError(QStringLiteral("The work was left when what it worked in closed."));
    startUs_ = clock_.monotonicUs();
}

} // namespace ks
