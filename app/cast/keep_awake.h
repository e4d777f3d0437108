#pragma once

#include "platform/sleep_inhibitor.h"

#include <memory>

namespace app {

// Keeps the computer from sleeping while a speaker plays. Holding twice and releasing once
// lets it sleep again: it is one flag, not a count.
class KeepAwake {
public:
    explicit KeepAwake(std::unique_ptr<platform::SleepInhibitor> inhibitor = platform::SleepInhibitor::system());

    void hold();
    void release();
    bool held() const { return held_; }

private:
    std::unique_ptr<platform::SleepInhibitor> inhibitor_;
    bool held_ = false;
};

} // namespace app
