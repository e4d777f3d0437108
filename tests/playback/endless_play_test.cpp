// Endless play and radios in the player service over the libmpv bridge, drawing from a folder
// source held in memory: the top-up to 25 context entries, the pool and its horizon, and the
// three ways a radio starts.
#include "app/playback/play_log.h"
#include "tests/playback/player_fixture.h"

#include <QSet>

namespace kstest {
namespace {

using app::QueueEntryPtr;

class EndlessTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        combined_->seedShuffle(3);
        shared_ = track("shared");
    }

    // Track i of the library as the folder source holds it (raw ids): `perAlbum` tracks to an
    // album, `perArtist` to an artist, all on one tone file.
    ks::Track song(int i, int perAlbum = 2, int perArtist = 4, const QString& prefix = "t") const {
        ks::Track t = shared_;
        t.id = QString("%1%2").arg(prefix).arg(i);
        t.title = "Song " + t.id;
        t.albumId = QString("%1b%2").arg(prefix).arg(i / perAlbum);
        t.albumTitle = "Album " + *t.albumId;
        t.artistId = QString("%1r%2").arg(prefix).arg(i / perArtist);
        t.artistName = "Artist " + *t.artistId;
        t.library = ks::Library{"L1", "Music"};
        return t;
    }
    void fill(int count, int perAlbum = 2, int perArtist = 4) {
        for (int i = 0; i < count; ++i) source_.allTracks.append(song(i, perAlbum, perArtist));
    }
    // The track as the combined library hands it out.
    static ks::Track shown(ks::Track t) {
        t.id = app::CombinedBackend::tag(app::folderTag, t.id);
        t.albumId = app::CombinedBackend::tag(app::folderTag, *t.albumId);
        t.artistId = app::CombinedBackend::tag(app::folderTag, *t.artistId);
        t.library.id = app::CombinedBackend::tag(app::folderTag, t.library.id);
        return t;
    }
    ks::RadioSeed albumSeed(const QString& rawAlbum) {
        ks::Album album;
        album.id = app::CombinedBackend::tag(app::folderTag, rawAlbum);
        album.title = "Album " + rawAlbum;
        album.thumb = "thumb-" + rawAlbum;
        return ks::RadioSeed::album(album);
    }
    // Waits until the queue holds `count` entries and stays so for a moment.
    bool holds(qsizetype count) {
        if (!runUntil([&] { return service().entries().size() == count; })) {
            ADD_FAILURE() << "the queue holds " << service().entries().size() << ", wanted " << count;
            return false;
        }
        QElapsedTimer calm;
        calm.start();
        while (calm.elapsed() < 150) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(service().entries().size(), count);
        return true;
    }
    static QStringList labels(const QList<QueueEntryPtr>& entries) {
        QStringList out;
        for (const QueueEntryPtr& e : entries) out.append(e->from.value_or("-"));
        return out;
    }
    static bool distinct(const QStringList& ids) { return QSet<QString>(ids.begin(), ids.end()).size() == ids.size(); }

    ks::Track shared_;
};

TEST_F(EndlessTest, EverythingKeepsTwentyFiveContextEntriesAhead) {
    fill(28);
    run(service().playEverything(combined_.get(), std::nullopt));
    ASSERT_TRUE(settlesAt(0));
    // The first 25 leave 24 ahead of the current entry: one more is picked.
    ASSERT_TRUE(holds(26));
    EXPECT_EQ(service().later().size(), 25);
    EXPECT_TRUE(distinct(queueIds()));
    EXPECT_EQ(labels(service().entries()), QStringList(26, "Everything"));
    EXPECT_EQ(service().contextTracks().size(), 26);

    // Explicit entries do not count towards the 25, and their tracks are not picked while queued.
    QList<ks::Track> rest;
    for (const ks::Track& t : source_.allTracks)
        if (!queueIds().contains(t.id)) rest.append(shown(t));
    ASSERT_EQ(rest.size(), 2);
    run(service().addToQueue(combined_.get(), rest, {}));
    run(service().next());
    ASSERT_TRUE(settlesAt(1));
    ASSERT_TRUE(holds(28));
    EXPECT_EQ(service().later().size(), 24) << "nothing unqueued was left to pick";
    EXPECT_TRUE(distinct(queueIds()));
}

TEST_F(EndlessTest, AudiobookLibrariesLeaveEndlessPlayAndRadiosNothing) {
    fill(10);
    service().bookLibraries = [] { return QSet<QString>{"f~L1"}; };
    run(service().playEverything(combined_.get(), std::nullopt));
    EXPECT_TRUE(service().entries().isEmpty());
    EXPECT_TRUE(source_.callsTo("randomTracks").isEmpty());
    EXPECT_FALSE(run(service().playRadio(combined_.get(), albumSeed("tb0"))));
    EXPECT_TRUE(source_.callsTo("radioTracks").isEmpty());
    EXPECT_FALSE(service().endless());
}

