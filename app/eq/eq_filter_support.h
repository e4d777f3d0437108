#pragma once

#include "app/eq/eq_chain.h"

#include <QString>

#include <optional>

namespace app {

// What the FFmpeg filters of this build can do of what the equalizer's chain asks of them.
class EqFilterSupport {
public:
    // Why no band can become a dynamic filter with this build, or none when every option and
    // value the chain gives the dynamic filter is taken. Probed once.
    static const std::optional<QString>& whyNoDynamicFilter();

    // Why the filter cannot be built as given, as a sentence; none when it can.
    static std::optional<QString> whyNot(const EqFilter& filter);
};

} // namespace app
