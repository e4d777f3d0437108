/*
 * Tests how playback moves between this machine and a cast speaker: connecting, fading over,
 * steering the speaker, following it to the next item and coming back. A test starts playback here
 * and calls castTo with a factory that makes a fake session; the session becomes ready after a set
 * delay. Session and fixture share one fake clock, and pass() moves it in small steps with event
 * handling between them, because timers and coroutines need the event loop to go on. Tests then
 * look at the calls the session recorded and at the state of the local player.
 */
#include "tests/playback/fake_cast_session.h"
#include "tests/playback/player_fixture.h"

#include "app/playback/saved_volume.h"
#include "app/state/preferences.h"
#include "tests/support/log_capture.h"

#include <QCoreApplication>

namespace kstest {
namespace {

using app::CastPhase;

// Handling one event can post another, so several rounds are run instead of one.
void spin() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// A started task that is not awaited yet, with whether it has ended.
struct Running {
    // Both values are shared, since the coroutine in start() works on its own copy of this struct
    // and the test has to see what it writes there.
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
    std::shared_ptr<std::exception_ptr> failure = std::make_shared<std::exception_ptr>();
};

// Starts a task and returns without waiting, so that the test can move the clock while it runs. A
// failure is stored instead of thrown, and done is set either way, so waiting for done cannot miss
// a task that failed.
Running start(QCoro::Task<void> task) {
    Running running;
    // The lambda captures nothing and gets the task and the flags as parameters. Parameters are
    // moved or copied into the coroutine, while captures would be gone once start() returns.
    auto drive = [](QCoro::Task<void> inner, Running r) -> QCoro::Task<void> {
        try {
            co_await std::move(inner);
        } catch (...) {
            *r.failure = std::current_exception();
        }
        *r.done = true;
    };
    drive(std::move(task), running);
    return running;
}

// Adds fake speakers to the player fixture. Set readyAfterMs_ and skew_ before calling castTo,
// because a session takes them over when it is made.
class CastTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // The same clock is given to the fake sessions in connect(), so both sides run on one
        // time.
        clock_ = &fake_;
    }

    app::CastablePlayer& castable() { return service().castable(); }
    app::QueuePlayer& here() { return castable().local(); }

    // Each call of the returned function makes one session. The test keeps a shared pointer to it,
    // so a speaker can still be examined after the player has let go of it.
    app::CastConnect connect() {
        return [this](app::CastHooks hooks) {
            auto made = std::make_shared<FakeCastSession>(std::move(hooks), fake_);
            made->readyAfterMs = readyAfterMs_;
            made->skew = skew_;
            sessions_.append(made);
            return made;
        };
    }
    // Without an argument this is the newest session. At least one must have been made, since the
    // list is not checked for being empty.
    FakeCastSession& speaker(int which = -1) { return *sessions_[which < 0 ? sessions_.size() - 1 : which]; }

    // Moves the fake clock on in 10 ms steps, letting the player take each step.
    void pass(qint64 ms) {
        for (qint64 gone = 0; gone < ms; gone += 10) {
            fake_.advance(std::min<qint64>(10, ms - gone));
            spin();
        }
    }
    // Tests the condition before each step and once more at the end, so one that comes true on the
    // last step still counts.
    bool passUntil(const std::function<bool()>& condition, qint64 atMostMs) {
        for (qint64 gone = 0; gone < atMostMs && !condition(); gone += 10) {
            fake_.advance(10);
            spin();
        }
        return condition();
    }

    // Plays three tracks here and waits until the player plays past `at`.
    void playHere(ks::Duration at = std::chrono::milliseconds(200)) {
        run(service().playContext(combined_.get(), tracks({"a", "b", "c"}), "Album", {}));
        ASSERT_TRUE(runUntil([&] { return here().playing() && ks::Duration{here().positionUs()} >= at; }));
    }

    // Casts while playing here and lets the speaker take over.
    void handOver() {
        Running casting = start(service().castTo(connect()));
        ASSERT_TRUE(passUntil([&] { return *casting.done; }, 2000));
        ASSERT_FALSE(*casting.failure);
        ASSERT_TRUE(service().casting());
    }

    FakeClock fake_;
    qint64 readyAfterMs_ = 500;
    ks::Duration skew_{0};
    QList<std::shared_ptr<FakeCastSession>> sessions_;
};

