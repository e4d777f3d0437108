#pragma once

#include "app/ui/fx/pages/content_motion.h"
#include "app/ui/fx/pages/wheel_glide.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace ks {
class Clock;
class ClockTimer;
}

namespace app {

// Smooth mouse-wheel scrolling for a Flickable (a list, a grid): a notch of a mouse wheel glides
// the content over 180 ms on an ease-out-cubic curve instead of jumping, notches during a glide
// add up, and fine input (touchpads, precision wheels) moves the content directly. Put it beside
// the view: `SmoothWheel { flickable: list }`. A view without a scroll bar of its own gets the
// toolkit's (FxScrollBar), and a mouse drag no longer scrolls the view (see MouseDragGuard in its source).
// While the content moves, the shell card the view lies in draws it straight (ContentMotion).
class SmoothWheel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)
    Q_PROPERTY(bool gliding READ gliding NOTIFY glidingChanged)

public:
    // The step of one notch of a mouse wheel (an angle of 120), in logical pixels.
    static constexpr double notchStep = 100;

    explicit SmoothWheel(QObject* parent = nullptr);
    ~SmoothWheel() override;

    QQuickItem* flickable() const { return flickable_; }
    void setFlickable(QQuickItem* flickable);
    bool gliding() const { return glide_.gliding(); }

    // One step as the wheel gives it; answers whether it was taken.
    Q_INVOKABLE bool pointerScroll(double delta);

    // Tests drive the glides with their own clock.
    static void setClock(ks::Clock& clock);

Q_SIGNALS:
    void flickableChanged();
    void glidingChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();
    void stopTicking();
    double minExtent() const;
    double maxExtent() const;
    double offset() const;
    void setOffset(double y);

    QPointer<QQuickItem> flickable_;
    WheelGlide glide_;
    ContentMotion motion_;
    std::unique_ptr<ks::ClockTimer> ticker_;
};

} // namespace app
