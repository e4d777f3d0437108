// Cast sessions against a scripted speaker and file host on a fake clock: what is sent to the
// speaker, in which order, and what the session makes of the speaker's readings.

#include "app/cast/cast_session.h"
#include "tests/app/cast/scripted_speaker.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using app::CastPhase;
using kstest::FakeClock;

// The number serves as key, file name and title number, so a sent "setTrack 1" can be matched to
// its item. The default of 100 s is the length that the tests near the end count back from.
ks::CastItem itemOf(int key, ks::Duration duration = 100s) {
    ks::CastItem item;
    item.key = QString::number(key);
    item.uri = QUrl::fromLocalFile(QStringLiteral("/music/%1.flac").arg(key));
    item.title = QStringLiteral("Song %1").arg(key);
    item.duration = duration;
    return item;
}

// A load takes a function, not a fixed position, so that each seek can ask afresh where to start.
// This one gives the same answer every time.
app::CastStartAt at(ks::Duration position) {
    return [position] { return position; };
}

class CastSessionTest : public ::testing::Test {
protected:
    // The raw pointers are taken before ownership moves into the session. They are for looking at
    // and steering the fakes, and are good only while the session keeps those alive. All three
    // share one fake clock, so the timing between them is exact.
    void SetUp() override {
        auto speaker = std::make_unique<kstest::ScriptedSpeaker>(clock_);
        auto files = std::make_unique<kstest::ScriptedFiles>(clock_);
        speaker_ = speaker.get();
        files_ = files.get();
        app::CastHooks hooks;
        hooks.following = [this]() -> std::optional<ks::CastItem> { return following_; };
        // The queue moves on with the speaker: what follows is the item after.
        hooks.advanced = [this](ks::CastItem item) -> QCoro::Task<void> {
            // Moving on to item 2, for example, records "2" and makes item 3 the answer of the
            // following hook from then on.
            advanced_.append(item.key);
            following_ = itemOf(item.key.toInt() + 1);
            co_return;
        };
        hooks.changed = [this](app::CastSessionPort*) { ++changes_; };
        session_ = app::CastSession::make(
            std::move(speaker), std::move(files), hooks, [this](app::CastEnd end) { ends_.append(end); },
            [this](const ks::CastItem& item) { failed_.append(item.key); }, clock_);
    }

    void TearDown() override {
        session_.reset();
        spin();
    }

    // One round is not enough, because a coroutine resumed by one event may post the next.
    static void spin() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // Moves the clock on in 10 ms steps, letting the session take each one.
    void pass(qint64 ms) {
        // The last step is cut to what is left: 25 ms goes as 10, 10 and 5. Small steps let a wait
        // that begins in answer to an earlier one also run out within the same call, which one big
        // jump would not.
        for (qint64 gone = 0; gone < ms; gone += 10) {
            clock_.advance(std::min<qint64>(10, ms - gone));
            spin();
        }
    }
    // Completes a session call in fake time, allowing it up to 2000 steps of 10 ms, or 20 s. The
    // clock moves only while the task is unfinished, so a call that never waits takes no time and
    // positions stay exact.
    void run(QCoro::Task<void> task) {
        bool done = false;
        // The lambda captures nothing and gets the task and the flag as parameters, which live in
        // the coroutine's own frame across each suspension.
        auto drive = [](QCoro::Task<void> inner, bool* finished) -> QCoro::Task<void> {
            co_await std::move(inner);
            *finished = true;
        };
        drive(std::move(task), &done);
        for (int i = 0; i < 2000 && !done; ++i) pass(10);
        ASSERT_TRUE(done) << "the session's step did not complete";
    }
    // Gives the session one reading by hand instead of waiting for the poll. The scripted reading
    // stays in place afterwards, so later polls see it too. Without an address the speaker reports
    // an empty one.
    void reads(ks::CastState state, ks::Duration position, const QString& uri = {}) {
        speaker_->reading = ks::CastReading{state, position, 0s, uri};
        run(session_->read());
    }
    QString loadedUrl() const { return session_->loaded() ? session_->loaded()->url.toString() : QString(); }

