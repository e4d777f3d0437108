// Closing a suggestion peek stops the preview it started and brings the music back, but leaves
// a preview that another view started since.
#include "app/playback/preview_player.h"
#include "app/ui/library/peeks/peek_previews.h"

#include "tests/playback/player_fixture.h"

#include <gtest/gtest.h>

namespace {

using kstest::runUntil;

// Every test runs one preview player over the same service that plays the main music, so a preview
// and the music compete for it as they do in the app.
class PeekPreviewsTest : public kstest::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        preview_ = std::make_unique<app::PreviewPlayer>(service());
    }
    void TearDown() override {
        // The preview player was built over service(), so it is disposed and destroyed before the
        // base class takes the player down; the check skips one that was never made.
        if (preview_) run(preview_->dispose());
        preview_.reset();
        PlayerTest::TearDown();
    }
    QString clip(const QString& name) {
        return QUrl::fromLocalFile(kstest::toneFile(dir_.path(), name, 20)).toString();
    }
    // Returns void because the ASSERT macros need it; one that fails in here ends this helper
    // only.
    void playMain() {
        run(service().playContext(combined_.get(), {track("m1", "a1", "r1", 30)}, "Album", {}));
        ASSERT_TRUE(settlesAt(0));
        run(service().play());
        ASSERT_TRUE(runUntil([&] { return service().playing(); }));
    }

    std::unique_ptr<app::PreviewPlayer> preview_;
};

TEST_F(PeekPreviewsTest, closingThePeekStopsItsOwnPreviewAndTheMusicGoesOn) {
    playMain();
    app::PeekPreviews peek;
    const QString url = clip(QStringLiteral("suggested"));
    run(preview_->play(url, {url}));
    // The peek knows of a preview only through this call: it gets the player and the address that
    // release() may stop.
    peek.started(*preview_, url);
    ASSERT_FALSE(service().playing());
    peek.release();
    EXPECT_TRUE(preview_->isFor(url)) << "the stop waits for the work under way";
    ASSERT_TRUE(runUntil([&] { return !preview_->isFor(url); }));
    EXPECT_TRUE(runUntil([&] { return service().playing(); }));
}

TEST_F(PeekPreviewsTest, aPreviewStartedElsewhereKeepsPlaying) {
    playMain();
    app::PeekPreviews peek;
    const QString mine = clip(QStringLiteral("mine"));
    run(preview_->play(mine, {mine}));
    peek.started(*preview_, mine);
    // Another view plays its own preview, then the peek closes.
    const QString theirs = clip(QStringLiteral("theirs"));
    run(preview_->play(theirs, {theirs}));
    peek.release();
    // The condition is never true, so this runs the event loop for the full 200 ms. The test above
    // shows that a stop takes effect only some time after release(), so checking at once would
    // pass even with a wrong stop on its way.
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(preview_->isFor(theirs));
}

} // namespace
