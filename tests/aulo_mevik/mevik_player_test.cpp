/*
 * Runs MevikPlayer on generated tones and checks events, errors, the player's entries() and what
 * libmpv answers through property(). The player and libmpv each keep the queue, so tests of edits
 * compare both lists. Operations are QCoro tasks that start when called: runTask waits for one,
 * and the tests of overlap start several before waiting, so the order of the calls decides. What
 * libmpv does in its own time is polled with runUntil. Tests that loop over cases give each player
 * its own id, because the registry refuses one already in use.
 */
#include "tests/aulo_mevik/bridge_fixture.h"

#include "ks_core/unsupported_error.h"
#include "tests/support/task_runner.h"

#include <QDir>
#include <QElapsedTimer>

using namespace aulotest;
using ks::ProcessingState;

namespace {

class MevikPlayerTest : public BridgeTest {
protected:
    // Each name becomes name.wav, which is what the playlist checks compare. The short default
    // length lets a whole list play to its end quickly.
    QStringList tones(const QStringList& names, int ms = 300) {
        QStringList paths;
        for (const auto& name : names) paths << makeTone(folder(), name + QStringLiteral(".wav"), ms);
        return paths;
    }
    // Only builds the path. Nothing creates the file, so libmpv fails to open it.
    QString missing(const QString& name) const { return QDir(folder()).filePath(name + QStringLiteral(".wav")); }
    // In seconds. Text that is not a number reads as 0, so polling for a position above some value
    // also waits for playback to start.
    static double timePos(aulo::MevikPlayer* player) {
        return kstest::runTask(player->property(QStringLiteral("time-pos"))).toDouble();
    }
};

TEST_F(MevikPlayerTest, PlaysAListInOrderThenCompletes) {
    auto* player = makePlayer();
    // Made before the load, so that the first entry's index is logged too.
    EventLog events(player);
    load(player, tones({"a", "b", "c"}));
    kstest::runTask(player->play());
    ASSERT_TRUE(kstest::runUntil([&] { return events.last().state == ProcessingState::Completed; }));
    EXPECT_EQ(events.indexesSeen(), (QList<int>{0, 1, 2}));
    // Completion leaves the index on the last entry instead of moving past it or back to the
    // start, with the position at 0.
    EXPECT_EQ(events.last().currentIndex, 2);
    EXPECT_EQ(events.last().positionUs, 0);
}

TEST_F(MevikPlayerTest, ABadEntryIsReportedWithItsIndexAndPlayingGoesOn) {
    QStringList files = tones({"a", "c"});
    files.insert(1, missing("gone"));
    auto* player = makePlayer();
    EventLog events(player);
    kstest::runTask(player->play());
    load(player, files);
    ASSERT_TRUE(kstest::runUntil([&] { return events.last().state == ProcessingState::Completed; }));
    // The error is carried by one event in the middle of the log, not by the last, so it has to be
    // searched for.
    const auto failed = std::find_if(events.playback.begin(), events.playback.end(),
                                     [](const ks::PlaybackEvent& event) { return event.errorCode.has_value(); });
    ASSERT_NE(failed, events.playback.end());
    // Code 2 means that one entry could not be opened while the list goes on; the message is that
    // entry's index as text. A load with nothing playable gives code 1 instead, as the next test
    // shows.
    EXPECT_EQ(*failed->errorCode, 2);
    EXPECT_EQ(*failed->errorMessage, QStringLiteral("1"));
    // The error is cleared by the very next event.
    ASSERT_NE(failed + 1, events.playback.end());
    EXPECT_FALSE((failed + 1)->errorCode.has_value());
    EXPECT_EQ(events.last().currentIndex, 2);
}

// The failure shows in two places: the load task throws a PlayerError with the text code "1", and
// the last event is Idle with the number 1. Both must hold whether or not play was asked for
// first.
TEST_F(MevikPlayerTest, ALoadOfNothingPlayableFailsWithCodeOne) {
    for (const bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "playing" : "paused");
        auto* player = makePlayer(playing ? QStringLiteral("playing") : QStringLiteral("paused"));
        EventLog events(player);
        if (playing) kstest::runTask(player->play());
        QList<ks::AudioSource> sources{sourceOf(missing("x")), sourceOf(missing("y"))};
        try {
            kstest::runTask(player->load(sources, {}, {}));
            ADD_FAILURE() << "the load did not fail";
        } catch (const ks::PlayerError& error) {
            EXPECT_EQ(error.code(), QStringLiteral("1"));
            EXPECT_EQ(error.message(), QStringLiteral("Nothing left to play: the remaining tracks could not be opened."));
        }
        EXPECT_EQ(events.last().state, ProcessingState::Idle);
        EXPECT_EQ(events.last().errorCode, 1);
    }
}