// With nothing sounding here there is nothing to fade, so the speaker is attached at once and
// loaded paused at the local place.
TEST_F(CastTest, CastingWhilePausedLoadsTheSpeakerAtTheLocalPlaceAndLeavesItPaused) {
    playHere();
    run(service().pause());
    const ks::Duration at{here().positionUs()};
    bool connecting = false;
    QObject listening;
    // Notes whether any change signal arrives while the service says it is connecting; a look at
    // the end alone would miss a short spell of it.
    QObject::connect(&castable(), &app::QueuePlayer::castChanged, &listening, [&] { connecting = connecting || service().castConnecting(); });
    Running casting = start(service().castTo(connect()));
    EXPECT_TRUE(service().casting()) << "attached at once";
    pass(readyAfterMs_);
    ASSERT_TRUE(*casting.done);
    ASSERT_EQ(speaker().loads.size(), 1);
    EXPECT_EQ(speaker().loads[0].key, QString::number(service().currentEntry()->id));
    EXPECT_FALSE(speaker().loads[0].play);
    EXPECT_EQ(speaker().loads[0].at, at);
    EXPECT_FALSE(connecting);
    EXPECT_DOUBLE_EQ(here().volume(), 1.0) << "nothing faded here";
    EXPECT_FALSE(service().playing());
}

TEST_F(CastTest, CastingAnEmptyQueueAttachesAtOnceAndLoadsNothing) {
    Running casting = start(service().castTo(connect()));
    // Already done when start() returns: with no entry to load there is nothing to wait for. The
    // session is still started, but gets no load.
    EXPECT_TRUE(*casting.done);
    EXPECT_TRUE(service().casting());
    pass(1000);
    EXPECT_TRUE(speaker().loads.isEmpty());
    EXPECT_TRUE(speaker().started);
}

// Follows a hand-over step by step: the speaker gets ready while this machine plays on, then the
// local volume falls in ten steps, and last the local player is paused with its volume restored.
TEST_F(CastTest, CastingWhilePlayingHandsOverOnceTheSpeakerIsReadyWithATenStepFade) {
    playHere();
    Running casting = start(service().castTo(connect()));
    EXPECT_TRUE(service().castConnecting());
    EXPECT_FALSE(service().casting());
    // 490 of the 500 ms have gone, so the hand-over is still pending; the next 10 ms complete the
    // wait.
    pass(readyAfterMs_ - 10);
    EXPECT_TRUE(service().castConnecting()) << "pending until the speaker is ready";
    EXPECT_TRUE(here().playing()) << "this machine plays on meanwhile";

    // The speaker starts 2 s ahead of here: within 4 s, so it is not sought.
    QList<double> volumes;
    pass(10);
    EXPECT_FALSE(service().castConnecting());
    EXPECT_TRUE(service().casting());
    volumes.append(here().volume());
    // The first step was taken when the speaker became ready, giving 0.9. Nine more, 30 ms apart,
    // bring the volume to 0.0.
    for (int i = 0; i < 9; ++i) {
        pass(30);
        volumes.append(here().volume());
    }
    ASSERT_TRUE(passUntil([&] { return *casting.done; }, 500));
    volumes.append(here().volume());
    EXPECT_TRUE(speaker().seeks.isEmpty());
    ASSERT_EQ(speaker().loads.size(), 1);
    EXPECT_TRUE(speaker().loads[0].play);
    // Ten values of the fade and then 1.0: the local volume is put back after pausing, so that
    // later playback here is not silent.
    const QList<double> expected{0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1, 0.0, 1.0};
    ASSERT_EQ(volumes.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) EXPECT_NEAR(volumes[i], expected[i], 1e-9) << i;
    EXPECT_FALSE(here().playing()) << "paused here after the fade";
    EXPECT_TRUE(service().playing()) << "the speaker plays";
}

// The added 2.5 s bring the speaker from 2 s to 4.5 s ahead. That is over the 4 s that are
// tolerated, so exactly one seek is expected.
TEST_F(CastTest, ASpeakerMoreThanFourSecondsAwayIsSoughtToTheLocalPlace) {
    playHere();
    skew_ = std::chrono::milliseconds(2500); // 4.5 s ahead of here
    handOver();
    ASSERT_EQ(speaker().seeks.size(), 1);
    // The distance between the loaded and the sought place has to be 4.5 s, give or take 0.1 s for
    // the steps of the clock.
    EXPECT_LT(std::chrono::abs(speaker().seeks[0] - speaker().loads[0].at), std::chrono::milliseconds(4600));
    EXPECT_GT(std::chrono::abs(speaker().seeks[0] - speaker().loads[0].at), std::chrono::milliseconds(4400));
}

