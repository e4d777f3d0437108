// When a play counts: real listening time over a player on a fake clock, told to two services.

#include "app/scrobble/play_counter.h"

#include "app/core/combined/combined_backend.h"
#include "app/playback/player_service.h"
#include "app/state/preferences.h"
#include "tests/app/scrobble/clocked_player.h"
#include "tests/app/scrobble/recording_service.h"
#include "tests/support/fake_backend.h"
#include "tests/support/fake_clock.h"
#include "tests/support/standing_audiobook.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace kstest {
namespace {

using namespace std::chrono_literals;
using app::PlayCounter;

// Real parts around a fake player: a test moves the one clock shared by player, player service,
// counter and both scrobble services, then reads what the recording services were told. Both start
// out connected, so a test that wants silence has to switch them off before it starts a track.
class PlayCounterTest : public ::testing::Test {
protected:
    void SetUp() override {
        combined_ = std::make_unique<app::CombinedBackend>(&opened_);
        combined_->setSources(&folders_, {});
        auto player = std::make_unique<ClockedPlayer>(clock_);
        // The plain pointer has to be taken before the move, which hands the player to the
        // service. It lets a test reach the player directly, and is valid only while service_
        // lives.
        player_ = player.get();
        service_ = std::make_unique<app::PlayerService>(std::move(player), clock_);
        service_->clearOnPlay = [] { return true; };
        service_->setAudiobook(&book_);
        // Following comes last, when the player service is complete and both scrobble services can
        // be told.
        counter_ = std::make_unique<PlayCounter>(QList<app::ScrobbleService*>{&listenBrainz_, &lastFm_}, clock_);
        counter_->follow(service_.get());
    }
    void TearDown() override {
        // The counter goes first, while the player service it follows and the services it tells
        // still exist. The last saves are then run to their end before the preferences and the
        // temporary folder are destroyed with the fixture.
        counter_.reset();
        runTask(listenBrainz_.lastSave());
        runTask(lastFm_.lastSave());
        runTask(service_->dispose());
    }

    // Only a null title is replaced by "Track " and the raw id. A title of spaces is not null and
    // stays, which the blank title test relies on. The id carries the folder tag, matching the
    // folders_ backend given to the combined one as a source.
    static ks::Track track(const QString& raw, ks::Duration duration, QString title = {}) {
        ks::Track t;
        t.id = app::CombinedBackend::tag(app::folderTag, raw);
        t.title = title.isNull() ? QStringLiteral("Track ") + raw : title;
        t.artistName = QStringLiteral("Artist");
        t.albumTitle = QStringLiteral("Album");
        t.duration = duration;
        return t;
    }
    void start(QList<ks::Track> tracks) {
        runTask(service_->playContext(combined_.get(), std::move(tracks), QStringLiteral("Album"), {}));
        ASSERT_TRUE(service_->playing());
    }
    // Lets time pass while the player does what it does.
    void pass(std::chrono::milliseconds time) { clock_.advance(time.count()); }