// What libmpv still tells of an earlier load (its end, its failures, its position) must not settle
// or end the next one.
TEST_F(MevikPlayerTest, ALoadHearsNothingOfTheLoadBefore) {
    // Each case leaves libmpv with different news still to tell: an end, a failure, or a position
    // in a file that is playing.
    struct Before {
        const char* name;
        std::function<void(aulo::MevikPlayer*)> run;
    };
    const QStringList shortTones = tones({"a", "b"}, 300);
    const QString longTone = makeTone(folder(), "long.wav", 3000);
    const QList<Before> cases{
        {"a list played to its end",
         [&](aulo::MevikPlayer* player) {
             // This log covers the first load only. The checks after the second load use a log of
             // their own, made once this step is over.
             EventLog first(player);
             load(player, shortTones);
             ASSERT_TRUE(kstest::runUntil([&] { return first.last().state == ProcessingState::Completed; }));
         }},
        {"a load of nothing playable",
         [&](aulo::MevikPlayer* player) {
             EXPECT_FALSE(kstest::failureOf(player->load({sourceOf(missing("x"))}, {}, {})).isEmpty());
         }},
        {"a list still playing", [&](aulo::MevikPlayer* player) {
             // Two entries of three seconds each, so that the list is certainly still playing when
             // the next load replaces it.
             load(player, {longTone, longTone});
             ASSERT_TRUE(kstest::runUntil([&] { return timePos(player) > 0.05; }));
         }},
    };
    int made = 0;
    for (const auto& before : cases) {
        SCOPED_TRACE(before.name);
        auto* player = makePlayer(QStringLiteral("again%1").arg(made++));
        kstest::runTask(player->play());
        before.run(player);
        // Starts after the first load has been dealt with, so an index, an end or an error in it
        // that doesn't fit the new list is a leftover from before.
        EventLog events(player);
        EXPECT_TRUE(load(player, shortTones).has_value());
        ASSERT_TRUE(kstest::runUntil([&] { return events.last().state == ProcessingState::Completed; }))
            << events.describe().toStdString();
        EXPECT_EQ(events.indexesSeen(), (QList<int>{0, 1})) << events.describe().toStdString();
        const auto completed = std::find_if(events.playback.begin(), events.playback.end(), [](const auto& event) {
            return event.state == ProcessingState::Completed;
        });
        // Looks at the first completion, not the last. A leftover end would complete the new load
        // too early, most likely while its index is still 0.
        EXPECT_EQ(completed->currentIndex, 1) << events.describe().toStdString();
        EXPECT_FALSE(std::any_of(events.playback.begin(), events.playback.end(),
                                 [](const auto& event) { return event.errorCode.has_value(); }));
    }
}

// load and insert must refuse the source with the same text. The last call checks the exception's
// type, which the text from failureOf doesn't show.
TEST_F(MevikPlayerTest, SourcesThatAreNotAddressesAreRefused) {
    auto* player = makePlayer();
    ks::AudioSource silence;
    silence.kind = ks::AudioSource::Kind::Silence;
    silence.silenceUs = 1'000'000;
    EXPECT_EQ(kstest::failureOf(player->load({silence}, {}, {})), QStringLiteral("Silence is currently not supported."));
    EXPECT_EQ(kstest::failureOf(player->insert(0, {silence})), QStringLiteral("Silence is currently not supported."));
    EXPECT_THROW(kstest::runTask(player->load({silence}, {}, {})), ks::UnsupportedError);
}

