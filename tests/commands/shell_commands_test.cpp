#include "app/commands/shell_commands.h"

#include "app/commands/app_command.h"
#include "app/state/ratings_store.h"
#include "tests/playback/player_fixture.h"

#include <QKeyEvent>

using namespace std::chrono_literals;

namespace {

// No picked ids: the whole list plays.
QSet<QString> none() { return {}; }

// The shell's commands bound into the one runner, over a real player service; the shell's own
// panels are hooks that record what they were asked.
class ShellCommandsTest : public kstest::PlayerTest {
protected:
    app::ShellHooks hooks(bool withMini = false) {
        app::ShellHooks h;
        h.noDialog = [this] { return !dialog; };
        h.compact = [this] { return compact; };
        h.library = [this] { return withLibrary ? combined_.get() : nullptr; };
        h.toggleQueue = [this] { asked.append("queue"); };
        h.compactQueue = [this] { asked.append("compact queue"); };
        h.toggleVisualizer = [this] { asked.append("visualizer"); };
        h.settings = [this] { asked.append("settings"); };
        h.setCollapsed = [this](bool on) { asked.append(on ? "collapse" : "expand"); };
        h.rate = [this](const ks::Track& track, double rating) {
            asked.append(QStringLiteral("rate %1 %2").arg(app::CombinedBackend::raw(track.id)).arg(rating));
        };
        h.editAction = [this](const ks::Track&) -> std::function<void()> { return [this] { asked.append("edit"); }; };
        h.inFull = [this](std::function<void()> action) {
            asked.append("in full");
            action();
        };
        if (withMini) h.toggleMini = [this] { asked.append("mini"); };
        return h;
    }

    // Whether the runner lists the command, and as enabled.
    std::optional<bool> listed(const QString& id) {
        for (const app::ListedCommand& command : runner.listed())
            if (command.id == id) return command.enabled;
        return std::nullopt;
    }

    void playTracks() {
        run(service().playContext(combined_.get(), tracks({"t1", "t2"}), "Album", none()));
        ASSERT_TRUE(settlesAt(0));
    }

    app::AppSettings settings;
    app::CommandRunner runner;
    bool dialog = false;
    bool compact = false;
    bool withLibrary = true;
    QStringList asked;
};

} // namespace

