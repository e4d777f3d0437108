/*
 * Puts text on the clipboard and keeps a flag up for forMs_ milliseconds, calling changed_ when
 * the flag rises and when it times out.
 */
#include "app/ui/settings/ks/ks_copy_flag.h"

#include <QClipboard>
#include <QGuiApplication>

namespace app {

KsCopyFlag::KsCopyFlag(qint64 forMs, std::function<void()> changed) : forMs_(forMs), changed_(std::move(changed)) {}

KsCopyFlag::~KsCopyFlag() = default;

void KsCopyFlag::setClock(ks::Clock& clock) {
    // A timer belongs to the clock that made it; dropping it lets the next copy take one from the
    // new clock.
    stop();
    clock_ = &clock;
}

void KsCopyFlag::copy(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
    if (!timer_) {
        timer_ = clock_->makeTimer();
        timer_->onTimeout = [this] {
            up_ = false;
            if (changed_) changed_();
        };
    }
    timer_->stop();
    timer_->start(forMs_);
    up_ = true;
    if (changed_) changed_();
}

// Lowers the flag without calling changed_, so the caller announces the change itself.
void KsCopyFlag::stop() {
    if (timer_) timer_->stop();
    timer_.reset();
    up_ = false;
}

} // namespace app
