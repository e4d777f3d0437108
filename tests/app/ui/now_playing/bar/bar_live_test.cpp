// The player bar over a real player (libmpv with no sound output) playing FLAC files of three
// minutes, with covers from a local HTTP server: its time follows every position the player
// reports, the next track's cover is there on the first frame, a long drag of the seek bar
// leaves the player at its end with only a few seeks, the play key flips the play button, and
// the library window's commands are the ones that act.
// Screenshots: nothing playing, a track, a book, the levelling card.
#include "app/commands/command_runner.h"
#include "app/state/ratings_store.h"
#include "app/ui/now_playing/bar/playback_progress.h"
#include "app/ui/now_playing/bar/seek_bar.h"
#include "app/ui/now_playing/bar/seek_row.h"
#include "tests/app/ui/now_playing/bar/bar_world.h"

#include <gtest/gtest.h>

#include <QQuickWindow>
#include "tests/support/app_qml_plugin.h"

using namespace std::chrono_literals;
using kstest::BarWorld;
using kstest::barQml;
using kstest::QmlScene;
using kstest::runTask;
using kstest::runUntil;

namespace {

QString text(QmlScene& scene, const char* name) { return scene.property(QString::fromLatin1(name), "text").toString(); }

// The title the bar shows now (a leaving one may still roll out).
QString title(QmlScene& scene) {
    auto* shown = scene.property(QStringLiteral("titleRoll"), "content").value<QQuickItem*>();
    return shown ? shown->property("text").toString() : QString();
}

// The covers the bar shows now (the roll may hold a leaving one as well).
QList<QQuickItem*> covers(QmlScene& scene) { return scene.items(QStringLiteral("nowPlayingCover")); }

app::PlaybackProgress* progressOf(QmlScene& scene) {
    return qobject_cast<app::PlaybackProgress*>(scene.property(QStringLiteral("seekRow"), "progress").value<QObject*>());
}

} // namespace

TEST(NowPlayingBarLive, theTimeFollowsEveryPositionAndTheNextCoverShowsOnItsFirstFrame) {
    // What the watchers below write, made before the world so that it outlives the last frame.
    QStringList mismatches;
    int reports = 0;
    QStringList placeholders;
    BarWorld world;
    const QList<ks::Track> tracks{world.track(QStringLiteral("t1"), QStringLiteral("Far Shore"), 180, QStringLiteral("red")),
                                  world.track(QStringLiteral("t2"), QStringLiteral("Low Sun"), 180, QStringLiteral("blue"))};
    world.play(tracks);
    runTask(world.art->ready(), 10s);
    QmlScene& scene = world.show(barQml, QSize(1184, 120));
    ASSERT_TRUE(runUntil([&] { return title(scene) == QStringLiteral("Far Shore"); }));

    // Every position the player reports is the bar's time by the time the report has been handled.
    QObject::connect(&world.player->castable(), &app::QueuePlayer::positionChanged, scene.root(), [&](qint64 us) {
        ++reports;
        const QString expected = app::SeekRow::elapsed(ks::Duration(us));
        if (text(scene, "elapsedTime") != expected) mismatches.append(text(scene, "elapsedTime") + " != " + expected);
    });
    ASSERT_TRUE(runUntil([&] { return reports >= 4; }, 10s));
    EXPECT_EQ(mismatches, QStringList());
    EXPECT_EQ(text(scene, "remainingTime"), app::SeekRow::remaining(world.player->positionNow(), 180s));

    // Every frame from here on: a cover the bar draws has its picture.
    QObject::connect(&scene.window(), &QQuickWindow::afterAnimating, scene.root(), [&] {
        for (QQuickItem* cover : covers(scene))
            if (cover->isVisible() && cover->opacity() > 0 && !cover->property("showing").toBool())
                placeholders.append(cover->property("address").toString());
    });
    ASSERT_TRUE(runUntil([&] { return world.art->next().address().has_value() && !world.art->next().pending(); }, 10s));
    runTask(world.player->seek(178s), 10s);
    ASSERT_TRUE(runUntil([&] { return title(scene) == QStringLiteral("Low Sun"); }, 20s));
    ASSERT_TRUE(runUntil([&] { return covers(scene).size() == 1; }, 5s)) << "the leaving cover goes";
    const QString shown = covers(scene).first()->property("address").toString();
    EXPECT_TRUE(shown.contains(QStringLiteral("/cover/blue"))) << shown.toStdString();
    EXPECT_TRUE(covers(scene).first()->property("showing").toBool());
    EXPECT_EQ(placeholders, QStringList());
    EXPECT_EQ(text(scene, "elapsedTime"), app::SeekRow::elapsed(world.player->positionNow()));
}

