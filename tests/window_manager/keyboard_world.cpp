/*
 * Builds a folder library on disk, starts the hosted program over it and drives its window with
 * xdotool keys and clicks. Input goes to another process and takes effect later, so the helpers
 * send a key and then poll the program's items or player with runUntil until the result shows. A
 * test calls started() first, since keys reach whichever window the desktop has active. The ASSERT
 * helpers return only from themselves, so a caller that must stop has to check for a fatal
 * failure.
 */
#include "tests/window_manager/keyboard_world.h"

#include "app/playback/player_service.h"
#include "app/start/composition.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/qml_scene.h"
#include "tests/support/scanned_library.h"
#include "tests/support/task_runner.h"
#include "tests/support/xdotool.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace std::chrono_literals;

namespace kstest {
namespace {

// A scanned folder library whose every track is a real sound (one file, linked at each path).
void writeKeyboardLibrary(const TempAppSupport& profile, int tracks, int folders) {
    const QString folder = profile.root() + QStringLiteral("/Music");
    FixtureSound sound;
    sound.durationMs = 300'000;
    sound.signal = silenceSignal();
    const QString made = AudioFixtures::make(profile.root(), QStringLiteral("sound.flac"), sound);
    for (int i = 0; i < tracks; ++i) {
        // Tracks go round the folders in turn: 5 tracks in 2 folders put 0, 2 and 4 in F0 and 1
        // and 3 in F1. The folder count must not be zero.
        const QString sub = folder + QStringLiteral("/F%1").arg(i % folders);
        // The link needs its directory to exist; mkpath also succeeds when an earlier track
        // already made it.
        QDir().mkpath(sub);
        QFile::link(made, sub + QStringLiteral("/%1.flac").arg(i));
    }
    writeScannedLibrary(profile.supportDir() + QStringLiteral("/library.db"), folder, tracks, folders, 5);
}

// Null while the page has no rows item or its model is no QObject, so callers look it up anew on
// each poll.
QObject* keyboardTrackList(KeyboardWorld& world) {
    QQuickItem* rows = world.item(QStringLiteral("trackRows"));
    return rows ? rows->property("model").value<QObject*>() : nullptr;
}

} // namespace

KeyboardWorld::KeyboardWorld(int tracks, int folders) {
    writeKeyboardLibrary(profile, tracks, folders);
    // The library is written before the program starts on the same profile, and window() reaches
    // through this pointer, so it comes after.
    program = std::make_unique<HostedProgram>(profile, QSize(1280, 800));
    window().setTitle(QStringLiteral("Kestrand keyboard"));
    window().show();
}

KeyboardWorld::~KeyboardWorld() {
    if (program) program->quit();
}

bool KeyboardWorld::focusIn(const QString& name) {
    const QQuickItem* ancestor = item(name);
    // Walks up from the focused item, which itself counts. With no focus, or no item of that name,
    // the answer is false.
    for (const QQuickItem* at = focused(); at; at = at->parentItem())
        if (at == ancestor) return true;
    return false;
}

bool KeyboardWorld::key(const QString& name) { return xdotool({QStringLiteral("key"), name}); }

bool KeyboardWorld::pressUntil(const QString& name, int times, const std::function<bool()>& reached) {
    // The condition is tested before each press, so no key goes out when it already holds. A wait
    // that times out just leads to the next press: 20 presses take about 6 s of waiting at most.
    for (int i = 0; i < times && !reached(); ++i) {
        if (!key(name)) return false;
        runUntil(reached, 300ms);
    }
    return reached();
}

bool KeyboardWorld::playing() const { return program->composition().player()->playing(); }

bool KeyboardWorld::shown(const QString& name) const {
    QQuickItem* found = item(name);
    return found && found->isVisible();
}

bool KeyboardWorld::click(QQuickItem* target) {
    // xdotool takes screen coordinates: an item of 200 x 40 at (200, 80) in a window at (10, 30)
    // is clicked at (310, 130). The target must be non-null and in a window.
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    const QPoint at = target->window()->mapToGlobal(centre.toPoint());
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                    QStringLiteral("1")});
}

bool KeyboardWorld::started() {
    // Each wait begins only once the one before it has succeeded.
    return runUntil([&] { return item(QStringLiteral("libraryShell")) != nullptr; }, 120s) &&
           runUntil([&] { return window().isActive(); }, 10s) &&
           runUntil([&] { return shown(QStringLiteral("section_tracks")); }, 60s);
}

void KeyboardWorld::openTracksAndPlay(int tracks) {
    ASSERT_TRUE(pressUntil(QStringLiteral("Tab"), 20, [&] { return focusName().startsWith(QLatin1String("section_")); }))
        << "Tab never reached the sidebar; the focus is on " << focusName().toStdString();
    ASSERT_TRUE(pressUntil(QStringLiteral("Down"), 12, [&] { return focusName() == QLatin1String("section_tracks"); }));
    ASSERT_TRUE(key(QStringLiteral("Return")));
    ASSERT_TRUE(runUntil([&] {
        QQuickItem* rows = item(QStringLiteral("trackRows"));
        QObject* list = keyboardTrackList(*this);
        return rows && rows->isVisible() && list && list->property("trackCount").toInt() == tracks;
    }, 60s)) << "the Tracks page did not open with every track";
    ASSERT_TRUE(pressUntil(QStringLiteral("Tab"), 40, [&] { return focusName() == QLatin1String("trackListKeys"); }))
        << "Tab never reached the track list; the focus is on " << focusName().toStdString();
    ASSERT_TRUE(key(QStringLiteral("ctrl+Home"))); // the first row current
    // Return acts on the current row, so the move to row 0 must have arrived first.
    ASSERT_TRUE(runUntil([&] {
        QObject* list = keyboardTrackList(*this);
        return list && list->property("currentRow").toInt() == 0;
    }, 10s));
    ASSERT_TRUE(key(QStringLiteral("Return")));
    ASSERT_TRUE(runUntil([&] { return playing(); }, 20s)) << "Enter did not play the row";
}

void KeyboardWorld::spaceToggles(const char* after) {
    SCOPED_TRACE(after);
    // Read before the key goes out, so the check works from playing and from paused alike.
    const bool before = playing();
    ASSERT_TRUE(key(QStringLiteral("space")));
    EXPECT_TRUE(runUntil([&] { return playing() != before; }, 10s))
        << "Space did not play or pause; the focus is on " << focusName().toStdString() << " ("
        << (focused() ? focused()->metaObject()->className() : "nothing") << ")";
}

void KeyboardWorld::paletteOpens(const char* after) {
    SCOPED_TRACE(after);
    ASSERT_TRUE(key(QStringLiteral("ctrl+k")));
    ASSERT_TRUE(runUntil([&] { return shown(QStringLiteral("searchField")) && focusOnText(); }, 10s))
        << "Ctrl+K did not open the palette";
    ASSERT_TRUE(key(QStringLiteral("Escape")));
    EXPECT_TRUE(runUntil([&] { return !shown(QStringLiteral("searchField")); }, 10s));
}

} // namespace kstest
