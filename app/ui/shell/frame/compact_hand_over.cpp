/*
 * Switches the window as a coroutine: it notes the side panel's state, closes the popover, stores
 * the choice, awaits the mode switch and then reopens the popover. collapse() starts this without
 * waiting, while inFull() awaits it before it runs an action. The object may be gone after an
 * await, so both coroutines go on through a QPointer.
 */
#include "app/ui/shell/frame/compact_hand_over.h"

#include "app/state/app_settings.h"
#include "app/ui/shell/frame/side_panel_state.h"

#include "ks_core/base/detached_task.h"

namespace app {

CompactHandOver::CompactHandOver(QObject* parent) : QObject(parent) {}

void CompactHandOver::setup(AppSettings* settings, SidePanelState* panel, Hooks hooks) {
    settings_ = settings;
    panel_ = panel;
    hooks_ = std::move(hooks);
}

QCoro::Task<void> CompactHandOver::setCollapsed(bool compact) {
    QPointer<CompactHandOver> self(this);
    if (compact && panel_) {
        // Read before hideAtOnce(), so that the compact player gets the panel's state from before
        // the switch.
        const bool lyrics = panel_->lyricsShown();
        if (lyrics != lyricsWhenCollapsed_) {
            lyricsWhenCollapsed_ = lyrics;
            Q_EMIT lyricsWhenCollapsedChanged();
        }
        panel_->hideAtOnce();
    }
    // The popover goes along into a window of its own only where second windows exist.
    const bool reopen = compact && hooks_.popoverOpenInWindow && hooks_.popoverOpenInWindow() &&
                        hooks_.secondWindowsEnabled && hooks_.secondWindowsEnabled();
    // reopen is settled above, before this closes the popover; asked afterwards, the hook would be
    // answering about a popover already closed.
    if (compact && hooks_.closePopoverInApp && hooks_.popoverOpenInWindow && hooks_.popoverOpenInWindow())
        hooks_.closePopoverInApp();
    // Saving runs detached, so the window switch doesn't wait for the settings.
    if (settings_) ks::runDetached(settings_->setWindowCollapsed(compact), QStringLiteral("window collapsed: "));
    if (hooks_.switchMode) {
        QCoro::Task<void> switching = hooks_.switchMode(compact);
        co_await std::move(switching);
    }
    if (!self) co_return;
    if (reopen && hooks_.openPopover) hooks_.openPopover();
}

void CompactHandOver::collapse(bool compact) {
    ks::runDetached(setCollapsed(compact), QStringLiteral("window switch: "));
}

void CompactHandOver::inFull(std::function<void()> action) {
    if (!action) return;
    if (!hooks_.compactShown || !hooks_.compactShown()) {
        action();
        return;
    }
    // The lambda captures nothing and takes its state as parameters, which are kept in the
    // coroutine's frame; captures would be gone with the lambda once inFull() returns.
    const auto run = [](QPointer<CompactHandOver> self, std::function<void()> action) -> QCoro::Task<void> {
        QCoro::Task<void> expanding = self->setCollapsed(false);
        co_await std::move(expanding);
        if (!self || (self->hooks_.shellShown && !self->hooks_.shellShown())) co_return;
        // The shell is tested again here, as it can go away between the end of the switch and the
        // next frame.
        const auto later = [self, action] {
            if (self && (!self->hooks_.shellShown || self->hooks_.shellShown())) action();
        };
        if (self->hooks_.afterFrame)
            self->hooks_.afterFrame(later);
        else
            later();
    };
    ks::runDetached(run(this, std::move(action)), QStringLiteral("full window: "));
}

} // namespace app
