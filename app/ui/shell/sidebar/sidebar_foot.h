#pragma once

#include "app/ui/fx/menus/fx_menu_entry.h"

#include <QList>

namespace app {

class AppSettings;

// The heights of the sidebar's foot: closed, open, and the height at a point of its opening.
struct FootHeights {
    double closed = 0;
    double open = 0;

    // `below` is the sidebar's height under its top inset.
    static FootHeights of(bool collapsed, double below);
    // At the opening's value `t` (0 closed, 1 open), eased out.
    double at(double t) const;
};

double easeOutCubic(double t);

// The analyzer's right-click menu over the settings: the spectrum or scope and the bands and
// speed in the full sidebar, the meter and range in the collapsed one.
QList<FxMenuEntry> analyzerMenu(AppSettings& settings, bool collapsed);

// The foot's two buttons' tips.
struct FootTip {
    QString title;
    QString text;
};
FootTip analyzerTip(bool open);
FootTip collapseTip(bool collapsed, bool narrow, bool collapsedSetting);

} // namespace app