TEST_F(ShellCommandsTest, withNoTrackTheRunnerListsTrackCommandsAsDisabledWhileTheirKeysStillRun) {
    app::ShellCommands commands(service(), settings, nullptr, hooks());
    commands.bindInto(runner);
    EXPECT_EQ(listed("playback.next"), false);
    EXPECT_EQ(listed("playback.forward"), false);
    EXPECT_EQ(listed("playback.love"), false);
    EXPECT_EQ(listed("library.edit"), false);
    EXPECT_EQ(listed("playback.bookmark"), false); // no audiobook
    EXPECT_EQ(listed("playback.equalizer"), false); // no equalizer
    EXPECT_EQ(listed("playback.shuffle"), true);
    EXPECT_EQ(listed("playback.playPause"), true);
    // Without second windows the mini player's command is not bound at all, nor are the
    // commands of screens the shell does not give (here the search and a new playlist).
    EXPECT_EQ(listed("view.mini"), std::nullopt);
    EXPECT_EQ(listed("library.search"), std::nullopt);
    EXPECT_EQ(listed("library.newPlaylist"), std::nullopt);
    EXPECT_EQ(runner.listed().size(), 20);
    EXPECT_FALSE(runner.run("playback.next"));
    // The key runs the action without its test.
    const QKeyEvent next(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_TRUE(commands.keys().onKey(next, false));

    // A dialog over the shell turns off the view and library commands; no library, play.
    dialog = true;
    withLibrary = false;
    EXPECT_EQ(listed("view.queue"), false);
    EXPECT_EQ(listed("app.settings"), false);
    EXPECT_EQ(listed("playback.playPause"), false);
    EXPECT_EQ(listed("playback.mute"), true);

    // Unbinding leaves the runner empty again.
    commands.unbindFrom(runner);
    EXPECT_TRUE(runner.listed().isEmpty());
    EXPECT_FALSE(runner.canRun("playback.mute"));
}

TEST_F(ShellCommandsTest, theViewCommandsActOnTheFullOrTheCompactWindow) {
    app::ShellCommands commands(service(), settings, nullptr, hooks(true));
    commands.bindInto(runner);
    EXPECT_EQ(listed("view.mini"), true);
    EXPECT_TRUE(runner.run("view.queue"));
    EXPECT_TRUE(runner.run("view.visualizer"));
    EXPECT_TRUE(runner.run("view.collapse"));
    EXPECT_TRUE(runner.run("view.mini"));
    EXPECT_TRUE(runner.run("app.settings"));
    EXPECT_FALSE(runner.run("library.newPlaylist")); // the shell gives no such screen here
    EXPECT_EQ(asked, (QStringList{"queue", "visualizer", "collapse", "mini", "in full", "settings"}));

    asked.clear();
    compact = true;
    run(settings.setWindowCollapsed(true));
    EXPECT_TRUE(runner.run("view.queue"));
    EXPECT_EQ(listed("view.visualizer"), false);
    EXPECT_TRUE(runner.run("view.collapse"));
    EXPECT_EQ(asked, (QStringList{"compact queue", "expand"}));
}

TEST_F(ShellCommandsTest, seekingVolumeLoveAndEditActOnTheTrackPlaying) {
    app::ShellCommands commands(service(), settings, nullptr, hooks());
    commands.bindInto(runner);
    playTracks();
    EXPECT_EQ(listed("playback.next"), true);

    // Ten seconds forward from where it plays, and back.
    const ks::Duration before = service().positionNow();
    EXPECT_TRUE(runner.run("playback.forward"));
    EXPECT_TRUE(kstest::runUntil([&] { return service().positionNow() >= before + 10s; }));
    EXPECT_TRUE(runner.run("playback.back"));
    EXPECT_TRUE(kstest::runUntil([&] { return service().positionNow() < before + 10s; }));

    // The volume moves by 0.05 and stays within 0..1.
    run(service().setVolume(0.98));
    EXPECT_TRUE(runner.run("playback.volumeUp"));
    EXPECT_TRUE(kstest::runUntil([&] { return service().volume() == 1.0; }));
    run(service().setVolume(0.5));
    EXPECT_TRUE(runner.run("playback.volumeDown"));
    EXPECT_TRUE(kstest::runUntil([&] { return std::abs(service().volume() - 0.45) < 1e-9; }));
    run(service().setVolume(0.03));
    EXPECT_TRUE(runner.run("playback.volumeDown"));
    EXPECT_TRUE(kstest::runUntil([&] { return service().volume() == 0.0; }));

    // Five stars for an unrated track; the edit entry runs in the full window.
    EXPECT_TRUE(runner.run("playback.love"));
    EXPECT_TRUE(runner.run("library.edit"));
    EXPECT_EQ(asked, (QStringList{"rate t1 10", "in full", "edit"}));

    // The next track plays from the key.
    const QKeyEvent next(QEvent::KeyPress, Qt::Key_MediaNext, Qt::NoModifier);
    EXPECT_TRUE(commands.keys().onKey(next, true));
    EXPECT_TRUE(settlesAt(1));
}

TEST_F(ShellCommandsTest, loveTakesTheStarsBackFromATrackRatedFiveStars) {
    app::RatingsStore ratings;
    app::ShellCommands commands(service(), settings, &ratings, hooks());
    commands.bindInto(runner);
    QList<ks::Track> rated = tracks({"t1"});
    rated.first().rating = 10;
    run(service().playContext(combined_.get(), rated, "Album", none()));
    ASSERT_TRUE(settlesAt(0));
    EXPECT_TRUE(runner.run("playback.love"));
    EXPECT_EQ(asked, QStringList{"rate t1 0"});
}

TEST_F(ShellCommandsTest, playOrPauseStartsTheLibraryWhenNothingIsQueuedAndTogglesOtherwise) {
    // The folder source holds the tracks under its own ids.
    for (ks::Track track : tracks({"a", "b"})) {
        track.id = app::CombinedBackend::raw(track.id);
        track.albumId = app::CombinedBackend::raw(*track.albumId);
        track.artistId = app::CombinedBackend::raw(*track.artistId);
        track.library = source_.libraryList.first();
        source_.allTracks.append(track);
    }
    app::ShellCommands commands(service(), settings, nullptr, hooks());
    commands.bindInto(runner);
    EXPECT_TRUE(runner.run("playback.playPause"));
    EXPECT_TRUE(kstest::runUntil([&] { return service().currentEntry() != nullptr && service().playing(); }));
    EXPECT_TRUE(runner.run("playback.playPause"));
    EXPECT_TRUE(kstest::runUntil([&] { return !service().playing(); }));
}
