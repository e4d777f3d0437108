/*
 * Answers per band whether it can be dynamic, from the build's own reason, which probe reads once
 * and keeps. A band's shape is judged first, then its place, and the build last, so the first
 * obstacle found gives the sentence.
 */
#include "app/eq/eq_capabilities.h"

#include "app/eq/eq_filter_support.h"

namespace app {

EqCapabilities EqCapabilities::probe() {
    EqCapabilities capabilities;
    capabilities.noDynamicFilter_ = EqFilterSupport::whyNoDynamicFilter();
    return capabilities;
}

std::optional<QString> EqCapabilities::whyNotDynamic(const EqBand& band) const {
    switch (band.shape) {
    case EqShape::bell:
    case EqShape::lowShelf:
    case EqShape::highShelf: break;
    case EqShape::tilt: return QStringLiteral("A tilt can’t be dynamic. Use a shelf or a bell.");
    default: return QStringLiteral("This shape has no gain, so it can’t be dynamic.");
    }
    if (band.place != EqPlace::both) return QStringLiteral("Only a band on both channels can be dynamic.");
    return noDynamicFilter_;
}

} // namespace app