// An id is taken from create until dispose. Disposing of an id that was never made and disposing
// twice fail alike, and after a dispose the lookup gives null and the id can be used again.
TEST_F(MevikPlayerTest, TheRegistryKnowsEachIdOnce) {
    makePlayer(QStringLiteral("one"));
    try {
        kstest::runTask(bridge_->create(QStringLiteral("one")));
        ADD_FAILURE() << "a second player with the same id was made";
    } catch (const ks::PlayerError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("error"));
        EXPECT_EQ(error.message(), QStringLiteral("Player one already exists!"));
    }
    EXPECT_EQ(kstest::failureOf(bridge_->disposePlayer(QStringLiteral("none"))), QStringLiteral("Player none doesn't exist."));
    kstest::runTask(bridge_->disposePlayer(QStringLiteral("one")));
    EXPECT_EQ(kstest::failureOf(bridge_->disposePlayer(QStringLiteral("one"))), QStringLiteral("Player one doesn't exist."));
    EXPECT_EQ(bridge_->player(QStringLiteral("one")), nullptr);
    EXPECT_NE(makePlayer(QStringLiteral("one")), nullptr);
}

// One edit of a list. Entries are written as single letters, a to e, which the test turns into
// files; playing and playingAfter are indexes into libmpv's playlist before and after the edit.
struct ListEdit {
    const char* name;
    QStringList start;
    // Gets the function that turns letters into sources as an argument, because the table is built
    // before the tone files are.
    std::function<QCoro::Task<void>(aulo::MevikPlayer*, const std::function<QList<ks::AudioSource>(QStringList)>&)> edit;
    QStringList expected;
    int playingAfter = 0; // where the entry libmpv plays stands afterwards
    int playing = 0;      // the entry libmpv plays while the list changes
};