TEST_F(EndlessTest, TheHorizonIsTheLibrarysPlayLengthAndPicksSpareRecentTracks) {
    fill(300, 1, 1);
    // A play log of 3,000 tracks: 2,800 outside the library and 50 of the pool played three hours
    // ago, then 150 of the pool ten minutes ago. The horizon (300 tracks of 20 s: 100 minutes)
    // makes only the last 150 recent.
    FakeClock logClock(QDateTime::currentMSecsSinceEpoch() - 3 * 3600 * 1000);
    app::PlayLog log(nullptr, logClock);
    QSet<QString> earlier;
    for (int i = 0; i < 2800; ++i) log.mark(QString("f~gone%1").arg(i));
    for (int i = 150; i < 200; ++i) {
        log.mark(QString("f~t%1").arg(i));
        earlier.insert(QString("t%1").arg(i));
    }
    logClock.advance(170 * 60 * 1000);
    for (int i = 0; i < 150; ++i) log.mark(QString("f~t%1").arg(i));
    ASSERT_EQ(log.times().size(), 3000);
    service().setPlayLog(&log);

    // The fake source draws its first 200 tracks as the random ones.
    run(service().playEverything(combined_.get(), std::nullopt));
    ASSERT_TRUE(settlesAt(0));
    ASSERT_TRUE(holds(26));
    EXPECT_EQ(service().horizon(), std::chrono::seconds(20 * 300));
    for (const QString& id : queueIds()) EXPECT_TRUE(earlier.contains(id)) << id.toStdString() << " was played lately";

    // The count is asked once per start; a changed set of libraries asks again.
    const auto counted = [&] { return source_.callsTo("trackTotal").size(); };
    const qsizetype once = counted();
    run(service().next());
    ASSERT_TRUE(holds(27));
    EXPECT_EQ(counted() - once, 1) << "only the random draw counts again";
    run(service().keepToLibraries(ks::LibraryFilter(QSet<QString>{"f~L1"})));
    EXPECT_FALSE(service().horizon());
    run(service().next());
    ASSERT_TRUE(holds(28));
    EXPECT_EQ(service().horizon(), std::chrono::seconds(20 * 300));
    EXPECT_EQ(counted() - once, 3);

    // A failed count makes the horizon one day.
    service().setPlayLog(nullptr);
    source_.failOn("trackTotal", "the count failed", 1);
    run(service().playEverything(combined_.get(), std::nullopt));
    EXPECT_EQ(service().horizon(), std::chrono::hours(24));
}

TEST_F(EndlessTest, ARadioReplacesTheQueueAndGoesOnFromItsMix) {
    fill(60, 5, 10);
    run(service().playContext(combined_.get(), {shown(song(0, 1, 1, "x"))}, "Album", {}));
    ASSERT_TRUE(settlesAt(0));
    ASSERT_TRUE(run(service().playRadio(combined_.get(), albumSeed("tb1"))));
    ASSERT_TRUE(settlesAt(0));
    // The start gives 25; the top-up follows the next move (no top-up runs while a radio starts).
    ASSERT_TRUE(holds(25));
    const QList<QueueEntryPtr> all = service().entries();
    EXPECT_EQ(all.first()->track.albumId, "f~tb1") << "the album's opener leads";
    EXPECT_EQ(labels(all), QStringList(25, "Album tb1 radio"));
    for (const QueueEntryPtr& e : all) EXPECT_EQ(e->fromThumb, "thumb-tb1");
    EXPECT_TRUE(distinct(queueIds()));
    EXPECT_FALSE(queueIds().contains("x0"));
    ASSERT_TRUE(service().radio());
    EXPECT_EQ(service().radio()->label(), "Album tb1 radio");
    EXPECT_TRUE(service().endless());
    EXPECT_FALSE(service().shuffled());

    // Every track the radio served stays served: moving on never brings one back.
    for (int k = 1; k <= 3; ++k) {
        run(service().next());
        ASSERT_TRUE(settlesAt(k));
        ASSERT_TRUE(holds(26 + k));
        EXPECT_EQ(service().later().size(), 25);
    }
    EXPECT_TRUE(distinct(queueIds()));
}

