#pragma once

#include "ks_core/models/time_values.h"

#include <QColor>
#include <QList>
#include <QString>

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

// The texts beside the seek bar: the elapsed time, the time left, and the text a time slot is
// measured with, so that the bar never moves while the digits change.
class SeekRow {
public:
    static constexpr double minimumSlot = 38;

    static QString elapsed(ks::Duration position);
    // "-" and the time left; empty without a duration.
    static QString remaining(ks::Duration position, ks::Duration duration);
    // "-" and the duration with every digit written as 0.
    static QString slotText(ks::Duration duration);
};

} // namespace app
