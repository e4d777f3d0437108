/*
 * Scrubs the shell's failure and working texts and shows them through the toast host; once the
 * host is gone, both calls do nothing.
 */
#include "app/ui/shell/frame/shell_toasts.h"

#include "app/crash/text_scrubber.h"
#include "app/ui/shell/frame/toast_host.h"

#include <memory>

namespace app {

ShellToasts::ShellToasts(ToastHost* host) : host_(host) {}

void ShellToasts::showFailure(const QString& text) {
    if (!host_) return;
    const QString shown = scrub(text);
    const qint64 now = host_->clock().monotonicMs();
    // A suppressed repeat does not renew the time: the same failure at 0, 4, 8 and 12 s shows at 0
    // and again at 12.
    if (lastFailure_ && lastFailure_->first == shown && now - lastFailure_->second < repeatMs) return;
    lastFailure_ = {shown, now};
    host_->showText(shown);
}

void ShellToasts::showWorking(const std::optional<QString>& text) {
    if (!host_) return;
    if (working_) host_->close(working_);
    working_.clear();
    if (!text) return;
    host_->removeCurrent();
    working_ = host_->show(std::make_unique<ShellToast>(QStringLiteral("busy"), scrub(*text), workingMs));
}

} // namespace app