TEST_F(MevikPlayerTest, ListEditsGiveTheirOrders) {
    // Long inserts reach libmpv as one list: names that go round the five files.
    const auto round = [](int count, int from) {
        // Counts on from the letter at from and wraps after e: round(20, 2) gives c, d, e, a, b, c
        // and so on.
        QStringList out;
        for (int i = 0; i < count; ++i) out << QString(QChar(u'a' + (from + i) % 5));
        return out;
    };
    // The lists start at different letters, so inserted entries break the order around them and a
    // block put in the wrong place shows.
    const QStringList twenty = round(20, 2);
    const QStringList eighteen = round(18, 0);
    const QStringList seventeen = round(17, 3);
    // Longer edits give libmpv the whole list again, around the entry it plays.
    const QStringList seventy = round(70, 4);
    const QStringList eighty = round(80, 0);
    const QStringList hundred = round(100, 1);
    // The end of removeRange is exclusive: removing 1 to 3 from a, b, c, d leaves a, d. The target
    // of move is the index in the finished list. The playing entry shifts with what changes before
    // it: 70 entries inserted at 10 take it from 50 to 120, and removing the first 70 takes it
    // from 90 to 20. Changes after it leave its index alone.
    const QList<ListEdit> cases{
        {"insert twenty in the middle of two", {"a", "b"},
         [twenty](auto* player, const auto& sources) { return player->insert(1, sources(twenty)); },
         QStringList{"a"} + twenty + QStringList{"b"}},
        {"insert seventeen after the first of eighteen", eighteen,
         [seventeen](auto* player, const auto& sources) { return player->insert(1, sources(seventeen)); },
         eighteen.first(1) + seventeen + eighteen.sliced(1)},
        {"remove all but the first of eighteen", eighteen,
         [](auto* player, const auto&) { return player->removeRange(1, 18); }, {"a"}},
        {"insert three at the start of two", {"a", "b"},
         [](auto* player, const auto& sources) { return player->insert(0, sources({"c", "d", "e"})); },
         {"c", "d", "e", "a", "b"}, 3},
        {"insert at the end", {"a", "b"},
         [](auto* player, const auto& sources) { return player->insert(2, sources({"c"})); }, {"a", "b", "c"}},
        {"insert two in the middle", {"a", "b"},
         [](auto* player, const auto& sources) { return player->insert(1, sources({"c", "d"})); },
         {"a", "c", "d", "b"}},
        {"move 1 to 3", {"a", "b", "c", "d", "e"},
         [](auto* player, const auto&) { return player->move(1, 3); }, {"a", "c", "d", "b", "e"}},
        {"move 3 to 1", {"a", "b", "c", "d", "e"},
         [](auto* player, const auto&) { return player->move(3, 1); }, {"a", "d", "b", "c", "e"}},
        {"remove 1 to 3", {"a", "b", "c", "d"},
         [](auto* player, const auto&) { return player->removeRange(1, 3); }, {"a", "d"}},
        {"insert seventy among eighty, before the entry that plays", eighty,
         [seventy](auto* player, const auto& sources) { return player->insert(10, sources(seventy)); },
         eighty.first(10) + seventy + eighty.sliced(10), 120, 50},
        {"insert seventy among eighty, after the entry that plays", eighty,
         [seventy](auto* player, const auto& sources) { return player->insert(10, sources(seventy)); },
         eighty.first(10) + seventy + eighty.sliced(10), 0, 0},
        {"remove seventy after the entry that plays", hundred,
         [](auto* player, const auto&) { return player->removeRange(20, 90); }, hundred.first(20) + hundred.sliced(90),
         10, 10},
        {"remove seventy before the entry that plays", hundred,
         [](auto* player, const auto&) { return player->removeRange(0, 70); }, hundred.sliced(70), 20, 90},
    };
    const QStringList all = tones({"a", "b", "c", "d", "e"});
    // The letter is the index into all, so a name outside a to e would read past the list.
    const auto pathOf = [&](const QString& name) { return all[name.at(0).unicode() - 'a']; };
    const auto sources = [&](QStringList names) {
        QList<ks::AudioSource> out;
        for (const auto& name : names) out << sourceOf(pathOf(name));
        return out;
    };
    int made = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto* player = makePlayer(QStringLiteral("edit%1").arg(made++));
        QStringList start;
        for (const auto& name : testCase.start) start << pathOf(name);
        load(player, start);
        // A fresh load already stands on entry 0, so only the other starting points need a seek.
        if (testCase.playing != 0) kstest::runTask(player->seek(0, testCase.playing));
        // The id belongs to the entry and moves with it. File names can't tell entries apart here,
        // since the long lists repeat the same five files.
        const QString playingId =
            kstest::runTask(player->property(QStringLiteral("playlist/%1/id").arg(testCase.playing)));
        kstest::runTask(testCase.edit(player, sources));
        QStringList expectedFiles;
        for (const auto& name : testCase.expected) expectedFiles << name + QStringLiteral(".wav");
        EXPECT_EQ(mpvPlaylist(player), expectedFiles);
        QStringList entries;
        for (const auto& entry : player->entries()) entries << QFileInfo(entry.uri).fileName();
        // The player's own list has to match as well. If the two drifted apart, later edits by
        // index would hit different entries in libmpv.
        EXPECT_EQ(entries, expectedFiles);
        EXPECT_EQ(kstest::runTask(player->property(QStringLiteral("playlist-pos"))).toInt(), testCase.playingAfter);
        // The same id at the new index shows that the playing entry was kept through the edit, not
        // removed and added again.
        EXPECT_EQ(kstest::runTask(player->property(QStringLiteral("playlist/%1/id").arg(testCase.playingAfter))),
                  playingId);
    }
}

// A long list goes to libmpv without the caller waiting for it: what is asked meanwhile must
// still reach libmpv after it, in the order asked.
TEST_F(MevikPlayerTest, EditsAskedWhileALongListIsOnItsWayFollowItInOrder) {
    const QStringList all = tones({"a", "b", "c"});
    QStringList names;
    QList<ks::AudioSource> sources;
    for (int i = 0; i < 300; ++i) {
        names << QString(QChar(u'a' + i % 3)) + QStringLiteral(".wav");
        sources << sourceOf(all[i % 3]);
    }
    auto* player = makePlayer();
    // None of the four tasks is waited for until all have been called, so the edits are asked
    // while the 300 entries may still be on their way.
    auto loading = player->load(sources, {}, {});
    auto inserting = player->insert(0, {sourceOf(all[2])});
    auto removing = player->removeRange(1, 101);
    auto moving = player->move(0, 2);
    kstest::runTask(std::move(loading));
    kstest::runTask(std::move(inserting));
    kstest::runTask(std::move(removing));
    kstest::runTask(std::move(moving));
    // Inserting c gives 301 entries. Removing 1 to 101 drops the first 100 of the original names,
    // leaving c and then names from 100 on. Moving c to index 2 puts it behind names 100 and 101,
    // with 201 entries in all. Another order of the edits would give another list.
    const QStringList expected = names.mid(100, 2) + QStringList{QStringLiteral("c.wav")} + names.sliced(102);
    EXPECT_EQ(mpvPlaylist(player), expected);
    QStringList entries;
    for (const auto& entry : player->entries()) entries << QFileInfo(entry.uri).fileName();
    EXPECT_EQ(entries, expected);
}

