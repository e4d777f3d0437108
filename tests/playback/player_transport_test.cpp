/*
 * Drives a PlayerService built by the shared fixture through play, pause, skip, shuffle, repeat
 * and audiobook commands, and checks what the queue, the player and the fade gain show afterwards.
 * Each command is a coroutine task: most tests run it to its end at once, while the fade and
 * overlap tests hold the task and step a fake clock or start further commands before they wait for
 * it. Because the engine reports back through the event loop, tests wait for an index to settle
 * before they issue the next command. Expected shuffle orders are computed beside the service from
 * the same seed, so seeding must come directly before the command that draws from it.
 */
#include "tests/playback/player_fixture.h"

#include "tests/support/log_capture.h"

#include <QCoreApplication>

namespace kstest {
namespace {

using app::QueueEntryPtr;

// Lets queued work of the event loop run (the player's events, continuations of awaits).
void spin() {
    // One pass can queue new work, such as a continuation that posts the next event, which only a
    // later pass picks up; hence several rounds instead of one.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Puts the player on a fake clock with a pause fade of 180 ms. The fade has twelve steps, so one
// step is 180 / 12 = 15 ms, and time moves only when a test calls step().
class FadeTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        clock_ = &fake_;
        service().setPauseFade(std::chrono::milliseconds(180));
    }

    // Steps the fake clock by one fade step and lets the fade take it.
    void step() {
        // The clock must move before the event loop spins: the advance makes the fade's wait due,
        // and the spin lets the waiting coroutine go on.
        fake_.advance(15);
        spin();
    }