TEST(NowPlayingBarLive, aLongDragSendsFewSeeksAndEndsWhereThePointerStopped) {
    BarWorld world;
    world.play({world.track(QStringLiteral("t1"), QStringLiteral("Far Shore"), 180)});
    QmlScene& scene = world.show(barQml, QSize(1184, 120));
    ASSERT_TRUE(runUntil([&] { return scene.property(QStringLiteral("seekArea"), "enabled").toBool(); }, 10s));
    app::PlaybackProgress* progress = progressOf(scene);
    ASSERT_NE(progress, nullptr);

    QQuickItem* bar = scene.item(QStringLiteral("seekBar"));
    const double y = bar->height() / 2;
    // The pointer moves faster than the player seeks: 60 moves come in while the first seek is
    // in flight.
    scene.mousePress(scene.pointOf(bar, {bar->width() * 0.1, y}));
    for (int step = 1; step <= 60; ++step) scene.mouseMove(scene.pointOf(bar, {bar->width() * (0.1 + 0.6 * step / 60.0), y}));
    scene.mouseRelease(scene.pointOf(bar, {bar->width() * 0.7, y}));
    const double wanted = 0.7 * 180'000;
    ASSERT_TRUE(runUntil([&] { return std::abs(world.player->positionNow().count() / 1000.0 - wanted) < 1500; }, 10s))
        << "at " << world.player->positionNow().count() / 1000 << " ms";
    // Let any seek still in flight land; the place stays the last one.
    runUntil([] { return false; }, 500ms);
    EXPECT_NEAR(world.player->positionNow().count() / 1000.0, wanted, 2000);
    EXPECT_GE(progress->seeksSent(), 2);
    EXPECT_LE(progress->seeksSent(), 3) << "only the newest place waits while a seek is in flight";
}

TEST(NowPlayingBarLive, thePlayKeyFlipsThePlayButtonInTheLibraryWindow) {
    BarWorld world;
    world.play({world.track(QStringLiteral("t1"), QStringLiteral("Far Shore"), 180)});
    QmlScene& scene = world.show(QStringLiteral("import QtQuick\nimport Kestrand\nLibraryShell {}\n"), QSize(1440, 900));
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("transport.play")) != nullptr; }, 10s));
    const auto icon = [&] { return scene.property(QStringLiteral("transport.play"), "icon").toString(); };
    ASSERT_TRUE(runUntil([&] { return world.player->playing() && icon() == QStringLiteral("pause"); }, 10s));
    EXPECT_EQ(scene.property(QStringLiteral("transport.play"), "tooltip").toString(), QStringLiteral("Pause (Space)"));

    scene.keyClick(Qt::Key_Space);
    ASSERT_TRUE(runUntil([&] { return !world.player->playing() && icon() == QStringLiteral("play"); }, 10s));
    EXPECT_EQ(scene.property(QStringLiteral("transport.play"), "tooltip").toString(), QStringLiteral("Play (Space)"));
    scene.keyClick(Qt::Key_Space);
    EXPECT_TRUE(runUntil([&] { return world.player->playing() && icon() == QStringLiteral("pause"); }, 10s));
    scene.waitForFrame();
    scene.save(QStringLiteral("now_playing_shell_1440x900"));
}

TEST(NowPlayingBarLive, theLibraryWindowListsOnlyCommandsThatActAndItsLoveKeyRatesTheTrack) {
    app::CommandRunner runner; // outlives the shell, which unbinds its commands when it goes
    app::RatingsStore ratings;
    BarWorld world;
    world.tree.give(QStringLiteral("CommandRunner"), &runner);
    world.tree.give(QStringLiteral("RatingsStore"), &ratings);
    const ks::Track track = world.track(QStringLiteral("t1"), QStringLiteral("Far Shore"), 180);
    ks::Track served = track; // the source knows it by its own id
    served.id = QStringLiteral("t1");
    world.source->allTracks.append(served);
    world.play({track});
    QmlScene& scene = world.show(QStringLiteral("import QtQuick\nimport Kestrand\nLibraryShell {}\n"), QSize(1440, 900));
    ASSERT_TRUE(runUntil([&] { return runner.isBound(QStringLiteral("playback.love")); }, 10s));

    // This build has no settings dialog or metadata editor: their commands are not offered;
    // every command listed as enabled has what it needs.
    QStringList listed;
    for (const app::ListedCommand& command : runner.listed())
        if (command.enabled) listed << command.id;
    for (const char* absent : {"app.settings", "library.edit"}) {
        EXPECT_FALSE(runner.isBound(QString::fromLatin1(absent))) << absent;
    }
    EXPECT_TRUE(listed.contains(QStringLiteral("library.search")));
    EXPECT_TRUE(listed.contains(QStringLiteral("playback.love")));
    EXPECT_TRUE(listed.contains(QStringLiteral("library.newPlaylist")));

    // "L" gives the track playing five stars, through the source.
    scene.keyClick(Qt::Key_L);
    ASSERT_TRUE(runUntil([&] { return ratings.ratingOf(track.id) == 10; }, 5s));
    EXPECT_EQ(world.source->callsTo(QStringLiteral("setRating")).size(), 1);
    // And takes them back.
    scene.keyClick(Qt::Key_L);
    ASSERT_TRUE(runUntil([&] { return ratings.ratingOf(track.id) == 0; }, 5s));
}

