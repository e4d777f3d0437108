#include "tests/playback/player_fixture.h"

#include "app/state/app_settings.h"
#include "tests/support/log_capture.h"

namespace kstest {
namespace {

using app::QueueEntryPtr;

QString tagged(const QString& raw) { return app::CombinedBackend::tag(app::folderTag, raw); }

QSet<QString> none() { return {}; }

TEST_F(PlayerTest, AnEmptyQueueShowsNothing) {
    app::PlayerService& s = service();
    EXPECT_FALSE(s.currentEntry());
    EXPECT_FALSE(s.current());
    EXPECT_FALSE(s.nextEntry());
    EXPECT_FALSE(s.currentIndex());
    EXPECT_TRUE(s.upcoming().isEmpty());
    EXPECT_TRUE(s.later().isEmpty());
    EXPECT_FALSE(s.hasQueue());
    EXPECT_FALSE(s.keepsQueue());
    EXPECT_EQ(s.contextLabel(), QString());
    EXPECT_FALSE(s.soleSource());
}

TEST_F(PlayerTest, PlayingAContextReplacesTheQueueFromTheChosenTrack) {
    app::AppSettings settings;
    run(settings.setClearQueueOnPlay(true));
    service().useSettings(settings);

    // A start beyond the end is the last track.
    run(service().playContext(combined_.get(), tracks({"t1", "t2", "t3"}), "Album", none(), std::nullopt, 10));
    ASSERT_TRUE(settlesAt(2));
    EXPECT_EQ(queueIds(), (QStringList{"t1", "t2", "t3"}));
    EXPECT_EQ(currentId(), "t3");
    EXPECT_TRUE(service().playing());
    for (const QueueEntryPtr& entry : service().entries()) {
        EXPECT_FALSE(entry->isExplicit);
        EXPECT_EQ(entry->from, "Album");
    }

    // With the setting on, a new album replaces everything.
    run(service().playContext(combined_.get(), tracks({"p", "q"}, "a2"), "Second", none()));
    ASSERT_TRUE(settlesAt(0));
    EXPECT_EQ(queueIds(), (QStringList{"p", "q"}));
    EXPECT_EQ(idsOf(service().contextTracks()), (QStringList{tagged("p"), tagged("q")}));
}

// A start that a later start or a clear of the queue overtakes while it still makes its queue
// leaves the queue to what came later, whether it would replace the queue or go on top of it.
TEST_F(PlayerTest, AnOvertakenStartLeavesTheQueueToTheLaterOne) {
    const QString tone = toneFile(dir_.path(), QStringLiteral("tone20"), 20);
    QList<ks::Track> everything;
    for (int i = 0; i < 20000; ++i) {
        ks::Track t = track(QStringLiteral("p"), QStringLiteral("a9"));
        t.id = app::CombinedBackend::tag(app::folderTag, QStringLiteral("e%1").arg(i));
        t.mediaKey = tone;
        everything.append(t);
    }
    const QList<ks::Track> album = tracks({"t1", "t2", "t3"}, "a2");
    struct Case {
        bool keepQueue;
        QStringList expected;
    };
    for (const Case& c : {Case{true, {"x", "t1", "t2", "t3", "y"}}, Case{false, {"t1", "t2", "t3"}}}) {
        run(service().clearQueue());
        service().clearOnPlay = [] { return true; };
        if (c.keepQueue) {
            run(service().playContext(combined_.get(), tracks({"x", "y"}, "a3"), "First", none()));
            ASSERT_TRUE(settlesAt(0));
            service().clearOnPlay = [] { return false; };
        }
        // The later start comes while the first is suspended in making its queue: a wait on time
        // here let a fast build finish the first start before the second came.
        QCoro::Task<void> big = service().playContext(combined_.get(), everything, "Everything", {});
        ASSERT_FALSE(big.isReady()) << c.keepQueue;
        run(service().playContext(combined_.get(), album, "Album", {}));
        run(std::move(big));
        ASSERT_EQ(service().entries().size(), c.expected.size()) << c.keepQueue;
        EXPECT_EQ(queueIds(), c.expected) << c.keepQueue;
        EXPECT_EQ(currentId(), "t1") << c.keepQueue;
        EXPECT_TRUE(service().playing()) << c.keepQueue;

        QCoro::Task<void> again = service().playContext(combined_.get(), everything, "Everything", {});
        ASSERT_FALSE(again.isReady()) << c.keepQueue;
        run(service().clearQueue());
        run(std::move(again));
        EXPECT_EQ(service().entries().size(), 0) << c.keepQueue;
        EXPECT_TRUE(service().contextTracks().isEmpty()) << c.keepQueue;
        EXPECT_FALSE(service().playing()) << c.keepQueue;
    }
}

TEST_F(PlayerTest, TurnedOffTracksAreLeftOutUnlessChosen) {
    service().leavesOut = [](const ks::Track& track, const QSet<QString>& picked) {
        return (track.id.endsWith("t2") || track.id.endsWith("t4")) && !picked.contains(track.id);
    };
    // The chosen start track plays although it is turned off; the other one is left out.
    run(service().playContext(combined_.get(), tracks({"t1", "t2", "t3", "t4", "t5"}), "Album", none(), false, 1));
    ASSERT_TRUE(settlesAt(1));
    EXPECT_EQ(queueIds(), (QStringList{"t1", "t2", "t3", "t5"}));
    EXPECT_EQ(currentId(), "t2");

    // A list that is all turned off, or empty, changes nothing.
    const int before = notifications();
    run(service().playContext(combined_.get(), tracks({"t2", "t4"}), "Off", none()));
    run(service().playContext(combined_.get(), {}, "Empty", none()));
    EXPECT_EQ(queueIds(), (QStringList{"t1", "t2", "t3", "t5"}));
    EXPECT_EQ(notifications(), before);
}

TEST_F(PlayerTest, WithTheQueueKeptANewContextGoesOnTop) {
    service().clearOnPlay = [] { return false; };
    run(service().playContext(combined_.get(), tracks({"x", "y", "z"}), "First", none()));
    ASSERT_TRUE(settlesAt(0));
    ASSERT_TRUE(service().keepsQueue());

    // The album goes after x, y that was upcoming goes (the album has it), x stays before.
    run(service().playContext(combined_.get(), tracks({"p", "y", "q"}, "a2"), "Second", none()));
    ASSERT_TRUE(settlesAt(1));
    EXPECT_EQ(queueIds(), (QStringList{"x", "p", "y", "q", "z"}));
    EXPECT_EQ(currentId(), "p");
    EXPECT_EQ(service().entries()[2]->from, "Second");
    EXPECT_EQ(service().entries()[4]->from, "First");
    EXPECT_EQ(idsOf(service().contextTracks()), (QStringList{tagged("p"), tagged("y"), tagged("q"), tagged("z")}));

    // A track picked in a list plays the list from there on top, unshuffled, labelled with the list;
    // not that track alone.
    run(service().setShuffle(true));
    run(service().playPicked(combined_.get(), tracks({"m1", "m2", "m3", "m4", "m5"}, "a3"), "Playlist", 2));
    ASSERT_TRUE(settlesAt(2));
    EXPECT_EQ(queueIds(), (QStringList{"x", "p", "m3", "m4", "m5", "y", "q", "z"}));
    EXPECT_EQ(service().currentEntry()->from, "Playlist");
    EXPECT_EQ(service().entries()[4]->from, "Playlist");
    EXPECT_FALSE(service().shuffled());
}

TEST_F(PlayerTest, PlayNextAndAddToQueueStartOrOnlyInsert) {
    run(service().setShuffle(true));
    // Nothing queued: the tracks play as the context "Queue", shuffle off.
    run(service().playNext(combined_.get(), tracks({"a", "b"}), none()));
    ASSERT_TRUE(settlesAt(0));
    EXPECT_EQ(queueIds(), (QStringList{"a", "b"}));
    EXPECT_EQ(service().contextLabel(), "Queue");
    EXPECT_FALSE(service().shuffled());

    run(service().playNext(combined_.get(), tracks({"n1", "n2"}), none()));
    run(service().addToQueue(combined_.get(), tracks({"e"}), none()));
    EXPECT_EQ(queueIds(), (QStringList{"a", "n1", "n2", "b", "e"}));
    EXPECT_EQ(currentId(), "a");
    const QList<QueueEntryPtr> next = service().nextUp();
    ASSERT_EQ(next.size(), 3);
    EXPECT_TRUE(next[0]->isExplicit);
    EXPECT_FALSE(next[0]->from);
    EXPECT_EQ(service().later().size(), 1);
}

TEST_F(PlayerTest, PlayedHandQueuedEntriesGoWhileContextEntriesStay) {
    run(service().playContext(combined_.get(), tracks({"a", "b", "c"}), "Album", none()));
    ASSERT_TRUE(settlesAt(0));
    run(service().playNext(combined_.get(), tracks({"n"}), none()));
    run(service().next());
    ASSERT_TRUE(runUntil([&] { return currentId() == "n"; }));
    run(service().next());
    // Once b plays, n has been played and leaves; a stays behind for previous.
    ASSERT_TRUE(runUntil([&] { return queueIds() == QStringList{"a", "b", "c"}; })) << queueIds().join(' ').toStdString();
    EXPECT_EQ(currentId(), "b");
    EXPECT_EQ(service().currentIndex(), 1);
}

TEST_F(PlayerTest, LabelsOfTheQueue) {
    run(service().playContext(combined_.get(), tracks({"t1"}), "Everything", none()));
    ASSERT_TRUE(settlesAt(0));
    run(service().addToQueue(combined_.get(), tracks({"t2"}), none()));
    EXPECT_EQ(service().soleSource(), "Everything"); // unlabelled entries are skipped
    run(service().next());
    ASSERT_TRUE(runUntil([&] { return currentId() == "t2"; }));
    // The current entry and all after it are unlabelled: the label before counts.
    EXPECT_EQ(service().contextLabel(), "Everything");

    run(service().playNow(combined_.get(), track("t3"), QStringLiteral("Mix")));
    ASSERT_TRUE(runUntil([&] { return currentId() == "t3"; }));
    EXPECT_FALSE(service().soleSource());
    EXPECT_EQ(service().contextLabel(), "Mix");
}

// Two contexts may share a label (two playlists of one name, a playlist and an album): the id
// given at the start tells them apart, whether the context replaces the queue, goes on top of
// it, or is one picked track played now.
TEST_F(PlayerTest, AContextKeepsTheIdItWasStartedWith) {
    service().clearOnPlay = [] { return true; };
    run(service().playContext(combined_.get(), tracks({"a", "b"}), "Calm", none(), std::nullopt, std::nullopt,
                              std::nullopt, app::playlistContextId("p1")));
    ASSERT_TRUE(settlesAt(0));
    EXPECT_EQ(service().contextLabel(), "Calm");
    EXPECT_EQ(service().contextId(), app::playlistContextId("p1"));

    run(service().playContext(combined_.get(), tracks({"c"}, "a2"), "Calm", none()));
    ASSERT_TRUE(settlesAt(0));
    EXPECT_EQ(service().contextLabel(), "Calm");
    EXPECT_FALSE(service().contextId()) << "an album of the same title has no playlist's id";

    service().clearOnPlay = [] { return false; };
    run(service().playContext(combined_.get(), tracks({"d", "e"}, "a3"), "Calm", none(), std::nullopt, std::nullopt,
                              std::nullopt, app::playlistContextId("p2")));
    ASSERT_TRUE(settlesAt(1));
    EXPECT_EQ(service().contextId(), app::playlistContextId("p2"));
    run(service().playPicked(combined_.get(), tracks({"f", "g"}, "a4"), "Calm", 1, {}, std::nullopt,
                             app::playlistContextId("p3")));
    ASSERT_TRUE(runUntil([&] { return currentId() == "g"; }));
    EXPECT_EQ(service().contextId(), app::playlistContextId("p3"));
}

TEST_F(PlayerTest, AMissingFormatIsCompletedOnceFromTheLibrary) {
    ks::Track raw = track("t1");
    raw.id = "t1";
    raw.sampleRate = 96000;
    raw.bitDepth = 24;
    raw.bitrate = 4600;
    source_.allTracks = {raw};
    ks::Track bare = track("t1");
    bare.codec = "flac";
    bare.bitrate = 900;
    run(service().playContext(combined_.get(), {bare, bare}, "Album", none()));
    ASSERT_TRUE(runUntil([&] { return service().currentEntry() && service().currentEntry()->track.sampleRate; }));
    for (const QueueEntryPtr& entry : service().entries()) {
        EXPECT_EQ(entry->track.sampleRate, 96000);
        EXPECT_EQ(entry->track.bitDepth, 24);
        EXPECT_EQ(entry->track.bitrate, 900) << "the entry's own bit rate stays";
    }
    EXPECT_EQ(service().contextTracks()[0].sampleRate, 96000);
    run(service().next());
    ASSERT_TRUE(settlesAt(1));
    EXPECT_EQ(source_.callsTo("tracksById").size(), 1);
}

TEST_F(PlayerTest, APlayIsLoggedOnceAcrossPauseAndResume) {
    run(service().playContext(combined_.get(), tracks({"a", "b"}), "Album", none()));
    ASSERT_TRUE(runUntil([&] { return !log_.marks.isEmpty(); }));
    run(service().pause());
    run(service().play());
    run(service().next());
    ASSERT_TRUE(runUntil([&] { return log_.marks.size() == 2; }));
    EXPECT_EQ(log_.marks, (QStringList{tagged("a"), tagged("b")}));
}

TEST_F(PlayerTest, TheHeldEntryStaysCurrentThroughRemovalsAroundIt) {
    run(service().playContext(combined_.get(), tracks({"a", "b", "c", "d", "e", "f"}), "Album", none(), false, 3));
    ASSERT_TRUE(settlesAt(3));
    // What a view reads at every change of the sequence while the removal runs.
    QStringList seen;
    QObject::connect(&service().player(), &app::QueuePlayer::sequenceStateChanged, &service(),
                     [&] { seen.append(currentId()); });
    run(service().removeAround({0, 1, 4}));
    EXPECT_EQ(queueIds(), (QStringList{"c", "d", "f"}));
    EXPECT_EQ(currentId(), "d");
    EXPECT_EQ(service().currentIndex(), 1);
    ASSERT_FALSE(seen.isEmpty());
    for (const QString& id : seen) EXPECT_EQ(id, "d");
    EXPECT_FALSE(service().holding());
    run(service().heldMoved()); // settled: returns at once
}

TEST_F(PlayerTest, TurningOffTheCurrentTrack) {
    // Alone in the queue with repeat off: it stays, paused at its start.
    run(service().playContext(combined_.get(), tracks({"a"}), "Album", none()));
    ASSERT_TRUE(settlesAt(0));
    run(service().removeTurnedOff({{ks::ItemKind::track, tagged("a")}}));
    EXPECT_EQ(queueIds(), QStringList{"a"});
    EXPECT_FALSE(service().playing());
    EXPECT_EQ(service().positionNow(), ks::Duration{0});

    // The last track with repeat all: playback goes to entry 0 and the turned-off entry goes.
    run(service().playContext(combined_.get(), tracks({"a", "b", "c"}), "Album", none(), false, 2));
    ASSERT_TRUE(settlesAt(2));
    run(service().cycleRepeat());
    ASSERT_EQ(service().repeat(), app::RepeatMode::all);
    run(service().removeTurnedOff({{ks::ItemKind::track, tagged("c")}}));
    ASSERT_TRUE(runUntil([&] { return queueIds() == QStringList{"a", "b"}; })) << queueIds().join(' ').toStdString();
    EXPECT_EQ(currentId(), "a");
}

TEST_F(PlayerTest, TurningOffAnAlbumRemovesItsTracks) {
    QList<ks::Track> list{track("a1", "A"), track("a2", "A"), track("b1", "B"), track("a3", "A")};
    run(service().playContext(combined_.get(), list, "Mix", none()));
    ASSERT_TRUE(settlesAt(0));
    run(service().removeTurnedOff({{ks::ItemKind::album, tagged("A")}}));
    // The others go at once; the current one is skipped and leaves once b1 plays.
    ASSERT_TRUE(runUntil([&] { return queueIds() == QStringList{"b1"}; })) << queueIds().join(' ').toStdString();
    EXPECT_EQ(currentId(), "b1");

    // Artists credited on a track count through the hook.
    run(service().addToQueue(combined_.get(), {track("c1", "C", "r9")}, none()));
    service().creditedTo = [](const ks::Track& t, const QSet<app::OffKey>& keys) {
        return t.id.endsWith("c1") && keys.contains({ks::ItemKind::artist, "guest"});
    };
    run(service().removeTurnedOff({{ks::ItemKind::artist, "guest"}}));
    EXPECT_EQ(queueIds(), QStringList{"b1"});
}

TEST_F(PlayerTest, RefreshReadsTheTouchedTracksAgain) {
    run(service().playContext(combined_.get(), {track("t1", "A"), track("t2", "B")}, "Album", none()));
    ASSERT_TRUE(settlesAt(0));
    ks::Track edited = track("t2", "B");
    edited.id = "t2";
    edited.albumId = "B";
    edited.title = "Edited";
    source_.allTracks = {edited};

    // An edit of something else re-reads nothing and tells nobody.
    int before = notifications();
    run(service().refreshTracks(QSet<QString>{tagged("Z")}));
    EXPECT_TRUE(source_.callsTo("tracksById").isEmpty());
    EXPECT_EQ(notifications(), before);

    run(service().refreshTracks(QSet<QString>{tagged("B")}));
    EXPECT_EQ(source_.callsTo("tracksById"), QStringList{"t2"});
    EXPECT_EQ(service().entries()[1]->track.title, "Edited");
    EXPECT_EQ(service().contextTracks()[1].title, "Edited");
    EXPECT_GT(notifications(), before);

    // A failing read is logged and changes nothing.
    LogCapture logs;
    source_.failOn("tracksById", QStringLiteral("Offline."));
    run(service().refreshTracks(std::nullopt));
    EXPECT_TRUE(logs.contains("the queue could not be read again after an edit: "));
    EXPECT_EQ(service().entries()[1]->track.title, "Edited");
}

TEST_F(PlayerTest, EditsOfTheQueueView) {
    run(service().playContext(combined_.get(), tracks({"a", "b", "c", "d"}), "Album", none()));
    ASSERT_TRUE(settlesAt(0));
    const QList<QueueEntryPtr> all = service().entries();

    run(service().remove(all[0]->id)); // the current entry is never removed this way
    EXPECT_EQ(queueIds(), (QStringList{"a", "b", "c", "d"}));
    run(service().remove(all[2]->id));
    EXPECT_EQ(queueIds(), (QStringList{"a", "b", "d"}));

    run(service().moveUpcoming(0, 1));
    EXPECT_EQ(queueIds(), (QStringList{"a", "d", "b"}));

    // The context entry right after the current one becomes explicit; an explicit one stays.
    run(service().playNextEntry(service().entries()[1]));
    EXPECT_EQ(queueIds(), (QStringList{"a", "d", "b"}));
    const QueueEntryPtr madeExplicit = service().entries()[1];
    EXPECT_TRUE(madeExplicit->isExplicit);
    run(service().playNextEntry(madeExplicit));
    EXPECT_EQ(service().entries()[1]->id, madeExplicit->id);
    run(service().playNextEntry(service().entries()[2]));
    EXPECT_EQ(queueIds(), (QStringList{"a", "b", "d"}));

    run(service().skipTo(service().entries()[2]->id));
    ASSERT_TRUE(runUntil([&] { return currentId() == "d"; }));
    EXPECT_TRUE(service().playing());
}

TEST_F(PlayerTest, ClearingWhatIsUpcomingAndKeepingToLibraries) {
    QList<ks::Track> list = tracks({"a", "b", "c", "d"});
    list[2].library = ks::Library{"f~L2", "Other"};
    list[3].library = ks::Library{"f~L2", "Other"};
    run(service().playContext(combined_.get(), list, "Album", none(), false, 1));
    ASSERT_TRUE(settlesAt(1));
    ks::Track opened = track("o1");
    opened.id = app::CombinedBackend::tag(app::openedTag, "o1");
    opened.library = ks::Library{"o~files", "Opened"};
    run(service().openFiles(combined_.get(), {opened}));
    EXPECT_EQ(queueIds(), (QStringList{"a", "b", "o1", "c", "d"}));
    EXPECT_EQ(currentId(), "b") << "a playing queue is not interrupted";

    run(service().keepToLibraries(std::nullopt));
    EXPECT_EQ(queueIds().size(), 5);
    run(service().keepToLibraries(QSet<QString>{"f~L2"}));
    // The current entry and the opened file stay.
    EXPECT_EQ(queueIds(), (QStringList{"b", "o1", "c", "d"}));

    run(service().playNext(combined_.get(), tracks({"n"}), none()));
    run(service().clearUpcoming());
    EXPECT_EQ(queueIds(), (QStringList{"b"}));
    EXPECT_EQ(idsOf(service().contextTracks()), QStringList{tagged("b")});
}

TEST_F(PlayerTest, ClearingTheQueue) {
    run(service().playContext(combined_.get(), tracks({"a", "b"}), "Album", none()));
    ASSERT_TRUE(settlesAt(0));
    const quint64 generation = service().generation();
    run(service().clearQueue());
    EXPECT_FALSE(service().hasQueue());
    EXPECT_FALSE(service().playing());
    EXPECT_TRUE(service().contextTracks().isEmpty());
    EXPECT_GT(service().generation(), generation);

    // A parked music queue is emptied, not the player.
    run(service().playContext(combined_.get(), tracks({"a"}), "Album", none()));
    service().parked() = app::PlayerService::Parked{service().entries(), 0, std::chrono::seconds(5), combined_.get()};
    run(service().clearQueue());
    EXPECT_TRUE(service().parked()->entries.isEmpty());
    EXPECT_FALSE(service().hasQueue());
    EXPECT_FALSE(service().currentIndex());
    EXPECT_EQ(service().loaded().size(), 1);
    service().parked().reset();
}

TEST_F(PlayerTest, TurningOffTheParkedCurrentEntry) {
    run(service().playContext(combined_.get(), tracks({"a"}), "Album", none()));
    ASSERT_TRUE(settlesAt(0));
    QList<QueueEntryPtr> music;
    for (const char* raw : {"m1", "m2", "m3"}) music.append(std::make_shared<app::QueueEntry>(app::QueueEntry{app::QueueEntry::takeId(), track(raw)}));
    service().parked() = app::PlayerService::Parked{music, 2, std::chrono::seconds(30), combined_.get()};
    // The last parked entry without repeat stays, its place back at the start.
    run(service().removeTurnedOff({{ks::ItemKind::track, tagged("m3")}}));
    EXPECT_EQ(queueIds(), (QStringList{"m1", "m2", "m3"}));
    EXPECT_EQ(service().parked()->position, ks::Duration{0});
    // With another one after it, it goes; others covered go too, and the index follows.
    service().parked()->index = 1;
    run(service().removeTurnedOff({{ks::ItemKind::track, tagged("m1")}, {ks::ItemKind::track, tagged("m2")}}));
    EXPECT_EQ(queueIds(), QStringList{"m3"});
    EXPECT_EQ(service().currentIndex(), 0);
    EXPECT_EQ(service().loaded().size(), 1) << "the player's own list is left alone";
    service().parked().reset();
}

// A start that comes while the one before it is still on its way, at whichever of its steps it has
// reached, plays: its tracks lead, under its label, and the player plays.
TEST_F(PlayerTest, AStartWhileTheOneBeforeIsOnItsWayPlays) {
    const QList<ks::Track> first = tracks({"x", "y", "z"});
    const QList<ks::Track> second = tracks({"p", "y", "q"}, "a2");
    for (const bool keepQueue : {true, false}) {
        for (int turns = 0; turns < 40; ++turns) {
            run(service().clearQueue());
            service().clearOnPlay = [keepQueue] { return !keepQueue; };
            if (keepQueue) {
                run(service().playContext(combined_.get(), tracks({"o"}, "a3"), "Before", none()));
                ASSERT_TRUE(settlesAt(0));
            }
            QCoro::Task<void> earlier = service().playContext(combined_.get(), first, "First", none(), true);
            for (int k = 0; k < turns && !earlier.isReady(); ++k)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            run(service().playContext(combined_.get(), second, "Second", none(), false));
            run(std::move(earlier));
            const bool plays = runUntil([&] {
                const QueueEntryPtr current = service().currentEntry();
                return current && current->from == QStringLiteral("Second") && service().playing();
            }, std::chrono::seconds(5));
            EXPECT_TRUE(plays) << "keep " << keepQueue << ", after " << turns << " turns: at " << currentId().toStdString()
                               << " of " << queueIds().join(' ').toStdString() << ", playing "
                               << service().playing();
            if (!plays) break;
        }
    }
}

} // namespace
} // namespace kstest
