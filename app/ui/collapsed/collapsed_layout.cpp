/*
 * Works out the column widths from the total width: 800 gives a left column of 360 and a pane
 * column of 439 beside the divider.
 */
#include "app/ui/collapsed/collapsed_layout.h"

#include <algorithm>

namespace app {

CollapsedLayout CollapsedLayout::of(double width) {
    CollapsedLayout layout;
    layout.wide = width >= wideFrom;
    if (!layout.wide) {
        layout.paneWidth = std::max(0.0, width);
        return layout;
    }
    layout.leftWidth = std::clamp(leftShare * width, leftMin, leftMax);
    layout.paneWidth = std::max(0.0, width - layout.leftWidth - 1);
    return layout;
}

} // namespace app
