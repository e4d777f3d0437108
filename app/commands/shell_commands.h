#pragma once

#include "app/commands/command_runner.h"
#include "app/commands/shell_keys.h"
#include "app/state/app_settings.h"

#include "ks_core/models/track.h"
#include "ks_core/music_backend.h"

#include <functional>

namespace app {

class CombinedBackend;
class PlayerService;
class RatingsStore;

// What the library shell lends its commands: its state, its panels and the actions of other
// screens. An absent hook leaves its part out; without `search`, `newPlaylist`, `editAction`,
// `settings` or `toggleMini` the command is not bound at all.
struct ShellHooks {
    std::function<bool()> noDialog;      // no dialog or other page lies over the shell
    std::function<bool()> compact;       // the compact window is shown
    std::function<CombinedBackend*()> library;
    std::function<ks::LibraryFilter()> libraries; // the library filter's selection
    std::function<void()> toggleQueue;
    std::function<void()> toggleHistory;
    std::function<void()> toggleLyricsByKey;
    std::function<void()> toggleVisualizer;
    std::function<void(bool)> setCollapsed;
    // The compact player's panes: its queue, its history, its lyrics toggled by key.
    std::function<void()> compactQueue;
    std::function<void()> compactHistory;
    std::function<void()> compactLyrics;
    std::function<void()> search;
    std::function<void()> newPlaylist;
    std::function<void()> settings;
    // The now-playing menu's "E" entry for the track, or none.
    std::function<std::function<void()>(const ks::Track&)> editAction;
    std::function<void(const ks::Track&, double)> rate;
    std::function<void()> addBookmark;
    std::function<bool()> equalizerExists;
    std::function<void()> toggleEqualizer;
    std::function<void()> toggleMini;  // given only while second windows are enabled
    std::function<void(std::function<void()>)> inFull;
    // What Escape closes, one thing at a time.
    ShellKeys::Escape escape;
};

// The library shell's commands: one action per command id with its test, and the shell's key
// handler that runs them from the user's key map.
class ShellCommands {
public:
    ShellCommands(PlayerService& player, AppSettings& settings, RatingsStore* ratings, ShellHooks hooks);
    ShellCommands(const ShellCommands&) = delete;
    ShellCommands& operator=(const ShellCommands&) = delete;

    const CommandRunner::Actions& actions() const { return actions_; }
    QStringList ids() const;
    void bindInto(CommandRunner& runner) const;
    void unbindFrom(CommandRunner& runner) const;

    // The shell's key handler over these actions.
    const ShellKeys& keys() const { return keys_; }

    static constexpr ks::Duration seekStep = std::chrono::seconds(10);
    static constexpr double volumeStep = 0.05;

private:
    void build();
    void seek(ks::Duration delta);
    void nudgeVolume(double delta);
    bool hasTrack() const;
    bool noDialog() const;
    bool compact() const;

    PlayerService& player_;
    AppSettings& settings_;
    RatingsStore* ratings_;
    ShellHooks hooks_;
    CommandRunner::Actions actions_;
    ShellKeys keys_;
};

} // namespace app
