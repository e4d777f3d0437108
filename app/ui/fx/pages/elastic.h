#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace ks {
class Clock;
class ClockTimer;
}

namespace app {

// A spring from a displacement to rest: mass 1, stiffness 200 and a damping ratio of 0.45, so
// it swings a little past rest before it settles.
struct ElasticSpring {
    static constexpr double mass = 1;
    static constexpr double stiffness = 200;
    static constexpr double damping = 12.727922061357857;
    static constexpr double tolerance = 1e-3; // of distance and of velocity: settled

    double start = 0;    // displacement at t = 0
    double velocity = 0; // at t = 0, per second

    double at(double seconds) const;
    double velocityAt(double seconds) const;
    bool doneAt(double seconds) const;
};

// The spring state behind the elastic sliders (the seek bar, the volume slider): the track grows
// while hovered or pressed, and a drag past either end stretches it with diminishing give up to a
// limit; on release it springs back. Owners call hover, press, drag and reset; painters follow
// `repaint`. With animations off the track only jumps between its two thicknesses.
class Elastic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double maxStretch READ maxStretch WRITE setMaxStretch NOTIFY repaint)
    Q_PROPERTY(bool animationsOff READ animationsOff WRITE setAnimationsOff NOTIFY repaint)
    Q_PROPERTY(double grow READ grow NOTIFY repaint)
    Q_PROPERTY(double stretch READ stretch NOTIFY repaint)
    Q_PROPERTY(int direction READ direction NOTIFY repaint)
    Q_PROPERTY(double limit READ limit NOTIFY repaint)
    Q_PROPERTY(bool hovering READ hovering NOTIFY repaint)
    Q_PROPERTY(bool pressed READ pressed NOTIFY repaint)

public:
    static constexpr double growMs = 180;

    explicit Elastic(QObject* parent = nullptr);
    ~Elastic() override;

    double maxStretch() const { return maxStretch_; }
    void setMaxStretch(double value);
    bool animationsOff() const { return animationsOff_; }
    void setAnimationsOff(bool off);
    double grow() const { return grow_; }
    double stretch() const { return stretch_; }
    int direction() const { return direction_; }
    double limit() const { return limit_; }
    bool hovering() const { return hovering_; }
    bool pressed() const { return pressed_; }
    bool animating() const { return growAnimation_.has_value() || spring_.has_value(); }

    Q_INVOKABLE void hover(bool on);
    Q_INVOKABLE void press(bool down);
    // The pointer's position along the track and the track's length, in logical pixels.
    Q_INVOKABLE void drag(double position, double length);
    Q_INVOKABLE void reset();
    // Stops every animation; the state keeps its values.
    Q_INVOKABLE void dispose();

    // Tests drive the animations with their own clock (before the first Elastic is made).
    static void setClock(ks::Clock& clock);

Q_SIGNALS:
    void repaint();

private:
    struct GrowAnimation {
        double from = 0;
        double to = 0;
        double startMs = 0;
    };
    struct SpringRun {
        ElasticSpring spring;
        double startMs = 0;
    };

    void syncGrow();
    void springBack();
    void tick();
    void ensureTicking();
    double nowMs() const;
    double stretchVelocity() const;

    ks::Clock& clock_;
    double maxStretch_ = 14;
    bool animationsOff_ = false;
    double grow_ = 0;
    double stretch_ = 0;
    bool hovering_ = false;
    bool pressed_ = false;
    int direction_ = 1;
    double limit_ = 0;
    std::optional<GrowAnimation> growAnimation_;
    std::optional<SpringRun> spring_;
    std::unique_ptr<ks::ClockTimer> ticker_;
};

// Where an elastic track and its parts are drawn, along a horizontal track of `length` and
// `thickness` (a vertical one is turned a quarter turn first).
struct ElasticTrackShape {
    QRectF track;
    double radius = 2;
    double fillStart = 0;
    double fillEnd = 0;
    double thumbRadius = 0; // no thumb when 0.1 or less
    QPointF thumbCentre;
};
ElasticTrackShape elasticTrackShape(double length, double thickness, double value, double stretch, double limit,
                                    double maxStretch, double grow, int direction, bool thumbAlways);
// Whether two shapes draw the same pixels at that device pixel ratio: every edge of the track, the
// fill and the thumb falls on the same device pixel (a thumb of 0.1 px or less is not drawn, so
// where it would be does not count).
bool sameElasticPixels(const ElasticTrackShape& a, const ElasticTrackShape& b, double devicePixelRatio);

} // namespace app
