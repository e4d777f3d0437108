/*
 * Drives Qt's animations from a 16 ms timer, reporting the time since the run began plus whatever
 * was skipped.
 */
#include "tests/scenes/animation_watch.h"

#include <QTimerEvent>

AnimationWatch::AnimationWatch() { install(); }

AnimationWatch::~AnimationWatch() { uninstall(); }

void AnimationWatch::skipAhead(qint64 ms) {
    if (!isRunning()) return;
    skipped_ += ms;
    advance();
}

qint64 AnimationWatch::elapsed() const { return isRunning() ? running_.elapsed() + skipped_ : 0; }

// The skipped time is cleared with each start, so one run's jump never carries into the next.
void AnimationWatch::start() {
    running_.start();
    skipped_ = 0;
    QAnimationDriver::start();
    ticks_.start(16, Qt::PreciseTimer, this);
}

void AnimationWatch::stop() {
    ticks_.stop();
    QAnimationDriver::stop();
}

void AnimationWatch::timerEvent(QTimerEvent* event) {
    if (event->timerId() != ticks_.timerId()) {
        QAnimationDriver::timerEvent(event);
        return;
    }
    advance();
}
