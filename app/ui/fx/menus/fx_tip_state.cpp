/*
 * Runs one timer that decides when a tip shows: enter() starts it, its timeout shows the tip, and
 * leave() stops it, hides the tip and notes the time for the next enter() of any tip.
 */
#include "app/ui/fx/menus/fx_tip_state.h"

namespace app {

namespace {
// The steady time at which a tip was last hidden, shared by every tip.
std::optional<qint64>& lastHiddenMs() {
    static std::optional<qint64> value;
    return value;
}
} // namespace

FxTipState::FxTipState(QObject* parent) : FxTipState(ks::Clock::system(), parent) {}

FxTipState::FxTipState(ks::Clock& clock, QObject* parent) : QObject(parent), clock_(clock), timer_(clock.makeTimer()) {
    timer_->onTimeout = [this] {
        if (enabled_ && !showing_) setShowing(true);
    };
}

FxTipState::~FxTipState() = default;

void FxTipState::forgetLastHidden() {
    lastHiddenMs().reset();
}

void FxTipState::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (!on) leave();
    emit enabledChanged();
}

void FxTipState::enter() {
    if (!enabled_) return;
    const auto& hidden = lastHiddenMs();
    // Hidden at 1000 ms, an enter at 1399 waits 40 ms; at 1400 the difference is no longer below
    // 400, so it waits 500.
    const bool following = hidden && clock_.monotonicMs() - *hidden < followWindowMs;
    timer_->stop();
    timer_->start(following ? followMs : restMs);
}

void FxTipState::leave() {
    timer_->stop();
    // A tip that never showed must not record a hide time, or the next one would come too early.
    if (!showing_) return;
    setShowing(false);
    lastHiddenMs() = clock_.monotonicMs();
}

void FxTipState::setShowing(bool on) {
    if (showing_ == on) return;
    showing_ = on;
    emit showingChanged();
}

} // namespace app