    // Loads item 1 playing from its start, lined up with item 2, the speaker answering as playing.
    void playing(ks::Duration from = 0s) {
        // The next item has to be set before the load, which asks for it when lining up. The load
        // leaves the session in the loading phase, and the playing reading with the session's own
        // address makes it ready. The poll is not started here, so a test that wants it calls
        // start() itself.
        following_ = itemOf(2);
        run(session_->load(itemOf(1), true, at(from)));
        reads(ks::CastState::playing, from, loadedUrl());
        ASSERT_EQ(session_->phase(), CastPhase::ready);
        ASSERT_TRUE(session_->playWish());
    }

    FakeClock clock_;
    kstest::ScriptedSpeaker* speaker_ = nullptr;
    kstest::ScriptedFiles* files_ = nullptr;
    // Members are destroyed in reverse order, so the lists and the next item below would go before
    // the session whose hooks write to them. TearDown therefore drops the session first, while
    // they all still exist.
    std::shared_ptr<app::CastSession> session_;
    std::optional<ks::CastItem> following_;
    QStringList advanced_;
    QStringList failed_;
    QList<app::CastEnd> ends_;
    int changes_ = 0;
};

} // namespace

TEST_F(CastSessionTest, ALoadSetsTheTrackSeeksAndPlaysThenLinesUpTheNextItem) {
    following_ = itemOf(2);
    session_->start();
    run(session_->load(itemOf(1), true, at(30s)));
    // The next item comes last, after the current one has been told to play, and the files are
    // prepared in that same order.
    EXPECT_EQ(speaker_->sent, (QStringList{"setTrack 1", "seek 30000", "play", "setNext 2"}));
    EXPECT_EQ(files_->prepared, (QStringList{"1", "2"}));
    EXPECT_EQ(files_->kept, (QStringList{"1,2"}));
    EXPECT_EQ(session_->phase(), CastPhase::loading);
    // The speaker has not been read yet, so this is the place that was asked for in the seek.
    EXPECT_EQ(session_->position(), 30s);

    // While loading, the speaker is read 300 ms after each answer.
    speaker_->sent.clear();
    pass(300);
    EXPECT_EQ(speaker_->sent, (QStringList{"read"}));
    pass(300);
    EXPECT_EQ(speaker_->sent, (QStringList{"read", "read"}));
    // The two earlier readings left the phase at loading. This one reports the loaded address as
    // playing, and the third read, 900 ms after the load, makes the session ready.
    speaker_->reading = ks::CastReading{ks::CastState::playing, 30s, 100s, loadedUrl()};
    pass(300);
    EXPECT_EQ(session_->phase(), CastPhase::ready);
    // Then the 2 s poll drives the readings, and the position runs on the own clock between them.
    speaker_->sent.clear();
    pass(1000);
    // The scripted reading still says 30 s, so the extra second can only come from the session's
    // own clock.
    EXPECT_EQ(session_->position(), 31s);
    pass(2000);
    // Three seconds have passed since the session became ready, which holds one 2 s poll and not
    // yet a second.
    EXPECT_EQ(speaker_->sentOf("read").size(), 1);
}

TEST_F(CastSessionTest, ALoadPausedEndsReadyAndPausedAtItsPlace) {
    run(session_->load(itemOf(1), false, at(12s)));
    EXPECT_EQ(speaker_->sent, (QStringList{"setTrack 1", "seek 12000", "pause"}));
    // A paused load needs no playing reading to become ready. Its clock stands still as well, so
    // the position is unchanged after five seconds.
    EXPECT_EQ(session_->phase(), CastPhase::ready);
    EXPECT_FALSE(session_->playWish());
    pass(5000);
    EXPECT_EQ(session_->position(), 12s);
}