    FakeClock fake_;
};

TEST_F(FadeTest, PauseFadesOutInTwelveStepsThenHoldsFullGain) {
    // The task is held instead of run to its end, so that the test can step the clock and read the
    // gain while the start is still under way.
    QCoro::Task<void> starting = service().playContext(combined_.get(), tracks({"a", "b"}), "Album", {});
    ASSERT_TRUE(runUntil([&] { return service().player().playing(); }));
    EXPECT_DOUBLE_EQ(service().fadeGain(), 0.0) << "playback starts silent";
    // The gain climbs evenly: 1/12 after the first step, 6/12 after the sixth and 1 after the
    // twelfth.
    for (int i = 1; i <= 12; ++i) {
        step();
        EXPECT_NEAR(service().fadeGain(), i / 12.0, 1e-9) << i;
    }
    runTask(std::move(starting));

    QCoro::Task<void> pausing = service().pause();
    // Eleven steps bring the gain from 11/12 down to 1/12, with the player still running. The
    // twelfth stands apart below because it also pauses, so a gain of 0 is never read here.
    for (int i = 1; i <= 11; ++i) {
        step();
        EXPECT_NEAR(service().fadeGain(), (12 - i) / 12.0, 1e-9) << i;
        EXPECT_TRUE(service().player().playing()) << "not paused before the fade ends";
    }
    step();
    runTask(std::move(pausing));
    EXPECT_FALSE(service().player().playing());
    // The gain returns to full once the player is paused. If it stayed at 0, the paused player
    // would be left with a volume of 0.
    EXPECT_DOUBLE_EQ(service().fadeGain(), 1.0);
    EXPECT_NEAR(service().player().volume(), 1.0, 1e-9);
}

TEST_F(FadeTest, APlayDuringTheFadeOutReversesItAndThePauseNeverHappens) {
    QCoro::Task<void> starting = service().playContext(combined_.get(), tracks({"a"}), "Album", {});
    ASSERT_TRUE(runUntil([&] { return service().player().playing(); }));
    // The fade in must be complete before the pause, or the values below would not count down from
    // 1.
    for (int i = 0; i < 12; ++i) step();
    runTask(std::move(starting));

    QCoro::Task<void> pausing = service().pause();
    for (int i = 0; i < 3; ++i) step();
    // Three of twelve steps down leave 9/12 = 0.75.
    EXPECT_NEAR(service().fadeGain(), 0.75, 1e-9);
    // This finishes without a step of the clock, so play() does not wait for the fade it starts.
    runTask(service().play());
    step(); // the old fade stops at its next step, the new one climbs from 0.75
    // The overtaken pause must still complete, otherwise whoever awaits it would hang; it ends
    // without having paused the player.
    runTask(std::move(pausing));
    EXPECT_TRUE(service().player().playing());
    // The new fade spreads what is left, 1 - 0.75 = 0.25, over twelve steps of its own. The first
    // one gives 0.75 + 0.0208, and the eleven that follow reach 1.
    EXPECT_NEAR(service().fadeGain(), 0.75 + 0.25 / 12, 1e-9);
    for (int i = 0; i < 11; ++i) step();
    EXPECT_NEAR(service().fadeGain(), 1.0, 1e-9);
    EXPECT_TRUE(service().playing());
}

TEST_F(FadeTest, FadeOutAndStopTakesFortyStepsOfTwentyMilliseconds) {
    // With no pause fade the start needs no clock steps, so the task can be run straight to its
    // end.
    service().setPauseFade(std::chrono::milliseconds(0));
    runTask(service().playContext(combined_.get(), tracks({"a"}), "Album", {}));
    ASSERT_TRUE(runUntil([&] { return service().playing(); }));
    const qint64 start = fake_.nowMs();
    bool done = false;
    // The coroutine takes the service and the flag as parameters, which live in its own frame,
    // whereas captures would live in the lambda object. The flag turns true only once the stop is
    // complete, and that ends the stepping loop.
    auto stopping = [](app::PlayerService& s, bool& flag) -> QCoro::Task<void> {
        co_await s.fadeOutAndStop();
        flag = true;
    };
    QCoro::Task<void> task = stopping(service(), done);
    // The bound of 100 rounds, 2000 ms of fake time, keeps a fade that never ends from hanging the
    // test.
    for (int i = 0; i < 100 && !done; ++i) {
        fake_.advance(20);
        spin();
    }
    runTask(std::move(task));
    const qint64 took = fake_.nowMs() - start;
    // Forty steps of 20 ms make 800 ms. The lower bound allows one step less (39 * 20 = 780), the
    // upper one leaves room for rounds in which the fade does not advance.
    EXPECT_GE(took, 780);
    EXPECT_LE(took, 1300);
    EXPECT_FALSE(service().player().playing());
    // Unlike a pause, which brings the gain back to full, this stop leaves the player silent.
    EXPECT_NEAR(service().player().volume(), 0.0, 1e-9);
}

TEST_F(PlayerTest, WithoutAFadePlayAndPauseActAtOnce) {
    run(service().playContext(combined_.get(), tracks({"a"}), "Album", {}));
    EXPECT_TRUE(service().player().playing());
    run(service().pause());
    EXPECT_FALSE(service().player().playing());
    run(service().toggle());
    EXPECT_TRUE(service().player().playing());
    EXPECT_DOUBLE_EQ(service().fadeGain(), 1.0);
}

// Each case starts at an entry, seeks to a position and goes back; the table holds the index
// expected afterwards.
TEST_F(PlayerTest, PreviousRestartsOrGoesBack) {
    struct Case {
        int index;
        ks::Duration at;
        app::RepeatMode repeat;
        int expected;
    };
    // The limit lies just past three seconds: at 3000 ms previous goes from entry 1 to 0, at 3100
    // ms it restarts entry 1. Entry 0 has nothing before it, so it restarts, unless repeat all
    // wraps to the last entry, 2.
    const std::vector<Case> cases{
        {1, std::chrono::milliseconds(3000), app::RepeatMode::off, 0},
        {1, std::chrono::milliseconds(3100), app::RepeatMode::off, 1},
        {0, std::chrono::milliseconds(1000), app::RepeatMode::off, 0},
        {0, std::chrono::milliseconds(1000), app::RepeatMode::all, 2},
    };
    for (const Case& c : cases) {
        // All cases share one service, so the repeat mode is cycled below until it matches the
        // case, whatever the case before left behind.
        run(service().playContext(combined_.get(), tracks({"a", "b", "c"}), "Album", {}, false, c.index));
        ASSERT_TRUE(settlesAt(c.index));
        while (service().repeat() != c.repeat) run(service().cycleRepeat());
        // Paused first, so that the position stays where the seek puts it. A running player would
        // drift past 3000 ms and could turn the first case into a restart.
        run(service().pause());
        run(service().seek(c.at));
        run(service().previous());
        EXPECT_TRUE(settlesAt(c.expected)) << c.index << " at " << c.at.count();
        // Where the index should not change, the index alone cannot tell a restart from a command
        // that did nothing, so the position has to be near the start too.
        if (c.expected == c.index) {
            EXPECT_LT(service().positionNow(), std::chrono::milliseconds(200));
        }
    }
}

TEST_F(PlayerTest, NextStopsAtTheEndWithoutRepeat) {
    run(service().playContext(combined_.get(), tracks({"a", "b"}), "Album", {}, false, 1));
    ASSERT_TRUE(settlesAt(1));
    // Entry 1 is the last of two, so next stays there until the mode is cycled from off to all,
    // after which it wraps to 0.
    run(service().next());
    EXPECT_TRUE(settlesAt(1));
    run(service().cycleRepeat());
    run(service().next());
    EXPECT_TRUE(settlesAt(0));
}

// The engine goes on telling the entry that was left until it has opened the new one; the queue
// must not step back to it, which everyone following the index would take for two changes.
TEST_F(PlayerTest, AJumpToAnotherEntryMovesTheIndexOnceAndForAll) {
    run(service().playContext(combined_.get(), tracks({"a", "b", "c", "d"}), "Album", {}));
    // The engine has to be well into the first entry, so that it has positions of the old entry to
    // report when the jump comes.
    ASSERT_TRUE(runUntil([&] { return service().player().playing() && service().positionNow() > std::chrono::milliseconds(200); }));
    app::QueuePlayer& player = service().player();
    ASSERT_TRUE(player.mediaPlayer());
    QList<int> heard;
    ks::PlaybackEvent engine;
    // Both connections hang on this object. It is declared after the locals the handlers write to,
    // so it is destroyed before them and no handler can run on a dead variable.
    QObject listening;
    QObject::connect(&player, &app::QueuePlayer::sequenceStateChanged, &listening,
                     [&] { heard.append(player.currentIndex().value_or(-1)); });
    QObject::connect(player.mediaPlayer(), &ks::MediaPlayer::playbackEvent, &listening,
                     [&](const ks::PlaybackEvent& event) { engine = event; });
    // The targets jump forward and back and skip over entries, so a step through neighbours would
    // show up as extra indexes.
    for (int to : {2, 0, 3, 1}) {
        heard.clear();
        run(player.seek(0, to));
        // The engine plays on into the new entry.
        ASSERT_TRUE(runUntil([&] { return engine.currentIndex == to && engine.positionUs > 300'000; })) << to;
        // The whole list is compared: an index that fell back to the old entry and returned would
        // leave {2, 0, 2} instead of {2}, though the final index is the same.
        EXPECT_EQ(heard, QList<int>{to}) << "jump to " << to;
    }
}

TEST_F(PlayerTest, SkippingByTimeStaysInsideTheTrack) {
    // The library says 20 s; the file is longer, so the end is a place, not the end of the file.
    QList<ks::Track> list{track("a", "a1", "r1", 40)};
    list[0].duration = std::chrono::seconds(20);
    run(service().playContext(combined_.get(), list, "Album", {}));
    ASSERT_TRUE(settlesAt(0));
    run(service().pause());
    run(service().seek(std::chrono::seconds(15)));
    // 15 s + 10 s would be 25 s, which the file has but the track does not, so the position stops
    // at 20 s. The counts below are microseconds, with 0.2 s of tolerance.
    run(service().skipBy(std::chrono::seconds(10)));
    EXPECT_NEAR(service().positionNow().count(), 20'000'000, 200'000);
    run(service().seek(std::chrono::seconds(4)));
    // 4 s - 10 s would be negative and stops at 0.
    run(service().skipBy(-std::chrono::seconds(10)));
    EXPECT_NEAR(service().positionNow().count(), 0, 200'000);
}

TEST_F(PlayerTest, PlayAfterTheQueueRanOutStartsTheLastEntryAgain) {
    // Playback begins at the second entry, which lasts only a second and has nothing after it, so
    // the queue runs out quickly.
    run(service().playContext(combined_.get(), {track("a", "a1", "r1", 20), track("b", "a1", "r1", 1)}, "Album", {},
                              false, 1));
    ASSERT_TRUE(runUntil([&] { return service().player().processingState() == ks::ProcessingState::Completed; }));
    EXPECT_FALSE(service().playing());
    run(service().play());
    ASSERT_TRUE(runUntil([&] { return service().playing(); }));
    EXPECT_EQ(service().currentIndex(), 1);
    // The entry lasts about 1000 ms, so a position under 900 ms shows that it began anew and was
    // not resumed at its end.
    EXPECT_LT(service().positionNow(), std::chrono::milliseconds(900));
}

TEST_F(PlayerTest, ShuffleReordersTheContextAndOffRestoresIt) {
    QList<ks::Track> album;
    for (int i = 1; i <= 12; ++i) album.append(track(QString("t%1").arg(i), QString("a%1").arg(i % 3)));
    run(service().playContext(combined_.get(), album, "Album", {}, false));
    ASSERT_TRUE(settlesAt(0));
    // The explicit entry goes directly behind the current t1, so the upcoming ids are n, t2 to
    // t12.
    run(service().playNext(combined_.get(), tracks({"n"}), {}));
    const QStringList before = upcomingIds();
    // Entry ids name places in the queue, not tracks. Sorting them before and after shows that
    // shuffling moves the existing entries and neither drops, doubles nor recreates one.
    QList<qint64> ids;
    for (const QueueEntryPtr& entry : service().upcoming()) ids.append(entry->id);
    std::sort(ids.begin(), ids.end());

    run(service().setShuffle(true));
    const QStringList on = upcomingIds();
    EXPECT_EQ(on.first(), "n") << "an explicit entry keeps its place";
    EXPECT_NE(on, before);
    QList<qint64> after;
    for (const QueueEntryPtr& entry : service().upcoming()) after.append(entry->id);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, ids) << "the same entries, only their order changes";
    EXPECT_EQ(currentId(), "t1");

    const int count = notifications();
    run(service().setShuffle(true));
    // An equal request must not notify, as listeners would redraw for nothing.
    EXPECT_EQ(notifications(), count) << "already on: nothing happens";

    run(service().setShuffle(false));
    EXPECT_EQ(upcomingIds(), before);
    EXPECT_TRUE(service().playing());
}

// A track of the folder source on the given tone file: long queues share one file, as a file per
// track would be a gigabyte.
ks::Track toneTrack(const QString& tone, const QString& raw, int album, int artist, int seconds) {
    ks::Track t;
    // Ids carry the tag of their source, as they do when they come through the combined backend;
    // the tests strip it again with raw() to compare plain ids such as c5.
    t.id = app::CombinedBackend::tag(app::folderTag, raw);
    t.title = QStringLiteral("Track ") + raw;
    t.albumId = app::CombinedBackend::tag(app::folderTag, QStringLiteral("a%1").arg(album));
    t.albumTitle = QStringLiteral("Album %1").arg(album);
    t.artistId = app::CombinedBackend::tag(app::folderTag, QStringLiteral("r%1").arg(artist));
    t.artistName = QStringLiteral("Artist %1").arg(artist);
    // This is only the length the library claims. It need not match the tone file, which the long
    // queues share whatever length their tracks state.
    t.duration = std::chrono::seconds(seconds);
    t.library = ks::Library{QStringLiteral("f~L1"), QStringLiteral("Music")};
    t.mediaKey = tone;
    return t;
}

// Long queues are shuffled on a worker and rebuilt in slices; the order must still be the one the
// seed gives, with the explicit entries where they stood, and turning shuffle off must give the
// queue back as it was.
TEST_F(PlayerTest, ShuffleOfALongQueueIsTheSeededOrderAroundExplicitEntries) {
    const QString tone = toneFile(dir_.path(), QStringLiteral("tone20"), 20);
    const auto longTrack = [&](const QString& raw, int album, int artist, int seconds) {
        return toneTrack(tone, raw, album, artist, seconds);
    };
    // Both lengths must give the same result, whichever way the service handles a queue of that
    // size.
    for (const int length : {300, 2600}) {
        QList<ks::Track> context;
        for (int i = 0; i < length; ++i) context.append(longTrack(QStringLiteral("c%1").arg(i), i % 40, i % 7, 60 + i % 90));
        run(service().playContext(combined_.get(), context, "Everything", {}, false));
        ASSERT_TRUE(settlesAt(0));
        const QList<ks::Track> explicitTracks{longTrack("x1", 1, 1, 30), longTrack("x2", 1, 1, 30)};
        run(service().playNext(combined_.get(), explicitTracks, {}));
        const QStringList before = upcomingIds();
        // One context track is current and not upcoming, and two explicit entries were added: for
        // 300 tracks that is 299 + 2 = 301.
        ASSERT_EQ(before.size(), length + 1);

        // What the seed gives for the context entries after the current one, which follow the
        // explicit entries.
        app::ShuffleRandom random(99);
        QList<ks::Track> movable;
        // The loop starts at 1 because the current track c0 does not move.
        for (int i = 1; i < length; ++i) movable.append(context[i]);
        const ks::TimePoint now{std::chrono::milliseconds(ks::Clock::system().nowMs())};
        // The second explicit track is passed as the one playing before the shuffled part, since
        // x2 stands directly in front of it.
        const QList<ks::Track> expected = app::shuffleTracks(movable, &explicitTracks[1], {}, random, now);
        QStringList wanted{"x1", "x2"};
        for (const ks::Track& t : expected) wanted.append(app::CombinedBackend::raw(t.id));

        // Every draw moves the generator on, so the seed is set right before the shuffle; the
        // service then draws the same numbers as the fresh generator above.
        service().seedRandom(99);
        run(service().setShuffle(true));
        EXPECT_EQ(upcomingIds(), wanted) << length;
        EXPECT_EQ(currentId(), "c0");
        run(service().setShuffle(false));
        EXPECT_EQ(upcomingIds(), before) << length;
    }
}

// Shuffle turned on and off without waiting: the last call decides, whatever the calls before it
// had done to the queue by then, and every entry stays exactly once.
TEST_F(PlayerTest, QuickShuffleChangesEndAsTheLastOneAsks) {
    const QString tone = toneFile(dir_.path(), QStringLiteral("tone20"), 20);
    QList<ks::Track> context;
    for (int i = 0; i < 300; ++i) context.append(toneTrack(tone, QStringLiteral("c%1").arg(i), i % 40, i % 7, 60 + i % 90));
    for (const std::vector<bool>& calls : {std::vector<bool>{true, false}, std::vector<bool>{true, false, true}}) {
        run(service().playContext(combined_.get(), context, "Everything", {}, false));
        ASSERT_TRUE(settlesAt(0));
        const QStringList before = upcomingIds();
        std::vector<QCoro::Task<void>> running;
        // A QCoro task starts running when it is created, so each call begins while the earlier
        // ones may still be at work. They are awaited only after all have been started.
        for (const bool on : calls) running.push_back(service().setShuffle(on));
        for (QCoro::Task<void>& task : running) run(std::move(task));

        const bool on = calls.back();
        EXPECT_EQ(service().shuffled(), on) << calls.size();
        EXPECT_EQ(currentId(), "c0") << calls.size();
        QStringList after = upcomingIds();
        // With shuffle off as the last word, the order must be exactly the original, even though
        // an earlier call may already have moved entries.
        if (on) EXPECT_NE(after, before) << calls.size();
        else EXPECT_EQ(after, before) << calls.size();
        QStringList sortedBefore = before;
        std::sort(after.begin(), after.end());
        std::sort(sortedBefore.begin(), sortedBefore.end());
        EXPECT_EQ(after, sortedBefore) << calls.size() << ": the same entries, once each";
        // The service's list and the player's own sequence are kept apart, so the player is
        // checked for lost or doubled entries as well.
        EXPECT_EQ(service().player().sequence().size(), 300) << calls.size();
    }
}

// The queue edited while a long queue is shuffled: the new order is laid over the queue as it
// stands once the order is worked out, so that an entry put in stays and a removed one stays out.
TEST_F(PlayerTest, EditsWhileALongQueueIsShuffledAreKept) {
    const QString tone = toneFile(dir_.path(), QStringLiteral("tone20"), 20);
    QList<ks::Track> context;
    for (int i = 0; i < 2600; ++i) context.append(toneTrack(tone, QStringLiteral("c%1").arg(i), i % 40, i % 7, 60 + i % 90));
    run(service().playContext(combined_.get(), context, "Everything", {}, false));
    ASSERT_TRUE(settlesAt(0));
    run(service().playNext(combined_.get(), {toneTrack(tone, "x1", 1, 1, 30)}, {}));
    // The queue is c0, x1, c1, c2, c3, c4, c5, so index 6 is c5. The id is taken now because the
    // index will point elsewhere after the edits.
    const qint64 gone = service().entries()[6]->id; // c5

    QCoro::Task<void> shuffling = service().setShuffle(true);
    run(service().playNext(combined_.get(), {toneTrack(tone, "x2", 1, 1, 30)}, {}));
    run(service().remove(gone));
    // Guards the test itself: had the shuffle finished already, the edits would simply follow it
    // and the checks below would prove nothing.
    ASSERT_FALSE(shuffling.isReady()) << "the edits must land while the order is worked out";
    run(std::move(shuffling));

    const QStringList ids = upcomingIds();
    ASSERT_GE(ids.size(), 2);
    // x2 was put in last and directly behind the current entry, so it stands before x1.
    EXPECT_EQ(ids.mid(0, 2), (QStringList{"x2", "x1"})) << "explicit entries keep their places";
    // Two explicit entries, the 2599 context tracks behind c0, less the removed one.
    EXPECT_EQ(ids.size(), 2 + 2599 - 1);
    EXPECT_FALSE(ids.contains("c5")) << "the removed entry stays out";
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size()) << "every entry once";
    EXPECT_EQ(currentId(), "c0");
    QStringList contextOrder;
    for (int i = 1; i < 2600; ++i)
        if (i != 5) contextOrder.append(QStringLiteral("c%1").arg(i));
    // The comparison list leaves out c5 too; with it the two lists would differ even if nothing
    // had been shuffled.
    EXPECT_NE(ids.mid(2), contextOrder) << "shuffled";
}

TEST_F(PlayerTest, AShuffledLongContextStartsAtTheChosenTrackThenTheSeededOrder) {
    const QString tone = toneFile(dir_.path(), QStringLiteral("tone20"), 20);
    for (const int length : {300, 2600}) {
        QList<ks::Track> context;
        for (int i = 0; i < length; ++i) context.append(toneTrack(tone, QStringLiteral("c%1").arg(i), i % 40, i % 7, 60 + i % 90));
        // Gives 100 and 866, places well inside the context, so a start at its first track cannot
        // pass by chance.
        const int startAt = length / 3;
        app::ShuffleRandom random(5);
        QList<ks::Track> others = context;
        // Taking the chosen track out leaves the others to be shuffled behind it, and it must not
        // appear among them again.
        const ks::Track first = others.takeAt(startAt);
        const ks::TimePoint now{std::chrono::milliseconds(ks::Clock::system().nowMs())};
        QStringList wanted{app::CombinedBackend::raw(first.id)};
        for (const ks::Track& t : app::shuffleTracks(others, &first, {}, random, now))
            wanted.append(app::CombinedBackend::raw(t.id));

        service().seedRandom(5);
        run(service().playContext(combined_.get(), context, "Everything", {}, true, startAt));
        // The chosen track is moved to the front, so the current index is 0 although the start
        // index given was length / 3.
        ASSERT_TRUE(settlesAt(0));
        EXPECT_EQ(queueIds(), wanted) << length;
        EXPECT_EQ(idsOf(service().contextTracks()), idsOf(context)) << "the context keeps the given order";
        run(service().setShuffle(false));
    }
}

TEST_F(PlayerTest, ShuffledPlayStartsWithTheChosenTrack) {
    QList<ks::Track> album;
    for (int i = 1; i <= 9; ++i) album.append(track(QString("t%1").arg(i), QString("a%1").arg(i % 3)));
    run(service().playContext(combined_.get(), album, "Album", {}, true, 4));
    ASSERT_TRUE(settlesAt(0));
    // Start index 4 is the fifth track, t5, as the ids count from 1.
    EXPECT_EQ(currentId(), "t5");
    EXPECT_EQ(queueIds().size(), 9);
    EXPECT_EQ(idsOf(service().contextTracks()), idsOf(album)) << "the context keeps the given order";
}

TEST_F(PlayerTest, RepeatCyclesAndSetsTheLoopMode) {
    // The loop mode is read from the local player behind the castable one, to see that the mode
    // reached the engine's side and not just the service.
    auto* local = qobject_cast<app::LocalPlayer*>(&service().castable().local());
    ASSERT_NE(local, nullptr);
    const std::vector<std::pair<app::RepeatMode, ks::LoopMode>> steps{
        {app::RepeatMode::all, ks::LoopMode::All}, {app::RepeatMode::one, ks::LoopMode::One},
        {app::RepeatMode::off, ks::LoopMode::Off}};
    for (const auto& [repeat, loop] : steps) {
        run(service().cycleRepeat());
        EXPECT_EQ(service().repeat(), repeat);
        EXPECT_EQ(local->loopMode(), loop);
    }
}

TEST_F(PlayerTest, LettingGoOfAFileStopsWhileTheActionRuns) {
    run(service().playContext(combined_.get(), tracks({"a", "b", "c"}), "Album", {}));
    ASSERT_TRUE(settlesAt(0));
    const QList<QueueEntryPtr> all = service().entries();
    bool ranWhileStopped = false;
    // Notes whether the player stood still at the moment the action ran, which cannot be seen from
    // outside once letGo() has returned.
    const auto action = [&]() -> QCoro::Task<void> {
        ranWhileStopped = !service().player().playing();
        co_return;
    };
    // The result says whether the file was in use: true for the current entry and the next one,
    // false for the entry after that.
    EXPECT_TRUE(run(service().letGo(all[0]->track.mediaKey, action)));
    EXPECT_TRUE(ranWhileStopped);
    EXPECT_TRUE(service().player().playing()) << "playback goes on afterwards";
    EXPECT_TRUE(run(service().letGo(all[1]->track.mediaKey, action)));
    EXPECT_FALSE(run(service().letGo(all[2]->track.mediaKey, action)));

    run(service().cycleRepeat()); // all
    run(service().cycleRepeat()); // one: only the current entry counts
    EXPECT_FALSE(run(service().letGo(all[1]->track.mediaKey, action)));

    // The action's failure reaches the caller after playback resumed.
    const auto failing = []() -> QCoro::Task<void> {
        throw ks::Error(QStringLiteral("The file is locked."));
        // Never reached, but its presence makes the lambda a coroutine, so the error is stored in
        // the task. Without it the lambda would be a plain function and throw at the call itself.
        co_return;
    };
    EXPECT_EQ(failureOf(service().letGo(all[0]->track.mediaKey, failing)), "The file is locked.");
    EXPECT_TRUE(service().player().playing());
}

TEST_F(PlayerTest, LettingGoAtTheLastEntryWithRepeatAllChecksTheFirst) {
    run(service().playContext(combined_.get(), tracks({"a", "b"}), "Album", {}, false, 1));
    ASSERT_TRUE(settlesAt(1));
    run(service().cycleRepeat());
    // nextEntry() is empty here although repeat all will go on with the first entry, so letGo()
    // has to consider the wrap by itself.
    EXPECT_FALSE(service().nextEntry()) << "the next entry does not wrap";
    const auto nothing = []() -> QCoro::Task<void> { co_return; };
    EXPECT_TRUE(run(service().letGo(service().entries()[0]->track.mediaKey, nothing)));
}

TEST_F(PlayerTest, TheDecodedCodecIsWhatTheDecoderReports) {
    EXPECT_FALSE(run(service().decodedCodec()));
    run(service().playContext(combined_.get(), tracks({"a"}), "Album", {}));
    // The decoder names its codec once the file is open.
    std::optional<QString> codec;
    // The codec is asked for again and again, since starting playback does not mean the file has
    // been opened yet.
    EXPECT_TRUE(runUntil([&] {
        codec = run(service().decodedCodec());
        return codec.has_value();
    }));
    EXPECT_EQ(codec, QStringLiteral("pcm_s16le"));
}

TEST_F(PlayerTest, PlayPauseWithNothingQueuedPlaysEverything) {
    // The source beneath the combined backend works with plain ids, so the tags are taken off a
    // copy of each track before it is handed over.
    for (ks::Track t : tracks({"e1", "e2"})) {
        t.id = app::CombinedBackend::raw(t.id);
        t.albumId = app::CombinedBackend::raw(*t.albumId);
        t.artistId = app::CombinedBackend::raw(*t.artistId);
        t.library.id = app::CombinedBackend::raw(t.library.id);
        source_.allTracks.append(t);
    }
    const auto libraries = [] { return ks::LibraryFilter(QSet<QString>{"f~L1"}); };
    run(service().playPause(combined_.get(), libraries));
    ASSERT_TRUE(settlesAt(0));
    QStringList queued = queueIds();
    // The tracks come in random order, so they are sorted before comparing.
    queued.sort();
    EXPECT_EQ(queued, (QStringList{"e1", "e2"}));
    EXPECT_EQ(service().contextLabel(), "Everything");
    EXPECT_TRUE(service().endless());
    EXPECT_EQ(service().endlessLibraries(), libraries());
    // The filter names the tagged library f~L1, and the source must be asked for plain L1.
    EXPECT_EQ(source_.callsTo("randomTracks").value(0), "L1, 200");
    run(service().playPause(combined_.get(), libraries));
    EXPECT_FALSE(service().player().playing()) << "with a current entry it toggles";
}

} // namespace
} // namespace kstest

namespace kstest {
namespace {

class TestBook final : public app::AudiobookPort {
public:
    bool loaded() const override { return isLoaded; }
    bool loading() const override { return false; }
    QCoro::Task<bool> backToQueue() override { co_return false; }
    QCoro::Task<void> resume() override {
        ++resumed;
        co_return;
    }
    void playerStateChanged() override {}
    void tellPlace() override { ++told; }
    void tellPaused(ks::Duration position, std::optional<int> part) override { paused.append({position, part}); }
    bool isLoaded = false;
    int resumed = 0;
    int told = 0;
    QList<std::pair<ks::Duration, std::optional<int>>> paused;
};

TEST_F(PlayerTest, AudiobookTransportSkipsByTimeAndKeepsItsSpeedInRange) {
    TestBook book;
    service().setAudiobook(&book);
    QList<ks::Track> parts{track("p1", "bk", "r1", 40), track("p2", "bk", "r1", 40)};
    run(service().playContext(combined_.get(), parts, "Book", {}));
    ASSERT_TRUE(settlesAt(0));
    // Paused, so that the positions below change only through the commands.
    run(service().pause());

    run(service().setSpeed(2.0));
    EXPECT_EQ(book.told, 0) << "tracks always play at speed 1";

    book.isLoaded = true;
    run(service().setSpeed(4.0));
    EXPECT_EQ(book.told, 1);
    run(service().seek(std::chrono::seconds(5)));
    // From 5 s, next leads to 35 s and previous back to 20 s; with a book loaded, neither changes
    // the entry.
    run(service().next()); // 30 s on, inside the 40 s part
    EXPECT_EQ(service().currentIndex(), 0);
    EXPECT_NEAR(service().positionNow().count(), 35'000'000, 300'000);
    run(service().previous()); // 15 s back
    EXPECT_NEAR(service().positionNow().count(), 20'000'000, 300'000);
    ASSERT_FALSE(book.paused.isEmpty());
    // An empty part would fail too, as an empty optional never equals 0.
    EXPECT_EQ(book.paused.last().second, 0);
    run(service().play());
    EXPECT_EQ(book.resumed, 1) << "play resumes the book, not the queue";
    // The book is a local of this test while the service belongs to the fixture, so the pointer is
    // taken back before the book goes away.
    service().setAudiobook(nullptr);
}

} // namespace
} // namespace kstest
