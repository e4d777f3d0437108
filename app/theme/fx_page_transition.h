#pragma once

namespace app {

// How a route change is drawn, as functions of the two animations: the page's own (0 to 1 while
// it enters) and the one of a page covering it (0 to 1 while it is covered). The page sits on a
// layer that absorbs the pointer; over it a veil in `panel` sinks a covered page into the panel.
struct FxPageTransition {
    // The entering page fades in over 0.15 to 1.0 of its animation (ease-out cubic).
    static double enterOpacity(double own);
    // ... and slides up from 2 % of its height below its place (ease-out cubic): the offset as a
    // fraction of the page's height.
    static double enterOffset(double own);
    // A covered page scales about its centre from 1.0 to 0.97 (ease-out).
    static double coveredScale(double covering);
    // The veil over a covered page fades in over 0 to 0.65 of the covering animation (ease-out).
    static double veilOpacity(double covering);

    static double easeOutCubic(double t);
    static double easeOut(double t);
    // The value of a curve over the part [begin, end] of an animation.
    static double interval(double t, double begin, double end, double (*curve)(double));
};

} // namespace app