TEST_F(MevikPlayerTest, AReleaseWhileALongListIsOnItsWayEndsTheLoad) {
    const QString tone = makeTone(folder(), QStringLiteral("a.wav"), 300);
    QList<ks::AudioSource> sources;
    // Long enough that the dispose below comes before the whole list has reached libmpv.
    for (int i = 0; i < 2000; ++i) sources << sourceOf(tone);
    auto* player = makePlayer();
    auto loading = player->load(sources, {}, {});
    kstest::runTask(bridge_->disposePlayer(QStringLiteral("p1")));
    try {
        kstest::runTask(std::move(loading));
        ADD_FAILURE() << "the load completed";
    } catch (const ks::PlayerError& error) {
        // The load has to end with an error. A caller waiting for a player that is gone would
        // otherwise hang or take the load for done.
        EXPECT_EQ(error.code(), QStringLiteral("abort"));
    }
}

// Wraps a task that gives an answer in one that gives none, so operations of different types fit
// one table. The expected value is a copy because the coroutine goes on after the call has
// returned.
template <typename T>
QCoro::Task<void> answering(QCoro::Task<T> task, T expected) {
    const T answer = co_await std::move(task);
    EXPECT_EQ(answer, expected);
}

// Accepts no value as well as an empty text, since either tells the caller that there is nothing
// to report.
QCoro::Task<void> answeringNothing(QCoro::Task<std::optional<QString>> task) {
    const std::optional<QString> answer = co_await std::move(task);
    EXPECT_TRUE(!answer || answer->isEmpty());
}

