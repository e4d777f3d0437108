// The synced lyrics follower on a fake clock: when it wakes, that it sleeps while playback is
// paused, how it places, eases and settles the list, how a scroll by the user pauses following
// and when it comes back, and the keyboard ring.
#include "app/playback/player_service.h"
#include "app/ui/now_playing/lyrics/synced_lyrics_model.h"
#include "ks_core/lyrics/lrc.h"
#include "tests/app/ui/now_playing/bar/steered_player.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

using app::SyncedLyricsModel;

// Rows 0 "One" 10 s, 1 "Two" 12 s, 2 "Two, under" 12 s, 3 a pause 16-30 s, 4 "Three" 30 s,
// 5 "Four" 31 s.
const char* lrc = "[00:10.00] One\n[00:12.00] Two\n[00:12.00] Two, under\n[00:30.00] Three\n[00:31.00] Four\n";

// A list of rows 120 px high with the follower's room above (40 %) and below (60 %), scrolled as
// QML scrolls it: every move is told to the follower, its own moves too.
class FakeList final : public app::FollowedList {
public:
    FakeList(SyncedLyricsModel& model, int rows, double height) : model_(model), rows_(rows), height_(height) {}

    bool hasPosition() const override { return true; }
    double offset() const override { return offset_; }
    double minOffset() const override { return 0; }
    double maxOffset() const override { return 0.4 * height_ + rows_ * rowHeight + 0.6 * height_ - height_; }
    double viewHeight() const override { return height_; }
    std::optional<std::pair<double, double>> rowSpan(int index) const override {
        if (index < 0 || index >= rows_) return std::nullopt;
        const double top = 0.4 * height_ + index * rowHeight;
        return std::pair(top, top + rowHeight);
    }
    bool scrolling() const override { return scrolling_; }
    void jumpTo(double offset) override {
        offset_ = offset;
        ++jumps;
        model_.scrolled();
    }
    void glideTo(double offset, bool animate) override {
        offset_ = offset;
        glides.append({offset, animate});
        model_.scrolled();
    }
    // The user scrolls by `by` pixels.
    void scrollBy(double by) {
        offset_ += by;
        model_.scrolled();
    }

    static constexpr double rowHeight = 120;
    // Where the follower puts a group whose rows run from a to b.
    double targetFor(int a, int b) const { return (rowSpan(a)->first + rowSpan(b)->second) / 2 - 0.4 * height_; }

    bool scrolling_ = false;
    int jumps = 0;
    QList<std::pair<double, bool>> glides;

private:
    SyncedLyricsModel& model_;
    int rows_;
    double height_;
    double offset_ = 0;
};

class SyncedLyricsFollow : public ::testing::Test {
protected:
    SyncedLyricsFollow() {
        player = new kstest::SteeredPlayer(clock);
        // The service keeps its own timers on a clock of its own.
        service = std::make_unique<app::PlayerService>(std::unique_ptr<app::QueuePlayer>(player), serviceClock);
        model = std::make_unique<SyncedLyricsModel>(*ks::parseLyrics(QString::fromUtf8(lrc), ks::LyricsSource::sidecar),
                                                    std::chrono::seconds(60), [] { return false; }, service.get(), clock);
        list = std::make_unique<FakeList>(*model, model->rows()->rowCount(), 400);
        model->setList(list.get());
    }
    ~SyncedLyricsFollow() override {
        model.reset();
        kstest::runTask(service->dispose());
    }

    void playFrom(qint64 ms) {
        player->setPosition(ms * 1000);
        player->setPlaying(true);
    }
    // Milliseconds until the next timer falls due, or -1 when none runs.
    qint64 nextWakeMs() const {
        const auto due = clock.nextDueMs();
        return due ? *due - clock.nowMs() : -1;
    }
    // Frames of the ticker at these elapsed times, while it runs.
    void frames(std::initializer_list<double> elapsed) {
        for (double at : elapsed) model->tick(at);
    }
    void runQueued() { QCoreApplication::processEvents(); }

    kstest::FakeClock clock;
    kstest::FakeClock serviceClock;
    kstest::SteeredPlayer* player = nullptr;
    std::unique_ptr<app::PlayerService> service;
    std::unique_ptr<SyncedLyricsModel> model;
    std::unique_ptr<FakeList> list;
};

