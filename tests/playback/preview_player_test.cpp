// The preview player beside the main player: pausing and resuming it, chains of previews, the
// main player taking over, the volume, and previews that cannot play.

#include "app/playback/preview_player.h"

#include "tests/playback/player_fixture.h"

namespace {

using kstest::runUntil;

class PreviewTest : public kstest::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        preview_ = std::make_unique<app::PreviewPlayer>(service());
        QObject::connect(&service(), &app::PlayerService::changed, [this] {
            const bool now = service().playing();
            if (now && !wasPlaying_) ++mainStarts_;
            wasPlaying_ = now;
        });
    }
    void TearDown() override {
        if (preview_) run(preview_->dispose());
        preview_.reset();
        PlayerTest::TearDown();
    }
    // A clip of `seconds` as a file address.
    QString clip(const QString& name, int seconds) {
        return QUrl::fromLocalFile(kstest::toneFile(dir_.path(), name, seconds)).toString();
    }
    void playMain() {
        run(service().playContext(combined_.get(), {track("m1", "a1", "r1", 30)}, "Album", {}));
        ASSERT_TRUE(settlesAt(0));
        run(service().play());
        ASSERT_TRUE(runUntil([&] { return service().playing(); }));
    }

    std::unique_ptr<app::PreviewPlayer> preview_;
    int mainStarts_ = 0;
    bool wasPlaying_ = false;
};

TEST_F(PreviewTest, APreviewPausesTheMusicAndResumesItAtItsEnd) {
    playMain();
    run(service().setVolume(0.7));
    const int starts = mainStarts_;
    const QString url = clip(QStringLiteral("clip1"), 1);
    run(preview_->play(url, {url}));
    EXPECT_FALSE(service().playing());
    EXPECT_TRUE(preview_->isFor(url));
    EXPECT_FALSE(preview_->loading());
    EXPECT_EQ(preview_->lastVolume(), 0.7) << "the preview plays at the music's volume";
    ASSERT_TRUE(runUntil([&] { return !preview_->isFor(url); }));
    EXPECT_TRUE(runUntil([&] { return service().playing(); }));
    EXPECT_EQ(mainStarts_, starts + 1);
}

TEST_F(PreviewTest, APreviewWhilePausedLeavesTheMusicPaused) {
    playMain();
    run(service().pause());
    ASSERT_FALSE(service().playing());
    const int starts = mainStarts_;
    const QString url = clip(QStringLiteral("clip1"), 1);
    run(preview_->play(url, {url}));
    ASSERT_TRUE(runUntil([&] { return !preview_->isFor(url); }));
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(service().playing());
    EXPECT_EQ(mainStarts_, starts);
}

TEST_F(PreviewTest, AChainOfPreviewsResumesTheMusicOnceAfterTheLast) {
    playMain();
    const int starts = mainStarts_;
    const QString first = clip(QStringLiteral("clip20"), 20);
    const QString second = clip(QStringLiteral("clip1"), 1);
    run(preview_->play(first, {first}));
    run(preview_->play(second, {second}));
    EXPECT_FALSE(preview_->isFor(first));
    EXPECT_TRUE(preview_->isFor(second));
    EXPECT_FALSE(service().playing()) << "not between the two";
    ASSERT_TRUE(runUntil([&] { return !preview_->isFor(second); }));
    EXPECT_TRUE(runUntil([&] { return service().playing(); }));
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(mainStarts_, starts + 1);
}

TEST_F(PreviewTest, PlayingTheMusicStopsThePreview) {
    playMain();
    const QString url = clip(QStringLiteral("clip20"), 20);
    run(preview_->play(url, {url}));
    run(service().play());
    EXPECT_TRUE(runUntil([&] { return !preview_->isFor(url); }));
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(service().playing());
}

TEST_F(PreviewTest, ThePreviewFollowsTheMainVolumeAndStopsOnRequest) {
    playMain();
    const QString url = clip(QStringLiteral("clip20"), 20);
    run(preview_->play(url, {url}));
    run(service().setVolume(0.3));
    EXPECT_EQ(preview_->lastVolume(), 0.3);
    run(preview_->stop());
    EXPECT_FALSE(preview_->isFor(url));
    EXPECT_TRUE(runUntil([&] { return service().playing(); })) << "stop resumes what the preview paused";
}

// A preview that cannot be opened fails to its caller with the text the view shows, after it has
// been finished and the music it paused resumed.
TEST_F(PreviewTest, APreviewThatCannotPlayFailsAndResumesTheMusic) {
    QFile garbage(dir_.filePath(QStringLiteral("garbage.mp3")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, '\x5a'));
    garbage.close();
    const std::vector<std::pair<const char*, QString>> cases{
        {"a missing file", dir_.filePath(QStringLiteral("missing.mp3"))},
        {"a file that is not audio", garbage.fileName()},
    };
    playMain();
    for (const auto& [name, path] : cases) {
        ASSERT_TRUE(runUntil([&] { return service().playing(); })) << name;
        const QString url = QUrl::fromLocalFile(path).toString();
        EXPECT_EQ(kstest::failureOf(preview_->play(url, {url}), std::chrono::seconds(20)),
                  QStringLiteral("That preview could not be played."))
            << name;
        EXPECT_FALSE(preview_->isFor(url)) << name;
        EXPECT_FALSE(preview_->loading()) << name;
        EXPECT_TRUE(runUntil([&] { return service().playing(); })) << name << ": the music resumes";
    }
}

} // namespace