    // Members are destroyed in reverse order, so the clock and the preferences, declared before
    // the services that are built with references to them, outlive those services.
    FakeClock clock_;
    QTemporaryDir dir_;
    app::Preferences preferences_{dir_.filePath(QStringLiteral("preferences.json"))};
    FakeBackend folders_{QStringLiteral("folders"), QStringLiteral("Your folders")};
    FakeBackend opened_{QStringLiteral("opened"), QStringLiteral("Opened files")};
    std::unique_ptr<app::CombinedBackend> combined_;
    ClockedPlayer* player_ = nullptr;
    StandingAudiobook book_{false};
    std::unique_ptr<app::PlayerService> service_;
    RecordingService listenBrainz_{QStringLiteral("listenbrainz"), preferences_, clock_};
    RecordingService lastFm_{QStringLiteral("lastfm"), preferences_, clock_};
    std::unique_ptr<PlayCounter> counter_;
};

TEST(PlayCounterThreshold, isHalfTheLengthAtMostFourMinutesAndFourMinutesWithoutALength) {
    // 480 s is where half the length meets the limit of 240 s; 600 s would give 300 s and is held
    // to 240 s. A length of zero or less is treated as unknown. Half of 179'999'999 us is
    // 89'999'999.5 us, and the fraction is cut off.
    const QList<std::pair<ks::Duration, ks::Duration>> cases = {
        {0s, 240s}, {-3s, 240s}, {90s, 45s}, {180s, 90s}, {179'999'999us, 89'999'999us}, {480s, 240s}, {600s, 240s}};
    for (const auto& [duration, threshold] : cases)
        EXPECT_EQ(PlayCounter::thresholdFor(duration).count(), threshold.count()) << duration.count();
}

TEST_F(PlayCounterTest, aPlayIsAnnouncedAtItsStartAndCountsOnceItsThresholdOfPlayingTimeIsReached) {
    const QList<std::pair<ks::Duration, std::chrono::seconds>> cases = {{180s, 90s}, {600s, 240s}, {0s, 240s}};
    // The services keep their lists through all three rounds, so the round number serves both as
    // the track's id and as the total of plays expected so far.
    int round = 0;
    for (const auto& [duration, threshold] : cases) {
        SCOPED_TRACE(duration.count());
        const QString raw = QString::number(++round);
        const qint64 began = clock_.nowMs();
        start({track(raw, duration)});
        EXPECT_EQ(listenBrainz_.announcedTitles().last(), QStringLiteral("Track ") + raw);
        EXPECT_EQ(lastFm_.announcedTitles().last(), QStringLiteral("Track ") + raw);
        // For the track of 180 s this looks at 85 s, where nothing may be sent, and then at 90 s,
        // where the play must be.
        pass(threshold - 5s);
        EXPECT_EQ(listenBrainz_.submitted.size(), round - 1) << "not yet";
        pass(5s);
        ASSERT_EQ(listenBrainz_.submitted.size(), round);
        EXPECT_EQ(lastFm_.submitted.size(), round);
        EXPECT_EQ(listenBrainz_.submitted.last().startMs, began) << "the play's start, not the moment it counted";
        pass(600s);
        EXPECT_EQ(listenBrainz_.submitted.size(), round) << "a play counts once";
        EXPECT_EQ(listenBrainz_.announced.size(), round);
    }
}

// Time heard is what counts, not the position: 10 s before the seek and 75 s after it make 85 s, 5
// s short of the threshold for 180 s, although the seek alone went far past the middle.
TEST_F(PlayCounterTest, seekingForwardDoesNotBringTheCountNearer) {
    start({track("a", 180s)});
    pass(10s);
    runTask(service_->seek(170s));
    pass(75s);
    EXPECT_TRUE(listenBrainz_.submitted.isEmpty()) << "85 s heard";
    pass(5s);
    EXPECT_EQ(listenBrainz_.submittedTitles(), QStringList{QStringLiteral("Track a")});
}

TEST_F(PlayCounterTest, aPauseKeepsTheTimeHeardWithoutANewAnnouncementAndCountsAPlayThatReachedItsThreshold) {
    start({track("a", 180s)});
    pass(60s);
    runTask(service_->pause());
    // An hour on the clock while paused adds nothing. After the resume, 60 s + 25 s = 85 s is
    // still too little, and 5 s more reach 90 s.
    pass(3600s);
    EXPECT_TRUE(listenBrainz_.submitted.isEmpty());
    runTask(service_->play());
    EXPECT_EQ(listenBrainz_.announced.size(), 1) << "a resume is the same play";
    pass(25s);
    EXPECT_TRUE(listenBrainz_.submitted.isEmpty());
    pass(5s);
    EXPECT_EQ(listenBrainz_.submitted.size(), 1);

    // Reached between two checks, the threshold counts at the pause.
    start({track("b", 180s)});
    pass(88s);
    // The one play here is still that of track a.
    EXPECT_EQ(listenBrainz_.submitted.size(), 1);
    pass(2s);
    // 88 s + 2 s make exactly 90 s. Nothing is asserted before the pause, so the test demands only
    // that the play has counted once the pause is done.
    runTask(service_->pause());
    EXPECT_EQ(listenBrainz_.submittedTitles(), (QStringList{QStringLiteral("Track a"), QStringLiteral("Track b")}));
}

TEST_F(PlayCounterTest, aTrackSkippedBeforeItsThresholdCountsNothingAndTheNextGetsItsOwnAnnouncement) {
    start({track("a", 180s), track("b", 180s)});
    pass(60s);
    runTask(service_->next());
    EXPECT_EQ(listenBrainz_.announcedTitles(), (QStringList{QStringLiteral("Track a"), QStringLiteral("Track b")}));
    // Were the 60 s of a carried over, b would reach its 90 s after only 30 s. At 89 s it still
    // has to be uncounted.
    pass(89s);
    EXPECT_TRUE(listenBrainz_.submitted.isEmpty()) << "a counts nothing, and b's time began at the skip";
    pass(1s);
    runTask(service_->pause());
    EXPECT_EQ(listenBrainz_.submittedTitles(), QStringList{QStringLiteral("Track b")});
}

// What a return to the start means depends on whether the play has counted. After the count it
// begins a new play with its own announcement and start; before the count it is a seek like any
// other, and the time heard stays.
TEST_F(PlayCounterTest, aTrackHeardAgainFromItsStartCountsAgainButAJumpBackBeforeTheCountKeepsTheTimeHeard) {
    start({track("a", 60s)});
    pass(30s);
    ASSERT_EQ(listenBrainz_.submitted.size(), 1);
    // Heard through; the player starts it again, as on repeat.
    pass(32s);
    // The seek goes to the player itself, past the player service, so the counter has to notice
    // the restart without a call to service_.
    runTask(player_->seek(0, std::nullopt));
    pass(3s);
    EXPECT_EQ(listenBrainz_.announced.size(), 2) << "a new play, told as now playing";
    // The new play's start is expected here, 3 s after the seek, when it has been announced, and
    // not at the seek itself. The 25 s and 5 s that follow make up the 30 s which a track of 60 s
    // needs.
    const qint64 secondStart = clock_.nowMs();
    pass(25s);
    EXPECT_EQ(listenBrainz_.submitted.size(), 1) << "28 s of the second pass";
    pass(5s);
    ASSERT_EQ(listenBrainz_.submitted.size(), 2);
    EXPECT_EQ(listenBrainz_.submitted.last().startMs, secondStart);

    // Back to the start before it counted: the same play goes on.
    start({track("b", 180s)});
    pass(60s);
    runTask(player_->seek(0, std::nullopt));
    // 60 s before the jump and 30 s after it reach the 90 s. Had the jump begun a new play, only
    // 30 s would be heard and b would be announced twice.
    pass(30s);
    EXPECT_EQ(listenBrainz_.submittedTitles().last(), QStringLiteral("Track b"));
    EXPECT_EQ(listenBrainz_.announcedTitles().count(QStringLiteral("Track b")), 1);
}

// Track a counts at 30 s, and from then on a return to its start would be a new play. Moving on to
// b also starts at the beginning, and must not be mistaken for a being heard again.
TEST_F(PlayCounterTest, aCountedTrackThatGivesWayToTheNextIsNotAnnouncedAgain) {
    start({track("a", 60s), track("b", 180s)});
    pass(55s);
    ASSERT_EQ(listenBrainz_.submittedTitles(), QStringList{QStringLiteral("Track a")});
    runTask(service_->next());
    EXPECT_EQ(listenBrainz_.announcedTitles(), (QStringList{QStringLiteral("Track a"), QStringLiteral("Track b")}));
    EXPECT_EQ(lastFm_.announcedTitles(), (QStringList{QStringLiteral("Track a"), QStringLiteral("Track b")}));
    pass(90s);
    EXPECT_EQ(listenBrainz_.submittedTitles(), (QStringList{QStringLiteral("Track a"), QStringLiteral("Track b")}));
}

TEST_F(PlayCounterTest, nothingIsAnnouncedOrCountedWhileAnAudiobookPlays) {
    start({track("a", 180s), track("b", 180s)});
    pass(10s);
    book_.isLoaded = true;
    // The flag alone tells nobody; the signal, raised by hand, makes the change known.
    Q_EMIT service_->changed();
    pass(300s);
    // The player moves to its second entry, b, while the book is loaded. That too must pass
    // without an announcement.
    runTask(player_->seek(0, 1));
    pass(300s);
    EXPECT_EQ(listenBrainz_.announcedTitles(), QStringList{QStringLiteral("Track a")});
    EXPECT_TRUE(listenBrainz_.submitted.isEmpty());
    EXPECT_TRUE(lastFm_.submitted.isEmpty());

    // Music again: the entry playing begins a play of its own.
    book_.isLoaded = false;
    Q_EMIT service_->changed();
    EXPECT_EQ(listenBrainz_.announcedTitles().last(), QStringLiteral("Track b"));
    // b needs its full 90 s from here; neither the time under the audiobook nor the 10 s of a are
    // credited to it.
    pass(90s);
    EXPECT_EQ(listenBrainz_.submittedTitles(), QStringList{QStringLiteral("Track b")});
}

TEST_F(PlayCounterTest, withNoServiceCountingNothingIsFollowedAndAServiceSwitchedOnBeginsThePlayThen) {
    listenBrainz_.setConnected(false);
    lastFm_.setConnected(false);
    start({track("a", 180s)});
    pass(100s);
    EXPECT_TRUE(listenBrainz_.announced.isEmpty());
    // setConnected emits changed(), and the announcement is expected at once, without the clock
    // moving. That is why the time read on the next line equals the play's start.
    listenBrainz_.setConnected(true);
    const qint64 began = clock_.nowMs();
    ASSERT_EQ(listenBrainz_.announced.size(), 1);
    EXPECT_EQ(listenBrainz_.announced[0].startMs, began);
    // The 100 s before the connection would have been enough for the threshold of 90 s. Had they
    // been kept, the play would count by now.
    pass(85s);
    EXPECT_TRUE(listenBrainz_.submitted.isEmpty()) << "the 100 s before do not count";
    pass(5s);
    ASSERT_EQ(listenBrainz_.submitted.size(), 1);
    EXPECT_EQ(listenBrainz_.submitted[0].startMs, began);
    EXPECT_TRUE(lastFm_.announced.isEmpty());
    EXPECT_TRUE(lastFm_.submitted.isEmpty());
}

TEST_F(PlayCounterTest, aTrackWithABlankTitleIsNeverAnnouncedNorCounted) {
    start({track("a", 180s, QStringLiteral("   "))});
    // 300 s is well past the 90 s threshold, and the pause would count a play that had reached it,
    // so neither way of counting may let this track through.
    pass(300s);
    runTask(service_->pause());
    EXPECT_TRUE(listenBrainz_.announced.isEmpty());
    EXPECT_TRUE(listenBrainz_.submitted.isEmpty());
    EXPECT_TRUE(lastFm_.submitted.isEmpty());
}

} // namespace
} // namespace kstest
