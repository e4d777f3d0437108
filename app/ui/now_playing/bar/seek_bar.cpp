/*
 * Computes the seek bar's fill, drag limit, pointer fraction and gradient colours from the
 * arguments alone. Track times are cut to whole milliseconds first, and a duration below 1 ms
 * counts as no track, which keeps the divisions away from zero.
 */
#include "app/ui/now_playing/bar/seek_bar.h"

#include <algorithm>
#include <cmath>

namespace app {
namespace {

qint64 wholeMs(ks::Duration duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

} // namespace

SeekBar::Inputs SeekBar::forTrack(ks::Duration position, ks::Duration duration) {
    const qint64 d = wholeMs(duration);
    Inputs inputs;
    inputs.value = d < 1 ? 0.0 : double(wholeMs(position)) / double(d);
    inputs.enabled = d >= 1;
    inputs.dragLimit = dragMax(duration);
    return inputs;
}

double SeekBar::dragMax(ks::Duration duration) {
    const qint64 d = wholeMs(duration);
    if (d < 1) return 1.0;
    // A 30 s track gives up 3000 ms, so the limit is 0.9; a 200 s track gives up the capped 5000
    // ms, so it is 0.975.
    return 1.0 - double(std::min<qint64>(d / 10, 5000)) / double(d);
}

double SeekBar::fractionAt(double x, double width) {
    // Written as a negation so that a NaN width also returns 0.
    if (!(width > 0) || !std::isfinite(x)) return 0.0;
    return std::clamp(x / width, 0.0, 1.0);
}

const QList<QColor>& SeekBar::gradient() {
    static const QList<QColor> stops{QColor::fromRgba(0xFFFFB199), QColor::fromRgba(0xFFFF4F9A),
                                     QColor::fromRgba(0xFFB44BFF), QColor::fromRgba(0xFF8B5CFF)};
    return stops;
}

QColor SeekBar::at(double fraction) {
    if (!std::isfinite(fraction)) fraction = 0;
    const QList<QColor>& stops = gradient();
    // Three segments lie between the four stops: 0.5 becomes 1.5, segment 1 with t 0.5. The clamp
    // puts fraction 1 in segment 2 with t 1, so segment + 1 stays a valid index.
    const int segment = std::clamp(int(std::floor(3 * fraction)), 0, 2);
    const double t = std::clamp(3 * fraction - segment, 0.0, 1.0);
    const QColor& a = stops.at(segment);
    const QColor& b = stops.at(segment + 1);
    const auto mix = [t](double from, double to) { return from + (to - from) * t; };
    return QColor::fromRgbF(float(mix(a.redF(), b.redF())), float(mix(a.greenF(), b.greenF())),
                            float(mix(a.blueF(), b.blueF())), float(mix(a.alphaF(), b.alphaF())));
}

} // namespace app
