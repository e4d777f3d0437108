#pragma once

#include <QSizeF>

namespace app {

// How the collapsed player lays out its pane area of a given width: wide from 660 px on, with
// now playing in a left column of 45 % of the width kept between 320 and 440 px; narrow below,
// where the panes take the whole area.
struct CollapsedLayout {
    static constexpr double wideFrom = 660;
    static constexpr double leftMin = 320;
    static constexpr double leftMax = 440;
    static constexpr double leftShare = 0.45;

    bool wide = false;
    double leftWidth = 0; // 0 when narrow
    double paneWidth = 0; // the pane column, right of the 1 px divider when wide

    static CollapsedLayout of(double width);
};

} // namespace app
