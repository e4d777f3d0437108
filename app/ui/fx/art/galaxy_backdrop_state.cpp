/*
 * Switches the backdrop between live frames and periodic stills, and holds the sky that both are
 * drawn from. Changes to program, motion, stage or settling go through wake, which picks the mode;
 * live frames then arrive through tick and rest steps through restTimer_. Both advance sky_ by
 * clamped clock time. When tick finds the sky at rest it hands over to resting, and a pulse that
 * stirs the sky hands back.
 */
#include "app/ui/fx/art/galaxy_backdrop_state.h"

#include "ks_core/base/log.h"

#include <algorithm>

namespace app {

GalaxyBackdropState::GalaxyBackdropState(QObject* parent) : GalaxyBackdropState(ks::Clock::system(), parent) {}

GalaxyBackdropState::GalaxyBackdropState(ks::Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock), restTimer_(clock.makeTimer()), resizeTimer_(clock.makeTimer()) {
    restTimer_->setRepeating(true);
    restTimer_->onTimeout = [this] { restStep(); };
    resizeTimer_->onTimeout = [this] {
        // A moving sky needs no still here, because startRest asks for one once it comes to rest
        // on stage.
        if (sky_.atRest()) renderStill();
    };
}

GalaxyBackdropState::~GalaxyBackdropState() {
    // Both callbacks capture this, so the timers stop before the members they use are destroyed.
    restTimer_->stop();
    resizeTimer_->stop();
}

void GalaxyBackdropState::setProgramReady(bool ready) {
    if (programReady_ == ready) return;
    programReady_ = ready;
    emit environmentChanged();
    wake();
}

void GalaxyBackdropState::setReducedMotion(bool reduced) {
    if (reducedMotion_ == reduced) return;
    reducedMotion_ = reduced;
    emit environmentChanged();
    wake();
}

void GalaxyBackdropState::setOnStage(bool onStage) {
    if (onStage_ == onStage) return;
    onStage_ = onStage;
    emit environmentChanged();
    wake();
}

void GalaxyBackdropState::setSettled(bool settled) {
    if (settled_ == settled) return;
    settled_ = settled;
    emit environmentChanged();
    wake();
}

// Does not call wake: the mode stays as it is, and restStep skips its work while the application
// is hidden.
void GalaxyBackdropState::setAppVisible(bool visible) {
    if (appVisible_ == visible) return;
    appVisible_ = visible;
    emit environmentChanged();
}

void GalaxyBackdropState::setSize(QSizeF size) {
    if (size_ == size) return;
    size_ = size;
    emit sizeChanged();
    // Resize storms are debounced: one still at the final size.
    resizeTimer_->start(resizeDebounceMs);
}

void GalaxyBackdropState::setStrength(double strength) {
    if (strength_ == strength) return;
    strength_ = strength;
    emit skyChanged();
}

QVariantList GalaxyBackdropState::uniforms() const {
    QVariantList values;
    for (float value : sky_.uniforms(size_.width(), size_.height(), strength_)) values << double(value);
    return values;
}

void GalaxyBackdropState::pulse() {
    if (reducedMotion_) return;
    sky_.pulse();
    emit skyChanged();
    wake();
}

void GalaxyBackdropState::tick() {
    if (!live_) return;
    const qint64 now = clock_.monotonicUs();
    // The first tick has no earlier frame to measure from, so it counts as 1/60 s. Later gaps are
    // clamped: after a 200 ms stall the sky moves on by 0.05 s instead of jumping.
    const double dt = firstTick_ ? 1.0 / 60 : std::clamp((now - lastTickUs_) / 1e6, 0.0005, 0.05);
    firstTick_ = false;
    lastTickUs_ = now;
    sky_.advance(dt);
    emit skyChanged();
    if (sky_.atRest()) {
        stopLive();
        wake();
    }
}

void GalaxyBackdropState::wake() {
    if (!programReady_ || failed_) return;
    // Reduced motion runs neither mode: the sky goes straight to revealed with no energy, and a
    // single still is asked for.
    if (reducedMotion_) {
        sky_.reveal = 1;
        sky_.energy = 0;
        stopLive();
        stopRest();
        emit skyChanged();
        renderStill();
        return;
    }
    if (onStage_) {
        if (sky_.atRest()) {
            stopLive();
            startRest();
        } else {
            stopRest();
            startLive();
        }
        return;
    }
    stopLive();
    stopRest();
}

void GalaxyBackdropState::startLive() {
    if (live_) return;
    firstTick_ = true;
    lastTickUs_ = clock_.monotonicUs();
    setMode(true, resting_);
}

void GalaxyBackdropState::stopLive() {
    if (live_) setMode(false, resting_);
}

void GalaxyBackdropState::startRest() {
    if (resting_) return;
    lastRestUs_ = clock_.monotonicUs();
    restTimer_->start(restIntervalMs);
    setMode(live_, true);
    renderStill();
}

void GalaxyBackdropState::stopRest() {
    if (!resting_) return;
    restTimer_->stop();
    setMode(live_, false);
}

void GalaxyBackdropState::restStep() {
    if (!appVisible_) return;
    const qint64 now = clock_.monotonicUs();
    // lastRestUs_ does not move while the application is hidden, so the first step after its
    // return could span minutes; the clamp limits it to 1 s.
    const double dt = std::clamp((now - lastRestUs_) / 1e6, 0.0, 1.0);
    sky_.advance(dt);
    lastRestUs_ = now;
    renderStill();
}

void GalaxyBackdropState::renderStill() {
    // A request refused here is not queued. While resting, the next restStep asks again, which
    // covers a page that settles later.
    if (!programReady_ || failed_ || !settled_ || size_.width() <= 0 || size_.height() <= 0) return;
    ++stillsAsked_;
    emit stillWanted();
}

void GalaxyBackdropState::stillRendered() {
    hasStill_ = true;
    emit skyChanged();
}

void GalaxyBackdropState::stillFailed(const QString& error) {
    ks::debugLog(QStringLiteral("galaxy still failed: ") + error);
    stopLive();
    stopRest();
    // Nothing in this class clears failed_, so wake and renderStill return early from now on.
    // setMode does not cover this flag, hence the separate modeChanged.
    failed_ = true;
    hasStill_ = false;
    emit modeChanged();
    emit skyChanged();
}

void GalaxyBackdropState::programFailed(const QString& error) {
    ks::debugLog(QStringLiteral("galaxy shader unavailable: ") + error);
}

void GalaxyBackdropState::setMode(bool live, bool resting) {
    if (live_ == live && resting_ == resting) return;
    live_ = live;
    resting_ = resting;
    emit modeChanged();
}

} // namespace app
