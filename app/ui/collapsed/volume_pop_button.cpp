/*
 * Converts pointer heights and wheel turns on a vertical slider into volumes within 0..1 and hands
 * them to the embedded volume control. Its change signal is forwarded as this model's own, so one
 * signal covers both the volume and the open flag kept here.
 */
#include "app/ui/collapsed/volume_pop_button.h"

#include <algorithm>

namespace app {

// Height 68 gives (136 - 8 - 68) / 120 = 0.5.
double VolumePopButtonModel::valueAt(double y) {
    return std::clamp((sliderHeight - trackInset - y) / trackLength, 0.0, 1.0);
}

// One notch down, 100 pixels, takes 0.5 to 0.4.
double VolumePopButtonModel::afterScroll(double volume, double scrolled) {
    return std::clamp(volume - scrolled / pixelsPerVolume, 0.0, 1.0);
}

double VolumePopButtonModel::scrolledDown(QPointF pixelDelta, QPointF angleDelta) {
    // Qt counts a turn away from the user (scrolling up) as positive.
    if (pixelDelta.y() != 0) return -pixelDelta.y();
    return -angleDelta.y() / 120.0 * pixelsPerNotch;
}

VolumePopButtonModel::VolumePopButtonModel(QObject* parent) : QObject(parent) {
    connect(&volume_, &VolumeControlModel::changed, this, &VolumePopButtonModel::changed);
}

QString VolumePopButtonModel::tone() const {
    if (open_) return QStringLiteral("accent");
    return muted() ? QStringLiteral("dim") : QStringLiteral("sub");
}

void VolumePopButtonModel::setOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    Q_EMIT changed();
}

void VolumePopButtonModel::toggleOpen() { setOpen(!open_); }

void VolumePopButtonModel::close() { setOpen(false); }

void VolumePopButtonModel::wheel(QPointF pixelDelta, QPointF angleDelta) {
    const double scrolled = scrolledDown(pixelDelta, angleDelta);
    if (scrolled == 0 || !volume_.service()) return;
    const double next = afterScroll(volume(), scrolled);
    // At either end of the range the clamp returns the same volume, and no set is issued.
    if (next != volume()) volume_.setVolume(next);
}

void VolumePopButtonModel::setVolumeAt(double y) { volume_.setVolume(valueAt(y)); }

} // namespace app
