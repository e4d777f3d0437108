#pragma once

// The audiobook side of a player service, loaded or not as a test says, that does nothing else.
#include "app/playback/player_ports.h"

namespace kstest {

class StandingAudiobook final : public app::AudiobookPort {
public:
    explicit StandingAudiobook(bool loaded = true) : isLoaded(loaded) {}

    bool loaded() const override { return isLoaded; }
    bool loading() const override { return false; }
    QCoro::Task<bool> backToQueue() override { co_return false; }
    QCoro::Task<void> resume() override { co_return; }
    void playerStateChanged() override {}
    void tellPlace() override {}
    void tellPaused(ks::Duration, std::optional<int>) override {}

    bool isLoaded;
};

} // namespace kstest
