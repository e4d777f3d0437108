/*
 * Shows a window's toasts one after another: new ones join the back of a queue, and the front one
 * moves into `current_` when that is free. The duration timer starts the closing animation, and a
 * second timer, `leave_`, then removes the toast and brings up the next. Removing a toast directly
 * skips the animation but goes on through `next` in the same way.
 */
#include "app/ui/shell/frame/toast_host.h"

#include <algorithm>

namespace app {

ShellToast::ShellToast(QString kind, QString text, qint64 durationMs, QObject* parent)
    : QObject(parent), kind_(std::move(kind)), text_(std::move(text)), durationMs_(durationMs) {}

void ShellToast::setText(const QString& text) {
    if (text_ == text) return;
    text_ = text;
    Q_EMIT textChanged();
}

void ShellToast::undo() {
    // The button stays live while the toast leaves; the callers ignore what is already back.
    if (onUndo) onUndo();
}

ToastHost::ToastHost(ks::Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock), duration_(clock.makeTimer()), leave_(clock.makeTimer()) {
    duration_->onTimeout = [this] { hideCurrent(); };
    leave_->onTimeout = [this] { removeCurrent(); };
}

ToastHost::~ToastHost() = default;

ShellToast* ToastHost::show(std::unique_ptr<ShellToast> toast) {
    ShellToast* shown = toast.get();
    queue_.push_back(std::move(toast));
    // A toast that is animating out still fills `current_`, so the new one waits until it is gone.
    if (!current_) next();
    return shown;
}

ShellToast* ToastHost::showText(const QString& text, qint64 durationMs) {
    return show(std::make_unique<ShellToast>(QStringLiteral("text"), text, durationMs));
}

void ToastHost::next() {
    // A toast can be removed while either timer runs, and a leftover timer would cut short the one
    // that follows.
    duration_->stop();
    leave_->stop();
    if (queue_.empty()) {
        Q_EMIT currentChanged();
        return;
    }
    current_ = std::move(queue_.front());
    queue_.erase(queue_.begin());
    ShellToast* shown = current_.get();
    // With a duration of 0 or less no timer starts, and the toast stays until something closes it.
    if (shown->durationMs() > 0) duration_->start(shown->durationMs());
    Q_EMIT currentChanged();
    if (shown->onShown) shown->onShown();
}

void ToastHost::removeCurrent() {
    if (!current_) return;
    // The view may still hold the toast within this event: it goes after it.
    current_.release()->deleteLater();
    next();
}

void ToastHost::hideCurrent() {
    if (!current_ || current_->leaving_) return;
    duration_->stop();
    current_->leaving_ = true;
    Q_EMIT current_->leavingChanged();
    leave_->start(leaveMs);
}

void ToastHost::close(ShellToast* toast) {
    if (!toast) return;
    if (toast == current_.get()) {
        hideCurrent();
        return;
    }
    const auto it = std::find_if(queue_.begin(), queue_.end(), [toast](const auto& queued) { return queued.get() == toast; });
    if (it != queue_.end()) queue_.erase(it);
}

} // namespace app
