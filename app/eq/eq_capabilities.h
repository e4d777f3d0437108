#pragma once

#include "app/eq/eq_band.h"

#include <QString>

#include <optional>

namespace app {

// What the filter engine can do of what the equalizer offers.
class EqCapabilities {
public:
    // Probes the filters of this build.
    static EqCapabilities probe();

    // Whether any band can be dynamic with this build.
    bool dynamicBands() const { return !noDynamicFilter_; }
    // Why this band can't be dynamic, as a sentence, or none when it can.
    std::optional<QString> whyNotDynamic(const EqBand& band) const;

private:
    std::optional<QString> noDynamicFilter_;
};

} // namespace app
