/*
 * Hands each QML call to the static rules of SeekBar and TrackRoll and keeps no state, so a change
 * to a colour or curve belongs there and reaches QML through these forwards.
 */
#include "app/ui/now_playing/bar/now_playing_kit.h"

#include "app/ui/now_playing/bar/seek_bar.h"
#include "app/ui/now_playing/bar/track_roll.h"

namespace app {

QVariantList NowPlayingKit::seekGradient() const {
    QVariantList stops;
    for (const QColor& colour : SeekBar::gradient()) stops.append(colour);
    return stops;
}

QColor NowPlayingKit::seekColourAt(double fraction) const { return SeekBar::at(fraction); }

double NowPlayingKit::rollOffset(int entryDirection, int exitDirection, double c, double a) const {
    return TrackRoll::offset(entryDirection, exitDirection, c, a);
}

double NowPlayingKit::rollOpacity(double c, double a) const { return TrackRoll::opacity(c, a); }

} // namespace app
