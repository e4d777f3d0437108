#pragma once

#include "ks_core/models/time_values.h"

#include <QColor>
#include <QList>

namespace app {

// The rules of the elastic progress bar that follows and moves the play position (and, with a
// solid colour, the volume): its fill for a position, the seek gradient, and how close to the end
// a drag may go.
class SeekBar {
public:
    static constexpr double trackStretch = 50; // the elastic's largest stretch on the seek bar

    // What the bar shows and allows for the current track at that position.
    struct Inputs {
        double value = 0;     // filled fraction
        bool enabled = false; // a track of at least 1 ms
        double dragLimit = 1; // highest fraction a drag seeks to
    };
    static Inputs forTrack(ks::Duration position, ks::Duration duration);

    // A drag stops short of the end by a tenth of the track, but by at most 5 s.
    static double dragMax(ks::Duration duration);
    // The fraction a pointer at x points at, kept within 0..1.
    static double fractionAt(double x, double width);

    // The seek gradient's four stops, left to right, and its colour at a fraction.
    static const QList<QColor>& gradient();
    static QColor at(double fraction);
};

} // namespace app
