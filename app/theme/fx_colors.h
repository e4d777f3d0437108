#pragma once

#include "app/theme/codec_family.h"

#include <QColor>

#include <map>
#include <optional>

namespace app {

// The colours of one codec family's format badge. Without their own hi-res colours, hi-res
// numbers are drawn in lime on the lime wash.
struct FxCap {
    QColor fill;
    QColor ink;
    std::optional<QColor> hiRes;
    std::optional<QColor> hiResWash;
};

// The one palette of the app: a dark theme with a violet accent and a lime highlight.
struct FxColors {
    QColor surface;
    QColor base;
    QColor panel;
    QColor raised;
    QColor raisedHigh;
    QColor divider;
    QColor line;
    QColor text;
    QColor sub;
    QColor dim;
    QColor accent;
    QColor onAccent;
    QColor accentSoft;
    QColor rose;
    QColor lime;
    QColor limeWash;
    QColor limeText;
    QColor onLime;
    QColor limeEdge;
    QColor warn;
    QColor danger;
    QColor shadow;
    std::map<CodecFamily, FxCap> caps;

    static const FxColors& standard();

    // The cap of a family; every family has one.
    const FxCap& cap(CodecFamily family) const;
    // The colour of hi-res numbers of a family: its own, else lime; and the wash behind them.
    QColor hiResOf(CodecFamily family) const;
    QColor hiResWashOf(CodecFamily family) const;
};

} // namespace app