TEST_F(CastTest, ASpeakerThatNeverGetsReadyIsGivenUpAfterSixtySeconds) {
    playHere();
    // One hour, far beyond the limit, so the speaker cannot become ready during the test.
    readyAfterMs_ = 3'600'000;
    Running casting = start(service().castTo(connect()));
    // One jump instead of thousands of 10 ms steps. The 20 ms that follow carry the time from
    // 59,990 ms past the limit of 60 s.
    fake_.advance(59'990);
    spin();
    EXPECT_TRUE(service().castConnecting());
    EXPECT_FALSE(*casting.done);
    pass(20);
    ASSERT_TRUE(runUntil([&] { return *casting.done; }));
    EXPECT_FALSE(service().castConnecting());
    EXPECT_FALSE(service().casting());
    // The session that was given up must be ended once, while local playback goes on untouched.
    EXPECT_EQ(speaker().ends, 1);
    EXPECT_TRUE(here().playing()) << "this machine never stopped";
}

// The queue moves on while the speaker is still getting ready. Whatever was loaded first, the last
// load has to be the entry that is current now, from its start.
TEST_F(CastTest, SkippingDuringTheHandOverLoadsTheNewTrackAtTakeOver) {
    playHere();
    Running casting = start(service().castTo(connect()));
    pass(100);
    run(service().next());
    ASSERT_TRUE(settlesAt(1));
    ASSERT_TRUE(passUntil([&] { return *casting.done; }, 2000));
    pass(readyAfterMs_ + 20);
    ASSERT_GE(speaker().loads.size(), 2);
    EXPECT_EQ(speaker().loads.last().key, QString::number(service().currentEntry()->id));
    EXPECT_EQ(speaker().loads.last().at, ks::Duration{0});
}

TEST_F(CastTest, WhileCastingPauseVolumeAndStateGoToTheSpeakerOnly) {
    playHere();
    handOver();
    // Taken after the hand-over, to show that pausing the speaker does not move the local player.
    const qint64 localAt = here().positionUs();
    run(service().pause());
    EXPECT_EQ(speaker().pauses, 1);
    EXPECT_FALSE(here().playing());
    EXPECT_EQ(here().positionUs(), localAt) << "the local player is left as it is";
    // Set on the player itself, a volume changes neither the local level nor the speaker's. The
    // speaker is reached through the service, as the volume tests below show.
    run(castable().setVolume(0.3));
    EXPECT_DOUBLE_EQ(here().volume(), 1.0);
    EXPECT_TRUE(speaker().volumes.isEmpty());
    EXPECT_EQ(speaker().phase(), CastPhase::ready);
    // Stopping the session directly leaves it idle. The player still reports ready, so an idle
    // speaker does not look like a player without anything to play.
    run(speaker().stop());
    EXPECT_EQ(castable().processingState(), ks::ProcessingState::Ready) << "an idle speaker counts as ready";
}

// Stopping takes the track off the speaker, so playing again needs a new load. It must start at
// the place of the stop, and the second that passes in between must not count.
TEST_F(CastTest, PlayAfterStopReloadsTheSpeakerWhereItStopped) {
    playHere();
    handOver();
    pass(1000);
    run(castable().stop());
    const ks::Duration stoppedAt = speaker().position();
    EXPECT_FALSE(speaker().hasTrack());
    pass(1000);
    run(service().play());
    pass(readyAfterMs_);
    ASSERT_GE(speaker().loads.size(), 2);
    EXPECT_TRUE(speaker().loads.last().play);
    EXPECT_EQ(speaker().loads.last().at, stoppedAt);
}

TEST_F(CastTest, SeekingWithinTheItemMovesTheSpeakerAndToAnotherIndexMovesTheQueue) {
    playHere();
    handOver();
    // Positions are in microseconds, so this is 5 s into the current item and becomes a plain seek
    // on the speaker.
    run(castable().seek(5'000'000));
    ASSERT_EQ(speaker().seeks.size(), 1);
    EXPECT_EQ(speaker().seeks[0], std::chrono::seconds(5));
    // Position 0 of index 2: another item needs the queue to move and a new load, so the number of
    // seeks stays at one.
    run(castable().seek(0, 2));
    ASSERT_TRUE(settlesAt(2));
    EXPECT_EQ(speaker().seeks.size(), 1) << "another item is not sought on the speaker";
    pass(readyAfterMs_ + 10);
    EXPECT_EQ(speaker().loads.last().key, QString::number(service().currentEntry()->id));
}

// When the speaker goes on to the item lined up for it, the local queue has to follow. It must not
// answer with a load of its own, which would restart what the speaker already plays.
TEST_F(CastTest, TheSpeakerMovingOnMovesTheLocalIndexWithoutBouncingBack) {
    playHere();
    handOver();
    pass(10);
    ASSERT_TRUE(speaker().lined) << "the next item is lined up";
    const app::CastItem next = *speaker().lined;
    // Counted before the move, so that any load sent in answer to it shows up as a difference.
    const int loadsBefore = static_cast<int>(speaker().loads.size());
    run(speaker().moveOn(next));
    ASSERT_TRUE(settlesAt(1));
    EXPECT_EQ(castable().followCount(), 0);
    pass(readyAfterMs_ + 10);
    EXPECT_EQ(speaker().loads.size(), loadsBefore) << "the local move sends no new load";

    // An item no longer in the queue moves nothing.
    app::CastItem gone = next;
    // No queue entry has this key, so the report cannot be matched and the index stays at 1.
    gone.key = QStringLiteral("999999");
    run(speaker().moveOn(gone));
    EXPECT_EQ(service().currentIndex(), 1);
}

// With one track repeating, the neighbours in playing order are no guide to where the speaker
// went. The third item has to be found by searching the queue.
TEST_F(CastTest, WithLoopOneAFollowSearchesTheWholeQueue) {
    playHere();
    // Repeat is stepped through its modes; two steps lead to repeating one track.
    run(service().cycleRepeat());
    run(service().cycleRepeat());
    ASSERT_EQ(service().repeat(), app::RepeatMode::one);
    handOver();
    const std::optional<app::CastItem> third = service().castItem(service().player().sequence()[2]);
    ASSERT_TRUE(third);
    run(speaker().moveOn(*third));
    EXPECT_TRUE(settlesAt(2));
}

// Coming back starts this machine where the speaker was, with 50 ms allowed for the transfer. A
// speaker that has finished its track leaves nothing to go on with, so nothing starts here.
TEST_F(CastTest, StopCastingResumesHereAtTheSpeakersPlaceUnlessItCompleted) {
    playHere();
    handOver();
    pass(3000);
    const ks::Duration there = speaker().position();
    run(service().stopCasting());
    EXPECT_FALSE(service().casting());
    EXPECT_EQ(speaker().ends, 1);
    ASSERT_TRUE(runUntil([&] { return here().playing(); }));
    EXPECT_GE(ks::Duration{here().positionUs()}, there - std::chrono::milliseconds(50));

    // Lets go of the first session before a second hand-over; speaker() then means the new one.
    sessions_.clear();
    handOver();
    speaker().complete();
    run(service().stopCasting());
    spin();
    EXPECT_FALSE(here().playing()) << "a completed speaker does not start this machine";
}

TEST_F(CastTest, StopCastingOfAnEndedSessionDoesNotEndItAgain) {
    playHere();
    handOver();
    // The first argument says that the session has already ended, so no end is sent to it. The
    // second switches off resuming, which leaves this machine paused.
    run(service().stopCasting(true, false));
    EXPECT_EQ(speaker().ends, 0);
    EXPECT_FALSE(service().casting());
    EXPECT_FALSE(here().playing()) << "resume off";
}

// The place goes from the first speaker to the local player and from there to the second speaker.
// The local player must not start sounding on the way, and the playing state has to come from the
// first speaker.
TEST_F(CastTest, CastingToASecondSpeakerMovesThePlaceThroughThisMachine) {
    playHere();
    handOver();
    pass(2000);
    const ks::Duration there = speaker(0).position();
    Running second = start(service().castTo(connect()));
    ASSERT_TRUE(passUntil([&] { return *second.done; }, 2000));
    EXPECT_EQ(speaker(0).ends, 1);
    EXPECT_FALSE(here().playing()) << "the local player only holds the place";
    pass(readyAfterMs_);
    ASSERT_GE(speaker(1).loads.size(), 1);
    EXPECT_TRUE(speaker(1).loads[0].play) << "the first speaker was playing";
    // The two speakers' places may differ by 50 ms at most, so the detour must not lose the
    // position.
    EXPECT_LE(std::chrono::abs(speaker(1).loads[0].at - there), std::chrono::milliseconds(50));
}

TEST_F(CastTest, APositionListenerGetsSpeakerTicksThenLocalPositionsAgain) {
    playHere();
    QList<qint64> heard;
    QObject listening;
    // Connected to the castable player, which stays the same object throughout; a listener
    // therefore need not reconnect when the sound moves.
    QObject::connect(&castable(), &app::QueuePlayer::positionChanged, &listening, [&](qint64 us) { heard.append(us); });
    handOver();
    heard.clear();
    pass(1000);
    // 1,000 ms at 200 ms a tick makes five; a sixth is allowed because the ticks need not start
    // together with the measured second.
    EXPECT_GE(heard.size(), 5);
    EXPECT_LE(heard.size(), 6) << "one tick every 200 ms";
    run(service().stopCasting(false, false));
    heard.clear();
    run(service().play());
    EXPECT_TRUE(runUntil([&] { return heard.size() >= 2; })) << "local positions again";
}

// The speaker reports a whole percentage, and the service turns it into 0 to 1: level 35 becomes
// 0.35.
TEST_F(CastTest, TheCastVolumeIsReadFromTheSpeaker) {
    playHere();
    handOver();
    speaker().speaker_.level = 35;
    run(service().refreshCastVolume());
    EXPECT_DOUBLE_EQ(service().castVolume(), 0.35);
    EXPECT_DOUBLE_EQ(service().castUnmuted(), 0.35);
    speaker().speaker_.level = 0;
    run(service().refreshCastVolume());
    EXPECT_DOUBLE_EQ(service().castVolume(), 0.0);
    // Zero is taken as muted and does not replace the remembered level; otherwise unmuting would
    // go back to silence.
    EXPECT_DOUBLE_EQ(service().castUnmuted(), 0.35) << "a muted speaker keeps the level to unmute to";
    LogCapture log;
    // A speaker that refuses to answer is logged, and the last known volume stays instead of being
    // reset.
    speaker().speaker_.refuses = true;
    run(service().refreshCastVolume());
    EXPECT_TRUE(log.contains(QStringLiteral("cast: no volume: The speaker did not answer.")));
    EXPECT_DOUBLE_EQ(service().castVolume(), 0.0);
}

// The local volume kept in real preferences, which outlive the service.
class CastVolumeTest : public CastTest {
protected:
    void SetUp() override {
        CastTest::SetUp();
        run(preferences_.setDouble(QStringLiteral("playback.volume"), 0.6));
        run(preferences_.setDouble(QStringLiteral("playback.volumeUnmuted"), 0.6));
        // Called after both values are stored, so that the service has 0.6 to take over as its
        // local volume.
        service().keepVolumeIn(&saved_);
    }
    // These three depend on each other in this order: the preferences need the path, and the saved
    // volume needs the preferences.
    QString path_ = dir_.filePath(QStringLiteral("preferences.json"));
    app::Preferences preferences_{path_};
    app::SavedVolume saved_{&preferences_};
};

TEST_F(CastVolumeTest, WhileCastingVolumeAndMuteGoToTheSpeakerAndTheLocalVolumeStays) {
    playHere();
    handOver();
    ASSERT_DOUBLE_EQ(here().volume(), 0.6);

    // Whole percent, halves away from zero; the values are cut to 0..1 first.
    for (const auto& [asked, sent] :
         std::vector<std::pair<double, int>>{{0.427, 43}, {1.3, 100}, {0.004, 0}, {0.005, 1}}) {
        speaker().volumes.clear();
        const int before = notifications();
        run(service().setVolume(asked));
        EXPECT_EQ(speaker().volumes, QList<int>{sent}) << asked;
        EXPECT_DOUBLE_EQ(service().volume(), service().castVolume()) << asked;
        EXPECT_GT(notifications(), before) << asked;
    }
    // The service keeps the value asked for, not the rounded percentage, although 1 was sent.
    EXPECT_DOUBLE_EQ(service().castVolume(), 0.005);

    run(service().setVolume(0.3));
    speaker().volumes.clear();
    // Muting sends 0 but remembers 0.3, and unmuting sends it again as 30. The list is not cleared
    // between the two, so it ends as 0 and 30.
    run(service().toggleMute());
    EXPECT_EQ(speaker().volumes, QList<int>{0});
    EXPECT_DOUBLE_EQ(service().volume(), 0.0);
    EXPECT_DOUBLE_EQ(service().castUnmuted(), 0.3);
    pass(1000); // well past the save delay
    EXPECT_DOUBLE_EQ(here().volume(), 0.6) << "the local player keeps its volume";
    // The saved value has to stay at 0.6 even after the save delay, or the speaker's level would
    // come back as the local volume later.
    EXPECT_EQ(preferences_.getDouble(QStringLiteral("playback.volume")), 0.6) << "nothing saved";
    run(service().toggleMute());
    EXPECT_EQ(speaker().volumes, (QList<int>{0, 30}));
    EXPECT_DOUBLE_EQ(service().volume(), 0.3);

    run(service().stopCasting(false, false));
    EXPECT_DOUBLE_EQ(service().volume(), 0.6) << "the local volume again";
    EXPECT_DOUBLE_EQ(service().unmutedLevel(), 0.6);
    EXPECT_DOUBLE_EQ(here().volume(), 0.6);
}

// A folder source that transcodes: its stream addresses are the tracks' files, with the quality
// and codec asked for written into the query.
class TranscodingFolder final : public FakeBackend {
public:
    using FakeBackend::FakeBackend;
    QUrl streamUri(const ks::Track& track, ks::StreamQuality quality,
                   std::optional<ks::StreamCodec> codec) const override {
        QUrl uri = QUrl::fromLocalFile(track.mediaKey);
        QString query = QStringLiteral("quality=") + ks::toString(quality);
        // The codec appears in the query only when one is asked for, so an address without it
        // proves that none was requested.
        if (codec) query += QStringLiteral("&codec=") + ks::toString(*codec);
        uri.setQuery(query);
        return uri;
    }
};

class CastItemTest : public CastTest {
protected:
    void SetUp() override {
        CastTest::SetUp();
        transcoding_.libraryList = {ks::Library{QStringLiteral("L1"), QStringLiteral("Music")}};
        library_ = std::make_unique<app::CombinedBackend>(&opened_);
        library_->setSources(&transcoding_, {});
    }
    // Declared before library_, which is given a pointer to it in SetUp, so the combined backend
    // is destroyed first.
    TranscodingFolder transcoding_{QStringLiteral("folders"), QStringLiteral("Your folders")};
    std::unique_ptr<app::CombinedBackend> library_;
};

// Low quality and mp3 are set for playing here. The speaker must still get the original stream, so
// its address has to be made afresh from the track and not taken from the entry.
TEST_F(CastItemTest, TheSpeakerIsSentTheOriginalStreamWhateverTheEntryPlaysHere) {
    service().qualityFor = [](const ks::MusicBackend&) { return ks::StreamQuality::low; };
    service().codec = [] { return ks::StreamCodec::mp3; };
    const ks::Track a = track(QStringLiteral("a"));
    run(service().playContext(library_.get(), {a, track(QStringLiteral("b"))}, QStringLiteral("Album"), {}));
    ASSERT_TRUE(runUntil([&] { return here().playing(); }));
    const app::QueueEntryPtr entry = service().currentEntry();
    ASSERT_TRUE(entry);
    // Makes sure that the settings took effect on the entry; without this the check on the
    // speaker's address would prove little.
    EXPECT_EQ(entry->quality, ks::StreamQuality::low);
    EXPECT_EQ(entry->codec, ks::StreamCodec::mp3);

    handOver();
    const std::optional<app::CastItem> there = speaker().item();
    ASSERT_TRUE(there);
    EXPECT_EQ(there->key, QString::number(entry->id));
    QUrl original = QUrl::fromLocalFile(a.mediaKey);
    // The exact query that is expected: original quality and no codec part.
    original.setQuery(QStringLiteral("quality=original"));
    EXPECT_EQ(there->uri.toString(), original.toString());
    EXPECT_EQ(there->title, a.title);
    EXPECT_EQ(there->duration, a.duration);
    pass(10);
    ASSERT_TRUE(speaker().lined) << "the next item is lined up";
    // The item lined up for later has to follow the same rule as the one loaded at the hand-over.
    EXPECT_EQ(speaker().lined->uri.query(), QStringLiteral("quality=original"));
    EXPECT_EQ(entry->quality, ks::StreamQuality::low) << "the entry keeps its own quality";
}

} // namespace
} // namespace kstest
