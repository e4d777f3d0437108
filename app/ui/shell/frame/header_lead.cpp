/*
 * Compares each pair of widths with the last one: a minimum going from 200 to 60 at an unchanged
 * inner width clears jump, and an unchanged minimum leaves it as it was.
 */
#include "app/ui/shell/frame/header_lead.h"

namespace app {

void HeaderLead::update(double minimumWidth, double innerWidth) {
    bool jump = jump_;
    if (!minimum_) jump = true;
    else if (*minimum_ != minimumWidth) jump = !inner_ || *inner_ != innerWidth;
    minimum_ = minimumWidth;
    inner_ = innerWidth;
    if (jump == jump_) return;
    jump_ = jump;
    Q_EMIT changed();
}

} // namespace app
