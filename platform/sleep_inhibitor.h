#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace platform {

// Keeps the system from going to sleep while held; the display may still turn off.
class SleepInhibitor {
public:
    virtual ~SleepInhibitor() = default;

    // Asks the system to hold off sleep until `release`. The request may be answered later:
    // `failed` is told, with why, when the system refuses it or cannot be asked.
    virtual void hold(std::function<void(const QString& why)> failed) = 0;
    virtual void release() = 0;

    // The inhibitor of this machine.
    static std::unique_ptr<SleepInhibitor> system();
};

} // namespace platform
