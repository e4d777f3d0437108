#include "ks_core/slices.h"

#include <QCoroTimer>

#include <chrono>

namespace ks {

Slicer::Slicer(const Clock& clock) : clock_(clock), startUs_(clock.monotonicUs()) {}

QCoro::Task<void> Slicer::pause() {
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    startUs_ = clock_.monotonicUs();
}

} // namespace ks
