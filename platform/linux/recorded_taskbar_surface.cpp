/*
 * Stores the latest buttons and pictures in members, and accepts buttons once through addButtons
 * before updateButtons may replace them.
 */
#include "platform/linux/recorded_taskbar_surface.h"

#include <QMetaObject>

namespace platform {

RecordedTaskbarSurface::RecordedTaskbarSurface() {
    // Queued, so the signal comes from the event loop, after the creator has had time to connect
    // to it.
    QMetaObject::invokeMethod(this, &TaskbarSurface::entryCreated, Qt::QueuedConnection);
}

bool RecordedTaskbarSurface::addButtons(const QList<Button>& buttons) {
    if (refusing_ || added_) return false;
    buttons_ = buttons;
    added_ = true;
    return true;
}

bool RecordedTaskbarSurface::updateButtons(const QList<Button>& buttons) {
    if (refusing_ || !added_) return false;
    buttons_ = buttons;
    return true;
}

void RecordedTaskbarSurface::setIconicLivePreview(const QImage& picture, std::optional<QPoint> offset) {
    livePreview_ = picture;
    livePreviewOffset_ = offset;
}

std::unique_ptr<TaskbarSurface> TaskbarSurface::create(QWindow*) { return std::make_unique<RecordedTaskbarSurface>(); }

} // namespace platform