TEST_F(EndlessTest, ARadioFromThePlayingTrackContinuesInPlace) {
    fill(40, 5, 40); // one artist: its radio alone fills the mix
    service().clearOnPlay = [] { return false; };
    const ks::Track seed = shown(source_.allTracks[3]);
    const QList<ks::Track> album{seed, shown(song(1, 1, 1, "y")), shown(song(2, 1, 1, "y"))};
    run(service().playContext(combined_.get(), album, "Album", {}));
    ASSERT_TRUE(settlesAt(0));
    const qint64 playing = service().currentEntry()->id;
    run(service().addToQueue(combined_.get(), {shown(song(3, 1, 1, "z"))}, {}));

    ASSERT_TRUE(run(service().playRadio(combined_.get(), ks::RadioSeed::track(seed), seed)));
    EXPECT_EQ(service().currentEntry()->id, playing) << "the seed track plays on";
    ASSERT_TRUE(holds(28));
    const QStringList ids = queueIds();
    EXPECT_EQ(ids.first(), "t3");
    EXPECT_EQ(ids.mid(25), (QStringList{"y1", "y2", "z3"})) << "the old upcoming entries follow the radio";
    EXPECT_EQ(labels(service().entries()).mid(1, 24), QStringList(24, "Song t3 radio"));
    EXPECT_TRUE(distinct(ids));
    // The context is what was heard, the radio, then the old context that stays.
    QStringList context;
    for (const ks::Track& t : service().contextTracks()) context.append(app::CombinedBackend::raw(t.id));
    EXPECT_EQ(context.first(), "t3");
    EXPECT_EQ(context.mid(25), (QStringList{"y1", "y2"}));

    // With the queue cleared on play, only the radio follows.
    service().clearOnPlay = [] { return true; };
    ASSERT_TRUE(run(service().playRadio(combined_.get(), ks::RadioSeed::track(seed), seed)));
    EXPECT_EQ(service().currentEntry()->id, playing);
    ASSERT_TRUE(holds(25));
    EXPECT_FALSE(queueIds().contains("y1"));
    EXPECT_FALSE(queueIds().contains("z3"));
}

TEST_F(EndlessTest, ARadioFromAnotherTrackGoesOnTopOfAKeptQueue) {
    fill(40, 5, 40);
    service().clearOnPlay = [] { return false; };
    run(service().playContext(combined_.get(), {shown(song(1, 1, 1, "y")), shown(song(2, 1, 1, "y"))}, "Album", {}));
    ASSERT_TRUE(settlesAt(0));
    const ks::Track seed = shown(source_.allTracks[5]);
    ASSERT_TRUE(run(service().playRadio(combined_.get(), ks::RadioSeed::track(seed), seed)));
    ASSERT_TRUE(settlesAt(1));
    const QStringList ids = queueIds();
    ASSERT_GE(ids.size(), 27);
    EXPECT_EQ(ids.first(), "y1");
    EXPECT_EQ(ids[1], "t5") << "the seed track leads the radio";
    EXPECT_EQ(ids[26], "y2") << "the rest of the queue follows the 25 radio tracks";
    EXPECT_EQ(labels(service().entries().mid(1, 25)), QStringList(25, "Song t5 radio"));
    EXPECT_EQ(currentId(), "t5");
}

TEST_F(EndlessTest, AnAlbumRadioWhoseOpenerIsTurnedOffStartsWithoutALead) {
    fill(60, 5, 10);
    service().leavesOut = [](const ks::Track& t, const QSet<QString>&) { return t.albumId == "f~tb1"; };
    ASSERT_TRUE(run(service().playRadio(combined_.get(), albumSeed("tb1"))));
    ASSERT_TRUE(settlesAt(0));
    ASSERT_GE(service().entries().size(), 25);
    for (const QueueEntryPtr& e : service().entries()) EXPECT_NE(e->track.albumId, "f~tb1");
    EXPECT_TRUE(distinct(queueIds()));
}

TEST_F(EndlessTest, OfTwoOverlappingRadioStartsTheLaterWins) {
    fill(60, 5, 10);
    source_.holdAnswers();
    QCoro::Task<bool> first = service().playRadio(combined_.get(), albumSeed("tb1"), std::nullopt, QString("First"));
    QCoro::Task<bool> second = service().playRadio(combined_.get(), albumSeed("tb6"), std::nullopt, QString("Second"));
    source_.releaseAnswers();
    EXPECT_TRUE(run(std::move(first))) << "overtaken, it still counts as started";
    EXPECT_TRUE(run(std::move(second)));
    ASSERT_TRUE(settlesAt(0));
    ASSERT_TRUE(holds(25));
    EXPECT_EQ(labels(service().entries()), QStringList(25, "Second"));
    EXPECT_EQ(service().radio()->label(), "Second");
    EXPECT_EQ(service().entries().first()->track.albumId, "f~tb6");
    run(service().next());
    ASSERT_TRUE(holds(27));
    EXPECT_EQ(labels(service().entries()), QStringList(27, "Second"));
}

} // namespace
} // namespace kstest