TEST(NowPlayingBarScreens, nothingATrackABookAndTheLevellingCard) {
    BarWorld world;
    QmlScene& scene = world.show(barQml, QSize(1184, 320));
    ASSERT_TRUE(runUntil([&] { return title(scene) == QStringLiteral("Nothing playing"); }));
    EXPECT_FALSE(scene.property(QStringLiteral("seekArea"), "enabled").toBool());
    scene.waitForFrame();
    scene.save(QStringLiteral("now_playing_nothing_1184"));

    // A track, its cover from the HTTP server; a long right-to-left title elides.
    ks::Track track = world.track(QStringLiteral("t1"), QStringLiteral("Far Shore"), 180, QStringLiteral("red"));
    track.title = QStringLiteral("שיר ארוך מאוד על חוף רחוק ועל השמש הנמוכה שמעליו, בשתי גרסאות ובעוד אחת");
    world.play({track, world.track(QStringLiteral("t2"), QStringLiteral("Low Sun"), 180)});
    ASSERT_TRUE(runUntil([&] { return title(scene) == track.title; }, 10s));
    ASSERT_TRUE(runUntil([&] { return !covers(scene).isEmpty() && covers(scene).first()->property("showing").toBool(); }, 10s));
    EXPECT_GT(world.covers.requests().size(), 0);
    auto* shownTitle = scene.property(QStringLiteral("titleRoll"), "content").value<QQuickItem*>();
    EXPECT_LE(shownTitle->width(), scene.item(QStringLiteral("nowPlayingBlock"))->width());
    scene.waitForFrame();
    scene.save(QStringLiteral("now_playing_track_1184"));

    // The levelling card opens over the volume control after the pointer rests there.
    QQuickItem* volume = scene.item(QStringLiteral("volumeHoverArea"));
    ASSERT_NE(volume, nullptr);
    scene.mouseMove(scene.centreOf(volume));
    ASSERT_TRUE(runUntil([&] { return scene.property(QStringLiteral("volumeControl"), "cardShown").toBool(); }, 3s));
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("levellingCard"))->opacity() >= 1; }, 3s));
    scene.waitForFrame();
    scene.save(QStringLiteral("now_playing_levelling_card_1184"));
    // The watching area over the control leaves its buttons their clicks.
    const double level = world.player->volume();
    scene.click(scene.centreOf(scene.item(QStringLiteral("muteButton"))));
    ASSERT_TRUE(runUntil([&] { return world.player->volume() == 0; }, 3s));
    scene.click(scene.centreOf(scene.item(QStringLiteral("muteButton"))));
    ASSERT_TRUE(runUntil([&] { return world.player->volume() == level; }, 3s));
    scene.mouseMove({5, 5});

    // A book: its title, the chapter line, the book's skip buttons.
    ASSERT_TRUE(runTask(world.books->playBook(&world.library(), world.book(60), app::BookPlace{}, false), 20s));
    ASSERT_TRUE(runUntil([&] { return title(scene) == QStringLiteral("The Long Book"); }, 10s));
    EXPECT_EQ(scene.property(QStringLiteral("transport.previous"), "icon").toString(), QStringLiteral("history"));
    EXPECT_FALSE(scene.item(QStringLiteral("starsRoll"))->isVisible()) << "a book has no stars";
    runUntil([] { return false; }, 800ms); // the roll settles
    scene.waitForFrame();
    scene.save(QStringLiteral("now_playing_book_1184"));
}
