#include "host/live_resize_steps.h"

#include <algorithm>

namespace host {

LiveResizeSteps::LiveResizeSteps(ResizableView& view, ks::Clock& clock, Report report)
    : view_(view), clock_(clock), report_(std::move(report)) {}

void LiveResizeSteps::enterSizeMove() {
    inSizeMove_ = true;
    dpiChangedInMove_ = false;
}

void LiveResizeSteps::exitSizeMove() {
    inSizeMove_ = false;
    endLiveResize();
}

void LiveResizeSteps::dpiChanged() {
    dpiChangedInMove_ = true;
    endLiveResize();
}

void LiveResizeSteps::sized(SizeKind kind) {
    if (!inSizeMove_ || dpiChangedInMove_ || kind != SizeKind::restored) {
        endLiveResize();
        view_.setViewSize(view_.clientSize());
        return;
    }
    dragStep();
}

void LiveResizeSteps::dragStep() {
    const QSize client = view_.clientSize();
    const QSize current = view_.viewSize();
    report_(client);
    if (client.width() <= current.width() && client.height() <= current.height()) {
        // The view still covers the client area: nothing to resize.
        liveActive_ = liveActive_ || client != current;
        return;
    }
    if (!slowResize_) grownFrom_ = current;
    const QSize monitor = view_.monitorSize();
    liveActive_ = true;
    const qint64 started = clock_.monotonicMs();
    view_.setViewSize(QSize(std::max(client.width() + growthMargin, monitor.width()),
                            std::max(client.height() + growthMargin, monitor.height())));
    slowResize_ = slowResize_ || clock_.monotonicMs() - started >= slowGrowthMs;
}

void LiveResizeSteps::endLiveResize() {
    if (!liveActive_) return;
    const QSize client = view_.clientSize();
    if (slowResize_ && client == grownFrom_) {
        // A slow drag that ends at the view's size from before its last growth: the view is left one
        // pixel taller than the client area, so that it changes size once more, and the drag stays
        // live until the next end brings it to the exact size.
        slowResize_ = false;
        report_(client);
        view_.setViewSize(QSize(client.width(), client.height() + 1));
        return;
    }
    slowResize_ = false;
    liveActive_ = false;
    view_.setViewSize(client);
    report_(std::nullopt);
}

} // namespace host
