/*
 * Builds the table of shell commands, pairing each id with an action and a test of whether it can
 * run now. The actions call the player directly or go through the hooks the shell lends, and they
 * read the state when they run, not when they are built. The same table serves the key handler,
 * which holds a reference to it, and a CommandRunner, to which it can be bound and from which it
 * is unbound by id. Player operations are started as detached tasks, so an action returns without
 * waiting for their result.
 */
#include "app/commands/shell_commands.h"

#include "app/commands/app_command.h"
#include "app/playback/player_service.h"
#include "app/state/ratings_store.h"

#include "ks_core/base/detached_task.h"

#include <algorithm>

namespace app {
namespace {

void call(const std::function<void()>& action) {
    if (action) action();
}

} // namespace

// The member order matters: hooks_ takes over the parameter first, so the escape hooks must be
// read from hooks_, not from the moved-from argument. keys_ refers to actions_ while it is still
// empty and sees the entries once build() has filled it.
ShellCommands::ShellCommands(PlayerService& player, AppSettings& settings, RatingsStore* ratings, ShellHooks hooks)
    : player_(player), settings_(settings), ratings_(ratings), hooks_(std::move(hooks)),
      keys_(actions_, settings, hooks_.escape) {
    build();
}

bool ShellCommands::hasTrack() const {
    return player_.currentEntry() != nullptr;
}

// A missing hook counts as no dialog, so the commands stay enabled; in compact() a missing hook
// means the full window.
bool ShellCommands::noDialog() const {
    return !hooks_.noDialog || hooks_.noDialog();
}

bool ShellCommands::compact() const {
    return hooks_.compact && hooks_.compact();
}

void ShellCommands::build() {
    // An empty test, for commands that set no condition of their own.
    const auto always = std::function<bool()>();
    const auto hasTrack = [this] { return this->hasTrack(); };
    const auto noDialog = [this] { return this->noDialog(); };
    // Hands the action to the shell's inFull hook, which decides when it runs, or runs it directly
    // when there is no such hook. An empty action is dropped before the hook is called.
    const auto inFull = [this](std::function<void()> action) {
        if (!action) return;
        if (hooks_.inFull)
            hooks_.inFull(std::move(action));
        else
            action();
    };
    const auto add = [this](const char* id, std::function<void()> run, std::function<bool()> canRun) {
        actions_.append({QString::fromLatin1(id), CommandAction{std::move(run), std::move(canRun)}});
    };

    add(
        "playback.playPause",
        [this] {
            // The library is checked again although the test below covers it, because the key
            // handler runs actions without their test.
            CombinedBackend* library = hooks_.library ? hooks_.library() : nullptr;
            if (!library) return;
            // With nothing current, playback starts or resumes from the library under its filter;
            // otherwise the current entry is toggled.
            if (!player_.currentEntry())
                ks::runDetached(player_.playOrResume(library, hooks_.libraries ? hooks_.libraries() : std::nullopt),
                                QStringLiteral("play: "));
            else
                ks::runDetached(player_.toggle(), QStringLiteral("play or pause: "));
        },
        [this] { return hooks_.library && hooks_.library() != nullptr; });
    add("playback.next", [this] { ks::runDetached(player_.next(), QStringLiteral("next track: ")); }, hasTrack);
    add("playback.previous", [this] { ks::runDetached(player_.previous(), QStringLiteral("previous track: ")); },
        hasTrack);
    add("playback.forward", [this] { seek(seekStep); }, hasTrack);
    add("playback.back", [this] { seek(-seekStep); }, hasTrack);
    add("playback.shuffle",
        [this] { ks::runDetached(player_.setShuffle(!player_.shuffled()), QStringLiteral("shuffle: ")); }, always);
    add("playback.repeat", [this] { ks::runDetached(player_.cycleRepeat(), QStringLiteral("repeat: ")); }, always);
    add("playback.volumeUp", [this] { nudgeVolume(volumeStep); }, always);
    add("playback.volumeDown", [this] { nudgeVolume(-volumeStep); }, always);
    add("playback.mute", [this] { ks::runDetached(player_.toggleMute(), QStringLiteral("mute: ")); }, always);
    add(
        "playback.love",
        [this] {
            const std::optional<ks::Track> track = player_.current();
            if (!track || !hooks_.rate) return;
            // The store, when there is one, is asked first and given the track's own rating;
            // without a store a missing rating counts as 0.
            const double rating = ratings_ ? ratings_->ratingOf(track->id, track->rating) : track->rating.value_or(0);
            // Full marks are 10 and anything below is raised to it: 7 becomes 10, and 10 becomes
            // 0.
            hooks_.rate(*track, rating >= 10 ? 0 : 10);
        },
        hasTrack);
    add(
        "playback.bookmark",
        [this] {
            if (player_.audiobookLoaded()) call(hooks_.addBookmark);
        },
        [this, noDialog] { return noDialog() && player_.audiobookLoaded(); });
    add(
        "playback.equalizer", [this] { call(hooks_.toggleEqualizer); },
        [this] { return hooks_.equalizerExists && hooks_.equalizerExists(); });
    // The window mode is read at each run, so one command id serves both the compact pane and the
    // full panel.
    add(
        "view.queue", [this] { call(compact() ? hooks_.compactQueue : hooks_.toggleQueue); }, noDialog);
    add(
        "view.history", [this] { call(compact() ? hooks_.compactHistory : hooks_.toggleHistory); }, noDialog);
    add(
        "view.lyrics", [this] { call(compact() ? hooks_.compactLyrics : hooks_.toggleLyricsByKey); }, noDialog);
    add(
        "view.visualizer",
        [this] {
            if (!compact()) call(hooks_.toggleVisualizer);
        },
        [this, noDialog] { return noDialog() && !compact(); });
    add(
        "view.collapse",
        [this] {
            if (hooks_.setCollapsed) hooks_.setCollapsed(!settings_.windowCollapsed());
        },
        noDialog);
    // The hook itself becomes the action, so it has to be present when the table is built.
    if (hooks_.toggleMini) add("view.mini", hooks_.toggleMini, always);
    // A command that opens one of the shell's screens is bound only when the shell gives that
    // screen, so that the runner never lists as enabled a command that would do nothing.
    if (hooks_.search) add("library.search", [this] { call(hooks_.search); }, noDialog);
    if (hooks_.newPlaylist) add("library.newPlaylist", [this, inFull] { inFull(hooks_.newPlaylist); }, noDialog);
    if (hooks_.editAction)
        add(
            "library.edit",
            [this, inFull] {
                const std::optional<ks::Track> track = player_.current();
                if (!track) return;
                // The hook is asked for the track current at this moment; an empty result means
                // there is nothing to edit and nothing runs.
                if (std::function<void()> edit = hooks_.editAction(*track)) inFull(std::move(edit));
            },
            [this, noDialog] { return noDialog() && this->hasTrack(); });
    if (hooks_.settings) add("app.settings", [this, inFull] { inFull(hooks_.settings); }, noDialog);
}

void ShellCommands::seek(ks::Duration delta) {
    // An audiobook is moved by a relative skip, while a track needs an absolute target: forward at
    // 1:30 seeks to 1:40.
    if (player_.audiobookLoaded())
        ks::runDetached(player_.skipBy(delta), QStringLiteral("skip: "));
    else
        ks::runDetached(player_.seek(player_.positionNow() + delta), QStringLiteral("seek: "));
}

void ShellCommands::nudgeVolume(double delta) {
    // The service's volume is the speaker's while casting, else the local one.
    ks::runDetached(player_.setVolume(std::clamp(player_.volume() + delta, 0.0, 1.0)), QStringLiteral("volume: "));
}

QStringList ShellCommands::ids() const {
    QStringList ids;
    for (const auto& [id, action] : actions_) ids.append(id);
    return ids;
}

// The actions capture this object, so a runner must not run them after it is gone; unbindFrom
// takes the same ids out again.
void ShellCommands::bindInto(CommandRunner& runner) const {
    runner.bind(actions_);
}

void ShellCommands::unbindFrom(CommandRunner& runner) const {
    runner.unbind(ids());
}

} // namespace app
