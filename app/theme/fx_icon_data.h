#pragma once

#include <QSet>
#include <QStringList>

namespace app {

// One icon: SVG path data on a 24-unit grid, drawn in order; the paths whose indexes are in
// `filled` are filled and then outlined, the others only outlined.
struct FxIconData {
    QStringList paths;
    QSet<int> filled;

    bool isEmpty() const { return paths.isEmpty(); }
};

} // namespace app
