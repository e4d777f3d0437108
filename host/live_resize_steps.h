#pragma once

#include "ks_core/base/clock.h"

#include <QSize>

#include <functional>
#include <optional>

namespace host {

// The engine's view inside the main window. Sizes are physical pixels; the view always sits at
// the client area's top-left corner.
class ResizableView {
public:
    virtual ~ResizableView() = default;

    virtual QSize clientSize() const = 0;
    virtual QSize viewSize() const = 0;
    // The full size of the monitor nearest to the window.
    virtual QSize monitorSize() const = 0;
    virtual void setViewSize(QSize size) = 0;
};

// Keeps a window drag smooth: while the user drags an edge, the view is not resized on every
// step. It grows in large steps (at least 256 pixels more than the client area, and at least the
// monitor's size) only when the client area outgrows it, and the app is told which part of the
// view is visible; when the drag ends the view takes the client size again and the app is told
// so with no size.
class LiveResizeSteps {
public:
    enum class SizeKind { restored, minimised, maximised };

    static constexpr int growthMargin = 256;
    static constexpr qint64 slowGrowthMs = 100;

    // report gets the visible size during a drag, and none when the drag is over.
    using Report = std::function<void(std::optional<QSize> visible)>;

    LiveResizeSteps(ResizableView& view, ks::Clock& clock, Report report);

    void enterSizeMove();
    void exitSizeMove();
    void dpiChanged();
    // The client area changed size.
    void sized(SizeKind kind);
    void endLiveResize();

    bool inSizeMove() const { return inSizeMove_; }
    bool liveActive() const { return liveActive_; }
    bool slowResize() const { return slowResize_; }

private:
    void dragStep();

    ResizableView& view_;
    ks::Clock& clock_;
    Report report_;
    bool inSizeMove_ = false;
    bool liveActive_ = false;
    bool dpiChangedInMove_ = false;
    bool slowResize_ = false;
    QSize grownFrom_;
};

} // namespace host
