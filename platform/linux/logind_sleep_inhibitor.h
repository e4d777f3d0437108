#pragma once

#include "platform/sleep_inhibitor.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>

#include <memory>

namespace platform {

// The login manager's inhibitor lock "sleep" in "block" mode over D-Bus (the system bus, or the
// bus given). The lock is a file descriptor: holding it open holds off sleep, closing it lets go.
class LogindSleepInhibitor final : public SleepInhibitor {
public:
    explicit LogindSleepInhibitor(QDBusConnection bus);
    ~LogindSleepInhibitor() override;

    void hold(std::function<void(const QString& why)> failed) override;
    void release() override;

    bool holdsLock() const { return state_->lock.isValid(); }

private:
    struct State {
        QDBusUnixFileDescriptor lock;
        quint64 asks = 0; // a lock answered after a newer hold or a release is dropped at once
    };

    QDBusConnection bus_;
    std::shared_ptr<State> state_ = std::make_shared<State>(); // shared with the answers under way
};

} // namespace platform
