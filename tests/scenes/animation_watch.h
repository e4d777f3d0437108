#pragma once

#include <QAnimationDriver>
#include <QBasicTimer>
#include <QElapsedTimer>

// The animation clock of the scene renderer: it advances Qt's animations about every 16 ms while
// any of them runs, as Qt's own clock does, and stops when the last one ends, so that the
// renderer can tell when a scene's animations have stopped. For a scene that moves for ever (a
// spinner, a playing track's bars) it can move the animations' time on at once, so that every
// animation with an end has ended. It must be installed before the first window is made, with
// the single-threaded render loop (which keeps no clock of its own).
class AnimationWatch : public QAnimationDriver {
public:
    AnimationWatch();
    ~AnimationWatch() override;

    // Whether an animation runs now.
    bool animating() const { return isRunning(); }
    // Moves the running animations' time on by `ms` now.
    void skipAhead(qint64 ms);

    qint64 elapsed() const override;

protected:
    void start() override;
    void stop() override;
    void timerEvent(QTimerEvent* event) override;

private:
    QBasicTimer ticks_;
    QElapsedTimer running_;
    qint64 skipped_ = 0;
};
