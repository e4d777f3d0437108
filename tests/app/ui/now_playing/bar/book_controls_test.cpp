// The audiobook controls in the player bar over a real player playing a book of FLAC files: the
// speed button and its wheel, the sleep timer's tip, the book menu, the chapter seek row, the
// time left in the book, and the bookmark key in the library window. Screenshot: a book playing
// with its speed and a sleep timer set.
#include "app/books/bookshelf.h"
#include "app/commands/command_runner.h"
#include "app/playback/book_player.h"
#include "app/ui/fx/menus/fx_menu_entry.h"
#include "app/ui/library/books/book_menus.h"
#include "app/ui/library/books/book_now.h"
#include "app/ui/library/common/library_context.h"
#include "tests/app/ui/now_playing/bar/bar_world.h"

#include <gtest/gtest.h>

#include <QScopeGuard>
#include "tests/support/app_qml_plugin.h"

using namespace std::chrono_literals;
using kstest::BarWorld;
using kstest::barQml;
using kstest::QmlScene;
using kstest::runTask;
using kstest::runUntil;

namespace {

QStringList labelsOf(const QList<app::FxMenuEntry>& entries) {
    QStringList labels;
    for (const app::FxMenuEntry& entry : entries)
        if (!entry.label.isEmpty()) labels.append(entry.label);
    return labels;
}

} // namespace

TEST(BookControls, withoutABookTheMenuIsEmptyAndNothingIsLeft) {
    BarWorld world;
    app::LibraryContext context;
    context.player = world.player.get();
    EXPECT_TRUE(app::BookMenus::bookMenu(context, *world.player).isEmpty());
    EXPECT_EQ(app::BookNow::nowBookLine(*world.player), std::nullopt);
    EXPECT_FALSE(app::BookNow::chapterNow(*world.player));
    EXPECT_EQ(app::BookNow::bookLeft(*world.player), ks::Duration{0});
}

TEST(BookControls, theSpeedButtonTheSleepTimerAndTheMenuOfABookOfOneChapter) {
    BarWorld world;
    QmlScene& scene = world.show(barQml, QSize(1184, 320));
    ASSERT_TRUE(runTask(world.books->playBook(&world.library(), world.book(600), app::BookPlace{}, false), 20s));
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("bookSpeedButton")) != nullptr; }, 10s));
    QQuickItem* speed = scene.item(QStringLiteral("bookSpeedButton"));
    EXPECT_EQ(speed->property("overlayText").toString(), QStringLiteral("1×"));
    EXPECT_FALSE(speed->property("active").toBool());
    const ks::Duration leftAtOne = app::BookNow::bookLeft(*world.player);
    EXPECT_GT(leftAtOne, 590s);

    // The wheel moves it a twentieth; twice up from 1.2 (set here) gives 1.3.
    runTask(world.player->setSpeed(1.2));
    auto* controls = speed->property("model").value<QObject*>();
    ASSERT_NE(controls, nullptr);
    QMetaObject::invokeMethod(controls, "wheel", Q_ARG(bool, true));
    ASSERT_TRUE(runUntil([&] { return std::abs(world.books->speed() - 1.25) < 1e-6; }, 5s));
    EXPECT_TRUE(runUntil([&] { return speed->property("overlayText").toString() == QStringLiteral("1.25"); }));
    EXPECT_TRUE(speed->property("active").toBool());
    // The speed menu marks 1.25; the time left in the book follows the speed.
    int marked = 0;
    for (const app::FxMenuEntry& entry : app::BookMenus::speedEntries(*world.player)) marked += entry.checked ? 1 : 0;
    EXPECT_EQ(marked, 1);
    runTask(world.player->setSpeed(2.0));
    const double ratio = double(app::BookNow::bookLeft(*world.player).count()) / double(leftAtOne.count());
    EXPECT_NEAR(ratio, 0.5, 0.01);
    runTask(world.player->setSpeed(3.0));
    QMetaObject::invokeMethod(controls, "wheel", Q_ARG(bool, true));
    runUntil([] { return false; }, 100ms);
    EXPECT_NEAR(world.books->speed(), 3.0, 1e-6) << "the player keeps the speed at 3";
    runTask(world.player->setSpeed(1.25));

    // A sleep timer: its tip and the menu's header line.
    world.books->sleepIn(30min);
    QQuickItem* sleep = scene.item(QStringLiteral("bookSleepButton"));
    ASSERT_TRUE(runUntil([&] { return sleep->property("active").toBool(); }));
    EXPECT_EQ(sleep->property("tooltip").toString(), QStringLiteral("Sleep timer: 30 min"));
    const QStringList sleepLabels = labelsOf(app::BookMenus::sleepEntries(*world.player));
    EXPECT_EQ(sleepLabels.value(0), QStringLiteral("Stops in 30 min"));
    EXPECT_EQ(sleepLabels.value(1), QStringLiteral("Turn off"));
    EXPECT_FALSE(sleepLabels.contains(QStringLiteral("End of chapter"))) << "a book of one chapter";

    // One chapter: no chapters submenu and no chapter in the book line.
    app::LibraryContext context;
    context.player = world.player.get();
    context.books = world.books.get();
    const QStringList menu = labelsOf(app::BookMenus::bookMenu(context, *world.player));
    EXPECT_EQ(menu.value(0), QStringLiteral("Add bookmark…"));
    EXPECT_FALSE(menu.contains(QStringLiteral("Chapters")));
    EXPECT_TRUE(menu.contains(QStringLiteral("Speed")));
    EXPECT_TRUE(menu.contains(QStringLiteral("Sleep timer")));
    EXPECT_FALSE(menu.contains(QStringLiteral("Go to book"))) << "no navigator";
    EXPECT_EQ(app::BookNow::nowBookLine(*world.player), QStringLiteral("An Author"));

    // The seek row shows the chapter: the whole part here, with its time left.
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("bookSeekRow")) != nullptr; }));
    EXPECT_TRUE(scene.property(QStringLiteral("chapterBar"), "enabled").toBool());
    runUntil([] { return false; }, 800ms); // the roll settles
    scene.waitForFrame();
    scene.save(QStringLiteral("now_playing_book_speed_sleep_1184"));
    world.books->cancelSleep();
    EXPECT_TRUE(runUntil([&] { return sleep->property("tooltip").toString() == QStringLiteral("Sleep timer"); }));
}

