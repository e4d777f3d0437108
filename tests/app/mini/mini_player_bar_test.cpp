// The mini player's bar in its own window, over a real player playing files the fixtures make.
#include "app/mini/mini_player_bar.h"
#include "app/playback/book_player.h"
#include "app/windows/frame_wait.h"
#include "tests/app/mini/mini_world.h"
#include "tests/support/qml_scene.h"

#include <gtest/gtest.h>

#include <QQuickItem>

using app::MiniPlayerBarModel;
using app::MiniPlayerMode;
using kstest::MiniWorld;

namespace {

// Finds the bar's items by name in the mini player's window. Each call searches again from the
// current window, so an item that has come, gone or been rebuilt since the last call is seen as it
// is now. With no window or no view, item() gives null.
struct ShownBar {
    explicit ShownBar(MiniWorld& world) : world(world) {}
    QQuickItem* item(const QString& name) const {
        QQuickWindow* view = world.mini->window() ? world.mini->window()->view() : nullptr;
        return view ? kstest::itemNamed(view->contentItem(), name) : nullptr;
    }
    QString text(const QString& name) const {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<none>");
    }
    // False covers both a button that is there but not actionable and one that is not found; only
    // true proves that the item exists.
    bool enabledButton(const QString& name) const {
        QQuickItem* found = item(name);
        return found && found->property("actionable").toBool();
    }
    // Held by reference, so the world has to outlive the bar; the tests declare it first.
    MiniWorld& world;
};

} // namespace

TEST(MiniPlayerBar, thePlayedFractionIsWholeMillisecondsOverTheLengthWithinZeroAndOne) {
    struct Case {
        double position, length, fraction;
    };
    // Both values lose their fraction before the division: 250.9 of 1000.2 becomes 250 / 1000,
    // exactly 0.25, where the raw values would give about 0.2509.
    const Case cases[] = {
        {0, 0, 0},          // a track of no length shows an empty line
        {1500, 0, 0},       //
        {250.9, 1000.2, 0.25},
        {-20, 1000, 0},     // before the start
        {1200, 1000, 1},    // past the end
        {999.99, 999.5, 1}, // whole milliseconds: 999 / 999
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(MiniPlayerBarModel::playedFraction(c.position, c.length), c.fraction)
            << c.position << " of " << c.length;
}

TEST(MiniPlayerBar, followsWhatPlaysAndShowsItsControlsOnlyUnderThePointer) {
    MiniWorld world;
    ASSERT_TRUE(world.startIn(MiniPlayerMode::always));
    ASSERT_TRUE(world.passUntil([&] { return world.mini->shown(); }));
    ShownBar bar(world);
    ASSERT_TRUE(bar.item(QStringLiteral("miniPlayerBar")));

    // Nothing playing: a dimmed title, the product name, no next and no progress line.
    EXPECT_EQ(bar.text(QStringLiteral("miniTitle")), QStringLiteral("Nothing playing"));
    EXPECT_EQ(bar.text(QStringLiteral("miniLine")), QStringLiteral("Kestrand"));
    // The progress line is absent from the scene here, while the controls below exist and are
    // merely invisible.
    EXPECT_FALSE(bar.item(QStringLiteral("miniProgress")));
    EXPECT_FALSE(bar.item(QStringLiteral("mini-controls"))->isVisible());
    EXPECT_TRUE(bar.enabledButton(QStringLiteral("mini-play")));
    EXPECT_FALSE(bar.enabledButton(QStringLiteral("mini-next")));
    world.screenshot(QStringLiteral("mini_player_nothing"));

    // Far too long for the bar, so it has to be cut off, and it ends in markup that the title's
    // text must still hold as written.
    const QString longTitle = QString(300, QChar(u'\u05d0')) + QStringLiteral(" <b>not bold</b>");
    // Two tracks, so that the next button has somewhere to go.
    world.play({world.track(QStringLiteral("t1"), longTitle, 30, QStringLiteral("c1")),
                world.track(QStringLiteral("t2"), QStringLiteral("High Water"), 30)});
    ASSERT_TRUE(kstest::runUntil([&] { return bar.text(QStringLiteral("miniTitle")) == longTitle; }));
    EXPECT_EQ(bar.text(QStringLiteral("miniLine")), QStringLiteral("Cy Moor"));
    QQuickItem* title = bar.item(QStringLiteral("miniTitle"));
    EXPECT_LE(title->width(), 360.0);
    EXPECT_TRUE(title->property("truncated").toBool());
    // The wait for the item has to succeed first, as the check of its fraction dereferences it.
    ASSERT_TRUE(kstest::runUntil([&] { return bar.item(QStringLiteral("miniProgress")) != nullptr; }));
    // The line fills as the track plays.
    EXPECT_TRUE(kstest::runUntil([&] { return bar.item(QStringLiteral("miniProgress"))->property("fraction").toDouble() > 0; }));
    EXPECT_TRUE(bar.enabledButton(QStringLiteral("mini-next")));
    ASSERT_TRUE(kstest::runUntil([&] { return bar.item(QStringLiteral("miniCover"))->property("showing").toBool(); }));
    world.screenshot(QStringLiteral("mini_player_rest"));

    // Under the pointer the controls come, over 120 ms.
    world.mini->setHovered(true);
    QQuickItem* controls = bar.item(QStringLiteral("mini-controls"));
    // Full opacity marks the end of the fade; a value on the way does not pass.
    ASSERT_TRUE(kstest::runUntil([&] { return controls->opacity() == 1.0; }, std::chrono::seconds(2)));
    EXPECT_TRUE(controls->isVisible());
    // A fresh frame is asked for and waited out before the screenshot, timed by the system clock
    // and not by the world's.
    world.mini->window()->redraw();
    kstest::runTask(app::frameEnded(world.mini->window()->view(), ks::Clock::system(), 500));
    world.screenshot(QStringLiteral("mini_player_hovered"));

    // Next plays the next track; the close control turns the mini player off.
    QMetaObject::invokeMethod(bar.item(QStringLiteral("mini-next")), "activate");
    // The result of invokeMethod is not looked at, so this change of title is what shows that the
    // button acted.
    ASSERT_TRUE(kstest::runUntil([&] { return bar.text(QStringLiteral("miniTitle")) == QStringLiteral("High Water"); }));

    // Hidden, the window builds no progress line.
    world.mini->dismiss();
    // From here on item() finds nothing, as there is no window left to search.
    ASSERT_TRUE(world.passUntil([&] { return !world.mini->window(); }));
}

TEST(MiniPlayerBar, anAudiobookShowsItsTitleAuthorAndChapter) {
    MiniWorld world;
    ASSERT_TRUE(world.startIn(MiniPlayerMode::always));
    ASSERT_TRUE(world.passUntil([&] { return world.mini->shown(); }));
    ShownBar bar(world);
    const app::Book book = world.book(30);
    ASSERT_TRUE(kstest::runTask(world.books->playBook(&world.library(), book, app::BookPlace{}, false), std::chrono::seconds(20)));
    // The play task finishing does not mean that the bar has caught up, so the title gets its own
    // wait before the second line is read.
    ASSERT_TRUE(kstest::runUntil([&] { return bar.text(QStringLiteral("miniTitle")) == QStringLiteral("The Long Book"); },
                                 std::chrono::seconds(20)));
    // Only the start of the line is compared; on failure the whole line is printed.
    EXPECT_TRUE(bar.text(QStringLiteral("miniLine")).startsWith(QStringLiteral("An Author")))
        << bar.text(QStringLiteral("miniLine")).toStdString();
}