// What waits for a long list to reach libmpv is woken by a dispose meanwhile, when its player is
// already gone: it must end without touching the player again.
TEST_F(MevikPlayerTest, OperationsWaitingForALongListEndQuietlyWhenThePlayerIsDisposed) {
    using Player = aulo::MevikPlayer;
    struct Waiting {
        const char* name;
        // Calling it starts the operation at once; the returned task is what the test later waits
        // for.
        std::function<QCoro::Task<void>(Player*)> start;
    };
    const QString tone = makeTone(folder(), QStringLiteral("a.wav"), 300);
    // The entries named "bridge" ignore their player and go through AuloMevik's static functions.
    // The filter command answers differently at the two levels: false from the player that is
    // gone, true from the bridge.
    const QList<Waiting> cases{
        {"property", [](Player* p) { return answering(p->property(QStringLiteral("volume")), QString()); }},
        {"setProperty", [](Player* p) { return p->setProperty(QStringLiteral("volume"), QStringLiteral("50")); }},
        {"filter command",
         [](Player* p) { return answering(p->audioFilterCommand(QStringLiteral("kseq"), "volume", "1"), false); }},
        {"play", [](Player* p) { return p->play(); }},
        {"pause", [](Player* p) { return p->pause(); }},
        {"stop", [](Player* p) { return p->stop(); }},
        {"seek", [](Player* p) { return p->seek(100'000, {}); }},
        {"seek to an entry", [](Player* p) { return p->seek(0, 3); }},
        {"volume", [](Player* p) { return p->setVolume(0.5); }},
        {"speed", [](Player* p) { return p->setSpeed(1.5); }},
        {"loop", [](Player* p) { return p->setLoopMode(ks::LoopMode::All); }},
        {"shuffle", [](Player* p) { return p->setShuffleMode(ks::ShuffleMode::All); }},
        {"insert", [tone](Player* p) { return p->insert(1, {sourceOf(tone)}); }},
        {"remove", [](Player* p) { return p->removeRange(1, 3); }},
        {"move", [](Player* p) { return p->move(0, 2); }},
        {"exclusive output", [](Player* p) { return p->exclusiveOutputChanged(); }},
        {"bridge filter command",
         [](Player*) { return answering(aulo::AuloMevik::audioFilterCommand("kseq", "volume", "1"), true); }},
        {"bridge exclusive output", [](Player*) { return aulo::AuloMevik::setExclusiveOutput(true); }},
        {"bridge property of an address",
         [tone](Player*) { return answeringNothing(aulo::AuloMevik::propertyOf(tone, QStringLiteral("path"))); }},
    };
    QList<ks::AudioSource> sources;
    for (int i = 0; i < 2000; ++i) sources << sourceOf(tone);
    int made = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QString id = QStringLiteral("gone%1").arg(made++);
        auto* player = makePlayer(id);
        auto loading = player->load(sources, {}, {});
        // The order matters: the operation starts while the load is under way, and the dispose
        // comes before either is waited for. After the dispose player points to nothing usable, so
        // only the two tasks are touched.
        auto waiting = testCase.start(player);
        kstest::runTask(bridge_->disposePlayer(id));
        EXPECT_NO_THROW(kstest::runTask(std::move(waiting)));
        // The load itself fails with a message, unlike the operations that waited behind it, which
        // end without an exception.
        EXPECT_EQ(kstest::failureOf(std::move(loading)), QStringLiteral("The load was cut short by another load or a stop."));
    }
}

// Near its end libmpv has already left the entry it plays for the one after it: a long edit of
// what comes next (a shuffle replaces it) then finds libmpv at the end of its list. Playback must
// go on with the entry that follows in the new list, and end only where nothing follows.
TEST_F(MevikPlayerTest, ALongEditOfWhatFollowsAtTheEndOfATrackKeepsPlaying) {
    QStringList tones;
    for (int i = 0; i < 3; ++i) tones << makeTone(folder(), QStringLiteral("t%1.wav").arg(i), 1000, 300 + 100 * i);
    // Cycles through the three tones, so what is put back later starts again at the first tone,
    // whatever stood there before.
    const auto sources = [&](int count) {
        QList<ks::AudioSource> out;
        for (int i = 0; i < count; ++i) out << sourceOf(tones[i % 3]);
        return out;
    };
    struct Case {
        const char* name;
        bool replaced; // what followed is put back, in another order
        int moveOn;    // where playback stands afterwards, from the entry that played
        ProcessingState expectedState;
    };
    const QList<Case> cases{
        {"what follows replaced", true, 1, ProcessingState::Ready},
        {"what follows removed", false, 0, ProcessingState::Completed},
    };
    int made = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto* player = makePlayer(QStringLiteral("end%1").arg(made++));
        EventLog events(player);
        kstest::runTask(player->load(sources(100), 10, {}));
        kstest::runTask(player->play());
        // The tones last one second, so 0.9 leaves a tenth of a second in which the edit meets
        // libmpv already moving on.
        ASSERT_TRUE(kstest::runUntil([&] { return timePos(player) >= 0.9; }));
        // A busy machine may see libmpv already on a later entry.
        const int played = kstest::runTask(player->property(QStringLiteral("playlist-pos"))).toInt();
        // The upper bound keeps at least ten entries behind the playing one, so that there is
        // still something to remove and put back.
        ASSERT_TRUE(played >= 10 && played < 90) << played;
        // With played at 10 this removes 11 to 99. The insert then adds 99 - 10 = 89 entries at
        // 11, which makes the list 100 long again.
        kstest::runTask(player->removeRange(played + 1, 100));
        if (testCase.replaced) kstest::runTask(player->insert(played + 1, sources(99 - played)));
        const int expectedIndex = played + testCase.moveOn;
        // Index and state have to hold in the same event: Ready on the next entry when the rest
        // was replaced, Completed on the same entry when nothing follows.
        EXPECT_TRUE(kstest::runUntil([&] {
            return events.last().currentIndex == expectedIndex && events.last().state == testCase.expectedState;
        })) << events.describe().toStdString();
        if (testCase.replaced) {
            // The event alone could be ahead of libmpv. A moving position, no idling and the same
            // playlist position show that the next entry really plays.
            EXPECT_TRUE(kstest::runUntil([&] { return timePos(player) > 0.1; }));
            EXPECT_EQ(kstest::runTask(player->property(QStringLiteral("idle-active"))), QStringLiteral("no"));
            EXPECT_EQ(kstest::runTask(player->property(QStringLiteral("playlist-pos"))).toInt(), expectedIndex);
        }
    }
}

// When libmpv has lost the entry that plays behind the bridge's back (it stands idle, at no
// entry), play opens the current entry again instead of only unpausing nothing.
TEST_F(MevikPlayerTest, PlayOpensAgainAnEntryThatLibmpvLost) {
    auto* player = makePlayer();
    EventLog events(player);
    // Starts on the middle entry, so that opening the list from its beginning by mistake would
    // show. Two seconds keep the entry from ending during the test.
    load(player, tones({"a", "b", "c"}, 2000), 1);
    kstest::runTask(player->play());
    ASSERT_TRUE(kstest::runUntil([&] { return timePos(player) > 0.05; }));
    // Goes straight to libmpv's property, so the player keeps 1 as its current entry while libmpv
    // has none.
    kstest::runTask(player->setProperty(QStringLiteral("playlist-pos"), QStringLiteral("-1")));
    // play() must find libmpv already idle; before that there would still be an open entry that it
    // could simply unpause.
    ASSERT_TRUE(kstest::runUntil([&] { return kstest::runTask(player->property(QStringLiteral("idle-active"))) == "yes"; }));
    kstest::runTask(player->play());
    EXPECT_TRUE(kstest::runUntil([&] { return timePos(player) > 0.05; }));
    EXPECT_EQ(kstest::runTask(player->property(QStringLiteral("playlist-pos"))), QStringLiteral("1"));
    EXPECT_EQ(events.last().currentIndex, 1);
}

TEST_F(MevikPlayerTest, APositionWaitsForALengthOfAtLeastOneSecond) {
    const QString shortTone = makeTone(folder(), "short.wav", 600);
    const QString longTone = makeTone(folder(), "long.wav", 2500);
    {
        SCOPED_TRACE("initial position in an entry shorter than a second");
        auto* player = makePlayer(QStringLiteral("short"));
        // Index first, then the position in microseconds: 400'000 is 0.4 s into a tone of 0.6 s.
        // The tone never reaches the one second that a position waits for, so playback stays at
        // its start.
        load(player, {shortTone}, 0, 400'000);
        // The condition is never true, so this just lets events run for 200 ms. A position applied
        // late would then be seen by the check below.
        kstest::runUntil([] { return false; }, std::chrono::milliseconds(200));
        EXPECT_LT(timePos(player), 0.1);
    }
    {
        SCOPED_TRACE("seek in an entry shorter than a second");
        auto* player = makePlayer(QStringLiteral("short seek"));
        load(player, {shortTone});
        kstest::runTask(player->seek(400'000, {}));
        kstest::runUntil([] { return false; }, std::chrono::milliseconds(200));
        EXPECT_LT(timePos(player), 0.1);
    }
    {
        SCOPED_TRACE("initial position in a long entry");
        auto* player = makePlayer(QStringLiteral("long"));
        load(player, {longTone}, 0, 1'500'000);
        // Asks for slightly less than the 1.5 s requested, leaving room for where the seek lands.
        EXPECT_TRUE(kstest::runUntil([&] { return timePos(player) > 1.45; }, std::chrono::seconds(5)));
    }
    {
        SCOPED_TRACE("seek to a position in another entry");
        auto* player = makePlayer(QStringLiteral("jump"));
        load(player, {shortTone, longTone});
        // The current entry is too short to take a position, but the length that counts is that of
        // the entry being sought, which is 2.5 s.
        kstest::runTask(player->seek(2'000'000, 1));
        EXPECT_TRUE(kstest::runUntil([&] { return timePos(player) > 1.95; }, std::chrono::seconds(5)));
        EXPECT_EQ(player->lastEvent().currentIndex, 1);
    }
}

TEST_F(MevikPlayerTest, LevelsAndModesReachLibmpv) {
    auto* player = makePlayer();
    EventLog events(player);
    load(player, tones({"a", "b", "c", "d", "e"}));
    kstest::runTask(player->setVolume(2.0));
    // The player's scale has 1.0 as full volume and libmpv's has 100, so 2.0 becomes 200.
    EXPECT_EQ(kstest::runTask(player->property(QStringLiteral("volume"))).toDouble(), 200.0);
    // The event comes after libmpv has taken the change, so it is polled; the value in it is back
    // on the player's scale.
    EXPECT_TRUE(kstest::runUntil([&] {
        return std::any_of(events.data.begin(), events.data.end(), [](const auto& data) { return data.volume == 2.0; });
    }));
    kstest::runTask(player->setSpeed(1.5));
    EXPECT_EQ(kstest::runTask(player->property(QStringLiteral("speed"))).toDouble(), 1.5);
    EXPECT_THROW(kstest::runTask(player->setSpeed(0)), ks::InvalidArgumentError);
    EXPECT_THROW(kstest::runTask(player->setPitch(1.2)), ks::InvalidArgumentError);

    // The texts are loop-file and then loop-playlist. One and All each set one of them and must
    // clear the other, and Off comes last to show that both are cleared.
    const QList<std::tuple<ks::LoopMode, QString, QString>> loops{
        {ks::LoopMode::One, "inf", "no"}, {ks::LoopMode::All, "no", "inf"}, {ks::LoopMode::Off, "no", "no"}};
    for (const auto& [mode, file, list] : loops) {
        SCOPED_TRACE(toString(mode).toStdString());
        kstest::runTask(player->setLoopMode(mode));
        EXPECT_EQ(kstest::runTask(player->property(QStringLiteral("loop-file"))), file);
        EXPECT_EQ(kstest::runTask(player->property(QStringLiteral("loop-playlist"))), list);
        EXPECT_EQ(events.data.last().loopMode, mode);
    }

    const QStringList before = mpvPlaylist(player);
    kstest::runTask(player->setShuffleMode(ks::ShuffleMode::All));
    EXPECT_EQ(events.data.last().shuffleMode, ks::ShuffleMode::All);
    QStringList entries;
    for (const auto& entry : player->entries()) entries << QFileInfo(entry.uri).fileName();
    // Shuffling reorders libmpv's own playlist. Whatever order comes out, entries() has to show
    // the same one, or indexes would mean different tracks on each side.
    EXPECT_EQ(entries, mpvPlaylist(player));
    kstest::runTask(player->setShuffleMode(ks::ShuffleMode::None));
    EXPECT_EQ(events.data.last().shuffleMode, ks::ShuffleMode::None);
    // The order from before the shuffle has to be kept somewhere and put back exactly.
    EXPECT_EQ(mpvPlaylist(player), before);
}

// Stopping closes the file but leaves the queue in both lists. libmpv's plain stop command clears
// its playlist, so the entries have to be kept on purpose.
TEST_F(MevikPlayerTest, StopLetsGoOfTheFileAndKeepsTheQueue) {
    auto* player = makePlayer();
    EventLog events(player);
    load(player, tones({"a", "b"}, 2000));
    kstest::runTask(player->play());
    ASSERT_TRUE(kstest::runUntil([&] { return timePos(player) > 0.05; }));
    kstest::runTask(player->stop());
    EXPECT_EQ(events.last().state, ProcessingState::Idle);
    EXPECT_TRUE(kstest::runUntil([&] { return kstest::runTask(player->property(QStringLiteral("idle-active"))) == "yes"; }));
    EXPECT_EQ(mpvPlaylist(player), (QStringList{"a.wav", "b.wav"}));
    EXPECT_EQ(player->entries().size(), 2);
    // Asked while nothing is open: the seek has to choose the entry and the position, and the play
    // after it opens entry 1 at 0.5 s.
    kstest::runTask(player->seek(500'000, 1));
    kstest::runTask(player->play());
    EXPECT_TRUE(kstest::runUntil([&] { return events.last().state == ProcessingState::Ready && timePos(player) > 0.5; }));
    EXPECT_EQ(events.last().currentIndex, 1);
}

TEST_F(MevikPlayerTest, ALoadOvertakenByAnotherEndsAsInterrupted) {
    const QStringList files = tones({"a", "b"}, 2000);
    auto* player = makePlayer();
    // Both loads are started before either is waited for, so the second finds the first
    // unfinished. The first then ends with the code "abort", as it does after a release, and the
    // second settles normally with a value.
    auto first = player->load({sourceOf(files[0])}, {}, {});
    auto second = player->load({sourceOf(files[1])}, {}, {});
    try {
        kstest::runTask(std::move(first));
        ADD_FAILURE() << "the first load completed";
    } catch (const ks::PlayerError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("abort"));
    }
    EXPECT_TRUE(kstest::runTask(std::move(second)).has_value());
}

} // namespace