TEST(BookControls, theBookmarkKeyInTheLibraryWindowAsksForANoteAndKeepsTheMark) {
    app::CommandRunner runner; // outlives the shell, which unbinds its commands when it goes
    BarWorld world;
    app::Bookshelf shelf(world.scope->preferences.get());
    // The shell goes before the shelf that its pages read.
    const auto closeFirst = qScopeGuard([&world] { world.closeScene(); });
    world.tree.give(QStringLiteral("Bookshelf"), &shelf);
    world.tree.give(QStringLiteral("CommandRunner"), &runner);
    QmlScene& scene = world.show(QStringLiteral("import QtQuick\nimport Kestrand\nLibraryShell {}\n"), QSize(1440, 900));
    const app::Book book = world.book(600);
    ASSERT_TRUE(runTask(world.books->playBook(&world.library(), book, app::BookPlace{}, false), 20s));
    ASSERT_TRUE(runUntil([&] { return world.player->audiobookLoaded() && world.player->playing(); }, 10s));
    ASSERT_TRUE(runUntil([&] { return world.books->bookPlace() && world.books->bookPlace()->offset > 1s; }, 10s));
    EXPECT_TRUE(runner.canRun(QStringLiteral("playback.bookmark")));

    // "B" asks for a note under the place of the moment; the mark keeps that place.
    scene.keyClick(Qt::Key_B);
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("nameField")) != nullptr; }, 5s));
    EXPECT_TRUE(scene.property(QStringLiteral("promptTitle"), "text").toString().startsWith(QStringLiteral("Bookmark at ")));
    const ks::Duration asked = world.books->bookPlace()->offset;
    scene.waitForFrame();
    scene.click(scene.centreOf(scene.item(QStringLiteral("promptSave"))));
    ASSERT_TRUE(runUntil([&] { return shelf.marksOf(book.id).size() == 1; }, 5s));
    const app::BookMark mark = shelf.marksOf(book.id).first();
    EXPECT_EQ(mark.file, 0);
    EXPECT_LE(mark.offset, asked);
    EXPECT_GT(mark.offset, asked - 3s);
}