TEST_F(CastSessionTest, ASeekRefusedAtTheStartIsTriedAgainEvery250msFromWhereTheStartHasMovedOn) {
    speaker_->refuseSeeks = 3;
    qint64 startMs = 20'000;
    // The start moves on with the fake clock, so the number in each seek shows when it was sent
    // and that the function was asked again.
    const app::CastStartAt moving = [this, &startMs] { return ks::Duration{std::chrono::milliseconds(startMs + clock_.monotonicMs())}; };
    const qint64 begun = clock_.monotonicMs();
    run(session_->load(itemOf(1), false, moving));
    // Refused once before play, then twice more; the fourth seek holds.
    const QStringList seeks = speaker_->sentOf("seek");
    ASSERT_EQ(seeks.size(), 4);
    EXPECT_EQ(speaker_->sent.mid(0, 3), (QStringList{"setTrack 1", seeks[0], "play"}));
    EXPECT_EQ(seeks[0], QStringLiteral("seek %1").arg(20'000 + begun));
    // The first retry follows play without a wait and the next two come 250 ms apart: the four
    // seeks go out at 0, 0, 250 and 500 ms.
    EXPECT_EQ(seeks[3], QStringLiteral("seek %1").arg(20'000 + begun + 500));
    // Play was sent only to get the seek accepted. The load was asked to end paused, so a pause
    // closes it.
    EXPECT_EQ(speaker_->sent.last(), QStringLiteral("pause"));
    EXPECT_TRUE(failed_.isEmpty());

    // Thirteen refusals in a row fail the load.
    speaker_->sent.clear();
    speaker_->refuseSeeks = 100;
    run(session_->load(itemOf(3), true, at(5s)));
    // One seek goes before play and thirteen after it. The allowance of 100 refusals never runs
    // out, so it is the session that gives up.
    EXPECT_EQ(speaker_->sentOf("seek").size(), 14);
    EXPECT_EQ(failed_, (QStringList{"3"}));
    EXPECT_EQ(session_->phase(), CastPhase::idle);
}

TEST_F(CastSessionTest, ABurstOfVolumeChangesSendsTheOneInFlightAndThenOnlyTheLast) {
    speaker_->volumeGate.hold();
    session_->setVolume(10);
    // Lets the first volume reach the held gate, so that the three that follow arrive while it is
    // under way. Each of them replaces the one waiting: 20 gives way to 30, and 30 to 40.
    spin();
    session_->setVolume(20);
    session_->setVolume(30);
    session_->setVolume(40);
    speaker_->volumeGate.open();
    pass(50);
    EXPECT_EQ(speaker_->sentOf("volume"), (QStringList{"volume 10", "volume 40"}));
    // A change made after the burst is sent as usual, which shows that the sender did not stay
    // busy.
    session_->setVolume(55);
    pass(50);
    EXPECT_EQ(speaker_->sentOf("volume").last(), QStringLiteral("volume 55"));
}

TEST_F(CastSessionTest, TheOwnClockIsCorrectedOnlyWhenTheSpeakerIsMoreThanOneAndAHalfSecondsAway) {
    playing(10s);
    pass(2000);
    ASSERT_EQ(session_->position(), 12s);
    // The own clock has run from 10 s to 12 s. A reading of 13.4 s is 1.4 s away and is ignored,
    // while 13.6 s is 1.6 s away and is taken over.
    reads(ks::CastState::playing, 13'400ms, loadedUrl());
    EXPECT_EQ(session_->position(), 12s) << "1.4 s away moved the mark";
    reads(ks::CastState::playing, 13'600ms, loadedUrl());
    EXPECT_EQ(session_->position(), 13'600ms) << "1.6 s away did not move the mark";
    // The correction works backwards too: 11 s is 2.6 s behind the mark of 13.6 s.
    reads(ks::CastState::playing, 11'000ms, loadedUrl());
    EXPECT_EQ(session_->position(), 11'000ms);
    // A speaker back at zero does not move it either.
    reads(ks::CastState::playing, 0s, loadedUrl());
    EXPECT_EQ(session_->position(), 11'000ms);
}

TEST_F(CastSessionTest, ASpeakerStuckAtTheStartForFourSecondsIsNudgedOncePerLoad) {
    following_ = itemOf(2);
    session_->start();
    run(session_->load(itemOf(1), true, at(0s)));
    speaker_->reading = ks::CastReading{ks::CastState::playing, 0s, 0s, loadedUrl()};
    speaker_->sent.clear();
    // Playing at position zero counts as stuck. After 3.9 s nothing has been sent, and the ten
    // seconds that follow bring one seek to 1 s, although the speaker goes on reporting zero.
    pass(3900);
    EXPECT_TRUE(speaker_->sentOf("seek").isEmpty());
    pass(10'000);
    EXPECT_EQ(speaker_->sentOf("seek"), (QStringList{"seek 1000"}));

    // A new load may be nudged again, so the limit of one belongs to the load and not to the
    // session.
    run(session_->load(itemOf(2), true, at(0s)));
    speaker_->reading = ks::CastReading{ks::CastState::playing, 0s, 0s, loadedUrl()};
    speaker_->sent.clear();
    pass(12'000);
    EXPECT_EQ(speaker_->sentOf("seek"), (QStringList{"seek 1000"}));
}

TEST_F(CastSessionTest, StoppedNearTheEndPlaysTheNextItemAndStoppedEarlyReportsAFailure) {
    struct Case {
        ks::Duration before;
        bool ends;
    };
    for (const Case c : {Case{3s, true}, Case{6s, false}}) {
        SCOPED_TRACE(c.before.count());
        // The framework has already run SetUp once. Running it again for each case replaces the
        // session and points speaker_ and files_ at new fakes.
        SetUp();
        following_ = itemOf(2);
        playing();
        following_ = itemOf(2);
        // The stopped reading below says zero, so the session must judge by the place it knew
        // before: 97 s of 100 counts as the end of the track, 94 s as a failure.
        reads(ks::CastState::playing, 100s - c.before, loadedUrl());
        speaker_->sent.clear();
        reads(ks::CastState::stopped, 0s);
        if (c.ends) {
            EXPECT_EQ(advanced_, (QStringList{"2"}));
            EXPECT_TRUE(failed_.isEmpty());
            EXPECT_EQ(session_->item()->key, QStringLiteral("2"));
            EXPECT_TRUE(session_->playWish());
            EXPECT_TRUE(speaker_->sent.contains(QStringLiteral("setTrack 2")));
            // Item 2 was lined up already: its prepared load is used again.
            EXPECT_EQ(files_->prepared.count(QStringLiteral("2")), 1);
        } else {
            EXPECT_EQ(failed_, (QStringList{"1"}));
            EXPECT_TRUE(advanced_.isEmpty());
            EXPECT_EQ(session_->phase(), CastPhase::idle);
            EXPECT_FALSE(session_->playWish());
            EXPECT_FALSE(session_->hasTrack());
        }
        TearDown();
        // These lists belong to the fixture and outlive the session, so the second case would
        // otherwise see the keys of the first.
        advanced_.clear();
        failed_.clear();
    }
}

TEST_F(CastSessionTest, TheLastItemEndsCompletedAndAPauseThenSendsNothingAndLeavesIdle) {
    playing();
    // Item 2 has already been lined up by now. With nothing following any more the session
    // completes instead of loading it.
    following_.reset();
    reads(ks::CastState::playing, 97s, loadedUrl());
    reads(ks::CastState::stopped, 0s);
    EXPECT_EQ(session_->phase(), CastPhase::completed);
    // The position is set to the item's full length and does not stay at the last reading of 97 s.
    EXPECT_EQ(session_->position(), 100s);
    speaker_->sent.clear();
    run(session_->pause());
    EXPECT_TRUE(speaker_->sent.isEmpty());
    EXPECT_EQ(session_->phase(), CastPhase::idle);
    EXPECT_FALSE(session_->hasTrack());
}

TEST_F(CastSessionTest, TheSpeakerMovingToTheLinedUpTrackAdvancesTheQueueAndLinesUpTheOneAfter) {
    playing();
    // This has to be the address the scripted file host gave item 2, because the session tells by
    // the address that the speaker has moved on.
    const QString nextUrl = QStringLiteral("http://10.0.0.1:4000/t22/track.flac");
    following_ = itemOf(3);
    reads(ks::CastState::playing, 1s, nextUrl);
    EXPECT_EQ(advanced_, (QStringList{"2"}));
    EXPECT_EQ(session_->item()->key, QStringLiteral("2"));
    EXPECT_EQ(loadedUrl(), nextUrl);
    EXPECT_EQ(session_->position(), 1s);
    EXPECT_EQ(speaker_->sent.last(), QStringLiteral("setNext 3"));
    EXPECT_TRUE(ends_.isEmpty());
}

TEST_F(CastSessionTest, AnotherStreamOnTheSpeakerEndsTheSessionAsTakenOverButAnEmptyAddressNever) {
    playing();
    reads(ks::CastState::playing, 2s, QString());
    EXPECT_TRUE(ends_.isEmpty());
    speaker_->sent.clear();
    // The address is neither the loaded nor the lined up one, so somebody else is using the
    // speaker. The session closes its own side but sends no stop or release, which would disturb
    // the other stream.
    reads(ks::CastState::playing, 0s, QStringLiteral("cast:other"));
    EXPECT_EQ(ends_, (QList<app::CastEnd>{app::CastEnd::takenOver}));
    EXPECT_TRUE(session_->closed());
    EXPECT_TRUE(speaker_->closed);
    EXPECT_EQ(files_->closes, 1);
    EXPECT_FALSE(speaker_->sent.contains(QStringLiteral("stop")));
    EXPECT_FALSE(speaker_->sent.contains(QStringLiteral("release")));
    // A closed session sends nothing more.
    speaker_->sent.clear();
    run(session_->play());
    run(session_->read());
    EXPECT_TRUE(speaker_->sent.isEmpty());
}

TEST_F(CastSessionTest, ThreeFailedReadingsInARowEndTheSessionAsUnreachable) {
    playing();
    speaker_->failReads = 2;
    run(session_->read());
    run(session_->read());
    // A good reading starts the count anew. Without that, the first failure of the next three
    // would already be the third in total and end the session.
    reads(ks::CastState::playing, 1s, loadedUrl());
    EXPECT_TRUE(ends_.isEmpty());
    speaker_->failReads = 3;
    run(session_->read());
    run(session_->read());
    EXPECT_TRUE(ends_.isEmpty());
    run(session_->read());
    EXPECT_EQ(ends_, (QList<app::CastEnd>{app::CastEnd::unreachable}));
    EXPECT_TRUE(speaker_->closed);
}

TEST_F(CastSessionTest, ASpeakerThatFetchesNothingWithinFiveSecondsIsHandedBackAsBlocked) {
    files_->speakerFetched = false;
    following_ = itemOf(2);
    bool done = false;
    // The load is driven by hand because run() would move the clock until it finished, leaving no
    // chance to look at 4.9 s. The session is passed by value, so the coroutine shares ownership
    // of it until the load is done.
    auto drive = [](std::shared_ptr<app::CastSession> session, bool* finished) -> QCoro::Task<void> {
        co_await session->load(itemOf(1), true, at(0s));
        *finished = true;
    };
    drive(session_, &done);
    pass(4900);
    EXPECT_TRUE(ends_.isEmpty());
    pass(200);
    ASSERT_TRUE(done);
    EXPECT_EQ(ends_, (QList<app::CastEnd>{app::CastEnd::blocked}));
    // Stop comes before release, and nothing is sent after them. The next item was never lined up,
    // since the load did not get that far.
    EXPECT_EQ(speaker_->sent.mid(speaker_->sent.size() - 2), (QStringList{"stop", "release"}));
    EXPECT_FALSE(speaker_->sent.contains(QStringLiteral("setNext 2")));
    EXPECT_TRUE(speaker_->closed);
}

TEST_F(CastSessionTest, ASecondLoadWhileTheFirstPreparesIsTheOnlyOneThatReachesTheSpeaker) {
    auto gate = std::make_shared<kstest::Gate>();
    gate->hold();
    files_->gates.insert(QStringLiteral("1"), gate);
    // Item 1 would also fail once its gate opens. As a newer load has replaced it by then, the
    // failure is dropped and not reported.
    files_->failing.insert(QStringLiteral("1"));
    bool firstDone = false;
    auto drive = [](std::shared_ptr<app::CastSession> session, bool* finished) -> QCoro::Task<void> {
        co_await session->load(itemOf(1), true, at(0s));
        *finished = true;
    };
    drive(session_, &firstDone);
    run(session_->load(itemOf(5), true, at(0s)));
    gate->open();
    pass(50);
    EXPECT_TRUE(firstDone);
    EXPECT_EQ(speaker_->sentOf("setTrack"), (QStringList{"setTrack 5"}));
    EXPECT_TRUE(failed_.isEmpty());
    EXPECT_EQ(session_->item()->key, QStringLiteral("5"));
}

TEST_F(CastSessionTest, ATrackThatCannotBePreparedTwiceFailsAndStopsTheSpeakerButTheSessionStays) {
    files_->failing.insert(QStringLiteral("1"));
    run(session_->load(itemOf(1), true, at(0s)));
    // A failed preparation is tried once more before the item is given up. No track was set, so
    // stop is all the speaker hears.
    EXPECT_EQ(files_->prepared, (QStringList{"1", "1"}));
    EXPECT_EQ(failed_, (QStringList{"1"}));
    EXPECT_EQ(speaker_->sent, (QStringList{"stop"}));
    EXPECT_FALSE(session_->closed());
    run(session_->load(itemOf(2), true, at(0s)));
    EXPECT_EQ(speaker_->sentOf("setTrack"), (QStringList{"setTrack 2"}));
}

TEST_F(CastSessionTest, ARefusedNextTrackIsForgottenSoTheSessionLoadsTheFollowingItemItself) {
    speaker_->refuseNext = true;
    playing();
    EXPECT_TRUE(speaker_->sent.contains(QStringLiteral("setNext 2")));
    EXPECT_TRUE(files_->kept.isEmpty());
    // At 98 s of 100 the stop counts as the end of the track, so the session goes on to item 2
    // with a full load of its own.
    reads(ks::CastState::playing, 98s, loadedUrl());
    reads(ks::CastState::stopped, 0s);
    EXPECT_EQ(speaker_->sentOf("setTrack"), (QStringList{"setTrack 1", "setTrack 2"}));
    // Prepared again: the refused load was not kept for reuse.
    EXPECT_EQ(files_->prepared.count(QStringLiteral("2")), 2);
}

TEST_F(CastSessionTest, EndStopsAndReleasesTheSpeakerOnceAndClosesEverything) {
    session_->start();
    playing();
    speaker_->sent.clear();
    run(session_->end());
    // The second end finds the session closed and sends nothing.
    run(session_->end());
    EXPECT_EQ(speaker_->sent, (QStringList{"stop", "release"}));
    EXPECT_TRUE(speaker_->closed);
    EXPECT_EQ(files_->closes, 1);
    EXPECT_TRUE(ends_.isEmpty()) << "an end asked by the owner is not an ending of the session's own";
    // Ten seconds would hold five polls.
    pass(10'000);
    EXPECT_EQ(speaker_->sent, (QStringList{"stop", "release"})) << "the poll went on after the end";
}

TEST_F(CastSessionTest, StopKeepsThePlaceAndDropsAnyLoadStillUnderWay) {
    playing(40s);
    pass(1500);
    run(session_->stop());
    EXPECT_EQ(session_->phase(), CastPhase::idle);
    // The start at 40 s and 1.5 s on the own clock give 41.5 s. Stopping freezes that value, so
    // the 3 s that follow add nothing.
    EXPECT_EQ(session_->position(), 41'500ms);
    EXPECT_FALSE(session_->hasTrack());
    pass(3000);
    EXPECT_EQ(session_->position(), 41'500ms);
    // Even with no track loaded, play sets the wish and is passed on to the speaker.
    run(session_->play());
    EXPECT_TRUE(session_->playWish());
    EXPECT_EQ(speaker_->sent.last(), QStringLiteral("play"));
}