TEST_F(SyncedLyricsFollow, wakesWhenTheNextRowStartsAndEveryTenthOfASecondInAPause) {
    playFrom(11'000);
    EXPECT_EQ(model->first(), 0);
    EXPECT_EQ(nextWakeMs(), 1000); // "Two" starts at 12 s
    clock.advance(1000);
    EXPECT_EQ(model->first(), 1);
    EXPECT_EQ(model->last(), 2); // the two lines of 12 s are one group
    EXPECT_EQ(nextWakeMs(), 4000); // the pause starts at 16 s
    clock.advance(4000);
    EXPECT_EQ(model->first(), 3);
    EXPECT_EQ(nextWakeMs(), 100);
    clock.advance(100 * 70); // 23 s: half of the pause from 16 s to 30 s
    EXPECT_NEAR(model->progress(), 0.5, 1e-9);
    EXPECT_EQ(model->rows()->data(model->rows()->index(3), app::SyncedRowsModel::ModeRole), QStringLiteral("current"));
    EXPECT_EQ(model->rows()->data(model->rows()->index(2), app::SyncedRowsModel::ModeRole), QStringLiteral("past"));
    EXPECT_EQ(model->rows()->data(model->rows()->index(4), app::SyncedRowsModel::ModeRole), QStringLiteral("coming"));
    clock.advance(7000);
    EXPECT_EQ(model->first(), 4);
    EXPECT_EQ(model->progress(), 0);
    clock.advance(1000);
    EXPECT_EQ(model->first(), 5);
    EXPECT_EQ(nextWakeMs(), -1); // nothing after the last line
}

TEST_F(SyncedLyricsFollow, aPositionThatStandsStillWakesItAtMostEveryTenthOfASecond) {
    playFrom(11'000);
    player->setPosition(12'000'000 - 500, /*still=*/true);
    EXPECT_EQ(nextWakeMs(), 1); // half a millisecond to the next row, counted up
    int wakes = 0;
    for (qint64 waited = 0; waited < 1000;) {
        const qint64 next = nextWakeMs();
        ASSERT_GT(next, 0);
        clock.advance(next);
        waited += next;
        ++wakes;
    }
    EXPECT_EQ(nextWakeMs(), 100);
    EXPECT_LE(wakes, 11);
    // Moving again, it wakes at the row's start.
    player->setPosition(11'500'000);
    EXPECT_EQ(nextWakeMs(), 500);
}

TEST_F(SyncedLyricsFollow, noTimerRunsWhilePausedButPositionsStillMoveTheGroup) {
    player->setPosition(11'000'000);
    EXPECT_EQ(model->first(), 0);
    EXPECT_EQ(clock.activeTimerCount(), 0);
    player->setPosition(31'500'000); // a seek while paused
    EXPECT_EQ(model->first(), 5);
    EXPECT_EQ(clock.activeTimerCount(), 0);
    player->setPosition(20'000'000);
    EXPECT_EQ(model->first(), 3); // in a pause: still no wake while paused
    EXPECT_EQ(clock.activeTimerCount(), 0);
    player->setPlaying(true);
    EXPECT_EQ(nextWakeMs(), 100);
    player->setPlaying(false);
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(SyncedLyricsFollow, placesTheListThenEasesToEachNewGroupAndAsksForNoFramesBetweenLines) {
    player->setPosition(5'000'000); // before the first line: every row is coming, the first is centred
    model->setViewHeight(400);
    runQueued();
    EXPECT_TRUE(model->tickerRunning()); // not shown yet
    EXPECT_FALSE(model->shown());
    frames({0});
    EXPECT_TRUE(model->shown());
    EXPECT_DOUBLE_EQ(list->offset(), list->targetFor(0, 0));
    frames({100, 300});
    EXPECT_TRUE(model->tickerRunning()); // settling for 350 ms
    frames({351});
    EXPECT_FALSE(model->tickerRunning());
    EXPECT_TRUE(model->following()); // its own jumps are no scroll of the user's
    EXPECT_GT(list->jumps, 0);

    // The duet's two lines become current: the list eases to their middle over 300 ms.
    const double from = list->offset();
    player->setPosition(12'000'000);
    EXPECT_EQ(model->first(), 1);
    EXPECT_TRUE(model->easing());
    EXPECT_TRUE(model->tickerRunning());
    const double target = list->targetFor(1, 2);
    frames({1000});
    EXPECT_DOUBLE_EQ(list->offset(), from);
    frames({1150});
    EXPECT_GT(list->offset(), from);
    EXPECT_LT(list->offset(), target);
    frames({1300});
    EXPECT_DOUBLE_EQ(list->offset(), target);
    EXPECT_FALSE(model->easing());
    frames({1351});
    EXPECT_FALSE(model->tickerRunning());
    EXPECT_TRUE(model->following());
}

TEST_F(SyncedLyricsFollow, aScrollByTheUserPausesFollowingUntilFiveQuietSeconds) {
    playFrom(11'000);
    model->setViewHeight(400);
    runQueued();
    frames({0, 400});
    ASSERT_FALSE(model->tickerRunning());

    list->scrollBy(120);
    EXPECT_FALSE(model->following());
    // The group still moves on while following is paused; the list stays where the user left it.
    const double left = list->offset();
    clock.advance(1000);
    EXPECT_EQ(model->first(), 1);
    EXPECT_FALSE(model->tickerRunning());
    EXPECT_DOUBLE_EQ(list->offset(), left);

    // A scroll still going on 5 s after the last one puts the return off by 5 s.
    list->scrolling_ = true;
    clock.advance(4000);
    EXPECT_FALSE(model->following());
    list->scrolling_ = false;
    clock.advance(4999);
    EXPECT_FALSE(model->following());
    clock.advance(1);
    EXPECT_TRUE(model->following());
    EXPECT_TRUE(model->easing()); // it eases back from where the user left it
    EXPECT_TRUE(model->tickerRunning());
    frames({0, 300});
    EXPECT_EQ(model->first(), 3); // the pause after the duet by now
    EXPECT_DOUBLE_EQ(list->offset(), list->targetFor(3, 3));

    // "Back to current line" comes back at once.
    list->scrollBy(-60);
    EXPECT_FALSE(model->following());
    model->resumeFollowing();
    EXPECT_TRUE(model->following());
}

TEST_F(SyncedLyricsFollow, theRingWalksTheLinesWithWordsAndEnterSeeksToIt) {
    playFrom(20'000); // in the pause after the duet
    model->setViewHeight(400);
    runQueued();
    frames({0, 400});
    EXPECT_FALSE(model->keyPressed(Qt::Key_Return)); // no ring: passed on
    EXPECT_FALSE(model->keyPressed(Qt::Key_Escape));

    // The first press puts the ring on the last line with words before the pause, not moving.
    EXPECT_TRUE(model->keyPressed(Qt::Key_Down));
    EXPECT_EQ(model->ring(), 2);
    EXPECT_FALSE(model->following());
    EXPECT_EQ(model->rows()->data(model->rows()->index(2), app::SyncedRowsModel::RingRole), true);
    EXPECT_TRUE(model->keyPressed(Qt::Key_Down));
    EXPECT_EQ(model->ring(), 4); // the pause is skipped
    EXPECT_TRUE(model->keyPressed(Qt::Key_Down));
    EXPECT_TRUE(model->keyPressed(Qt::Key_Down));
    EXPECT_EQ(model->ring(), 5); // and it stops at the end
    for (int i = 0; i < 6; ++i) model->keyPressed(Qt::Key_Up);
    EXPECT_EQ(model->ring(), 0);
    // Walking up brings the row in at the top edge, over a short glide.
    ASSERT_FALSE(list->glides.isEmpty());
    EXPECT_DOUBLE_EQ(list->glides.last().first, list->rowSpan(0)->first);
    EXPECT_TRUE(list->glides.last().second);

    EXPECT_TRUE(model->keyPressed(Qt::Key_Enter));
    kstest::runUntil([&] { return !player->seeks.isEmpty(); });
    EXPECT_EQ(player->seeks, QList<qint64>{10'000'000});
    EXPECT_TRUE(model->following());
    EXPECT_EQ(model->first(), 0);

    model->focusLost();
    EXPECT_EQ(model->ring(), std::nullopt);
}

TEST_F(SyncedLyricsFollow, withAnimationsOffTheListSnapsAndTheRingMovesAtOnce) {
    model->setAnimationsOff(true);
    playFrom(11'000);
    model->setViewHeight(400);
    runQueued();
    frames({0, 400});
    clock.advance(1000);
    EXPECT_EQ(model->first(), 1);
    EXPECT_FALSE(model->easing());
    frames({0});
    EXPECT_DOUBLE_EQ(list->offset(), list->targetFor(1, 2));
    model->keyPressed(Qt::Key_Down);
    model->keyPressed(Qt::Key_Down);
    model->keyPressed(Qt::Key_Down);
    ASSERT_FALSE(list->glides.isEmpty());
    EXPECT_FALSE(list->glides.last().second);
}

TEST_F(SyncedLyricsFollow, aHiddenViewDropsItsWakeAndIsPlacedAgainWhenShown) {
    playFrom(11'000);
    model->setViewHeight(400);
    runQueued();
    frames({0, 400});
    ASSERT_EQ(nextWakeMs(), 1000);
    model->setActive(false);
    EXPECT_EQ(clock.activeTimerCount(), 0);
    clock.advance(2000);
    player->setPosition(13'000'000);
    EXPECT_EQ(model->first(), 0); // hidden, it reads nothing
    model->setActive(true);
    runQueued();
    EXPECT_EQ(model->first(), 1);
    EXPECT_TRUE(model->tickerRunning()); // it settles the list again
    EXPECT_EQ(nextWakeMs(), 3000);

    // A new height places the group again after the frame.
    frames({0, 400});
    ASSERT_FALSE(model->tickerRunning());
    model->setViewHeight(300);
    runQueued();
    EXPECT_TRUE(model->tickerRunning());
}

} // namespace
