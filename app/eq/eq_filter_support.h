#pragma once

#include "app/eq/eq_chain.h"

#include <QString>

#include <optional>

namespace app {

// The two sets of options FFmpeg's dynamic equalizer has had. FFmpeg 6 and later act above or
// below the threshold ("cutabove", "boostabove"), with a ratio below 1, a working range, the
// detection filter's type and "auto"; FFmpeg 5.1 has only "cut" and "boost" above the threshold,
// a ratio from 1 to 20 and a range that it does not apply.
enum class EqDynamicForm { aboveModes, cutBoost };

// What the FFmpeg filters of this build can do of what the equalizer's chain asks of them.
class EqFilterSupport {
public:
    // The form of the dynamic filter that this build's filter takes with every option and value
    // the chain gives it, the newer one first; none when it takes neither. Probed once.
    static const std::optional<EqDynamicForm>& dynamicForm();
    // Why no band can become a dynamic filter with this build (the newer form's refusal), or none
    // when one of the forms is taken. Probed once.
    static const std::optional<QString>& whyNoDynamicFilter();

    // Why the filter cannot be built as given, as a sentence; none when it can.
    static std::optional<QString> whyNot(const EqFilter& filter);
};

} // namespace app
