/*
 * Reduces a cast controller's changes to one stored flag: setController swaps the connection and
 * calls follow at once, and follow signals when the flag flips.
 */
#include "app/ui/now_playing/bar/speaker_state.h"

#include "app/cast/cast_controller.h"

namespace app {

QObject* SpeakerState::controller() const { return controller_.data(); }

void SpeakerState::setController(QObject* controller) {
    auto* given = qobject_cast<CastController*>(controller);
    if (given == controller_) return;
    if (controller_) disconnect(controller_, nullptr, this, nullptr);
    controller_ = given;
    if (controller_) connect(controller_, &CastController::changed, this, &SpeakerState::follow);
    follow();
}

void SpeakerState::follow() {
    // No controller, or one already destroyed, reads as not on a speaker.
    const bool now = controller_ && controller_->playingOn();
    if (now == onSpeaker_) return;
    onSpeaker_ = now;
    Q_EMIT onSpeakerChanged();
}

} // namespace app
