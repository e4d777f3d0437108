/*
 * Passes a hold or release on to the inhibitor only when the flag changes, and keeps the flag even
 * when there is no inhibitor.
 */
#include "app/cast/keep_awake.h"

#include "ks_core/base/log.h"

namespace app {

KeepAwake::KeepAwake(std::unique_ptr<platform::SleepInhibitor> inhibitor) : inhibitor_(std::move(inhibitor)) {}

void KeepAwake::hold() {
    if (held_) return;
    held_ = true;
    if (inhibitor_) inhibitor_->hold([](const QString& why) { ks::debugLog(QStringLiteral("keep awake: ") + why); });
}

void KeepAwake::release() {
    if (!held_) return;
    held_ = false;
    if (inhibitor_) inhibitor_->release();
}

} // namespace app
