/*
 * Opens and closes a card after a delay, with one timer serving both directions. Each pointer
 * report, and each button release, ends in heard(), which restarts the timer when the wanted state
 * differs from up(). Closing takes two steps: close() turns forward_ off, and closed() later drops
 * shown_.
 */
#include "app/ui/now_playing/bar/levelling_hover.h"

#include "app/cast/cast_controller.h"
#include "app/state/app_settings.h"

namespace app {
namespace {

ks::Clock*& hoverClock() {
    static ks::Clock* clock = &ks::Clock::system();
    return clock;
}

} // namespace

LevellingHover::LevellingHover(QObject* parent) : QObject(parent), timer_(hoverClock()->makeTimer()) {
    timer_->onTimeout = [this] {
        if (wantUp_) open();
        else close();
    };
}

LevellingHover::~LevellingHover() { timer_->stop(); }

void LevellingHover::setClock(ks::Clock& clock) { hoverClock() = &clock; }

QObject* LevellingHover::settings() const { return settings_.data(); }

void LevellingHover::setSettings(QObject* settings) {
    settings_ = qobject_cast<AppSettings*>(settings);
    Q_EMIT changed();
}

QObject* LevellingHover::castController() const { return cast_.data(); }

void LevellingHover::setCastController(QObject* controller) {
    cast_ = qobject_cast<CastController*>(controller);
    Q_EMIT changed();
}

bool LevellingHover::pending() const { return timer_->isActive(); }

void LevellingHover::overControl(bool over) {
    overControl_ = over;
    heard();
}

void LevellingHover::overCard(bool over) {
    overCard_ = over;
    heard();
}

void LevellingHover::buttonDown() { pressed_ = true; }

void LevellingHover::buttonUp() {
    pressed_ = false;
    heard();
}

void LevellingHover::heard() {
    // Stopping first lets a new report cancel a pending change: moving from control to card within
    // 220 ms finds wanted equal to up(), and the card stays.
    timer_->stop();
    // A held button (a drag of the slider that left the control) keeps the card as it is.
    const bool wanted = overControl_ || overCard_ || (pressed_ && up());
    if (wanted == up()) return;
    wantUp_ = wanted;
    timer_->start(wanted ? openMs : closeMs);
}

void LevellingHover::open() {
    // A refused opening is not retried; the timer starts again only with a further report.
    if (!onScreen_ || !settings_ || (cast_ && cast_->playingOn())) return;
    shown_ = true;
    forward_ = true;
    Q_EMIT changed();
}

void LevellingHover::close() {
    if (!onScreen_ || !shown_) return;
    forward_ = false;
    Q_EMIT changed();
}

void LevellingHover::closed() {
    // forward_ is true again if the card reopened during its closing animation, so a late report
    // cannot hide it.
    if (forward_ || !shown_) return;
    shown_ = false;
    Q_EMIT changed();
}

} // namespace app
