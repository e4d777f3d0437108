// The frames the player bar draws while a real player (libmpv with no sound output) plays a FLAC
// file of three minutes: a frame only when the seek bar's fill reaches another pixel or a time's
// text changes, and none at all while a modal dialog covers the window.
#include "app/ui/fx/pages/elastic_track.h"
#include "app/ui/now_playing/bar/seek_row.h"
#include "tests/app/ui/now_playing/bar/bar_world.h"

#include <gtest/gtest.h>

#include <QQuickWindow>

#include <cmath>
#include "tests/support/app_qml_plugin.h"

using namespace std::chrono_literals;
using kstest::BarWorld;
using kstest::QmlScene;
using kstest::runUntil;

namespace {

// The bar along the foot of the window, and a dialog with nothing live in it to open over it.
const QString barUnderDialogQml = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: Fx.base
    function openStillDialog() { FxDialogHost.showDialog(bar, stillDialog, {}) }
    Component {
        id: stillDialog
        Rectangle { objectName: "stillDialog"; width: 320; height: 180; radius: 16; color: Fx.panel }
    }
    NowPlayingBar { id: bar; objectName: "bar"; anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom }
}
)");

// What a frame of the bar shows that changes while a track plays.
struct BarFramePicture {
    long fillPixel = 0;
    QString elapsed;
    QString remaining;
    bool operator==(const BarFramePicture&) const = default;
};

BarFramePicture barFramePicture(QmlScene& scene) {
    auto* track = qobject_cast<app::ElasticTrack*>(scene.item(QStringLiteral("seekTrack")));
    const double ratio = scene.window().effectiveDevicePixelRatio();
    return {track ? std::lround(track->shape().value(QStringLiteral("fillEnd")).toDouble() * ratio) : -1,
            scene.property(QStringLiteral("elapsedTime"), "text").toString(),
            scene.property(QStringLiteral("remainingTime"), "text").toString()};
}

} // namespace

TEST(NowPlayingBarFrames, aPlayingTrackDrawsAFrameOnlyWhenTheFillOrATimeChanges) {
    BarWorld world;
    world.play({world.track(QStringLiteral("t1"), QStringLiteral("Far Shore"), 180)});
    QmlScene& scene = world.show(kstest::barQml, QSize(1184, 120));
    ASSERT_TRUE(runUntil([&] { return world.player->playing() && scene.item(QStringLiteral("seekTrack")) != nullptr; }, 10s));
    // The title's roll and the cover's fade settle first.
    runUntil([] { return false; }, 1500ms);

    int frames = 0;
    QStringList idle;
    BarFramePicture last = barFramePicture(scene);
    // The frames are counted into this test's locals: the counting ends with them, before the
    // world's teardown runs the events of frames still on their way.
    QObject counting;
    QObject::connect(&scene.window(), &QQuickWindow::frameSwapped, &counting, [&] {
        ++frames;
        const BarFramePicture now = barFramePicture(scene);
        if (now == last) idle.append(QStringLiteral("%1 %2").arg(now.fillPixel).arg(now.elapsed));
        last = now;
    });
    const QString startedAt = last.elapsed;
    ASSERT_TRUE(runUntil([&] { return last.elapsed != startedAt && frames >= 3; }, 10s));
    runUntil([] { return false; }, 3s);
    EXPECT_GE(frames, 3) << "the times change every second";
    EXPECT_EQ(idle, QStringList()) << "frames in which neither the fill nor a time changed";
}

TEST(NowPlayingBarFrames, aStillDialogOverAPlayingTrackDrawsNoFrames) {
    BarWorld world;
    world.play({world.track(QStringLiteral("t1"), QStringLiteral("Far Shore"), 180)});
    QmlScene& scene = world.show(barUnderDialogQml, QSize(1184, 600));
    ASSERT_TRUE(runUntil([&] { return world.player->playing() && scene.item(QStringLiteral("seekTrack")) != nullptr; }, 10s));
    QMetaObject::invokeMethod(scene.root(), "openStillDialog");
    ASSERT_TRUE(runUntil([&] {
        QQuickItem* barrier = scene.item(QStringLiteral("frostedBarrier"));
        return barrier && barrier->opacity() >= 1 && scene.item(QStringLiteral("stillDialog")) != nullptr;
    }, 10s));
    // The frame that shows the dialog at rest.
    ASSERT_TRUE(scene.waitForFrame());
    runUntil([] { return false; }, 300ms);

    int frames = 0;
    QObject counting; // ends the counting with `frames`, as above
    QObject::connect(&scene.window(), &QQuickWindow::frameSwapped, &counting, [&] { ++frames; });
    const ks::Duration from = world.player->positionNow();
    runUntil([] { return false; }, 2500ms);
    ASSERT_GT(world.player->positionNow() - from, 1s) << "the track played on behind the dialog";
    EXPECT_EQ(frames, 0);

    // Closed, the bar follows the player again.
    scene.click(QPointF(20, 20));
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("stillDialog")) == nullptr; }, 10s));
    ASSERT_TRUE(runUntil([&] {
        return scene.property(QStringLiteral("elapsedTime"), "text").toString() == app::SeekRow::elapsed(world.player->positionNow());
    }, 5s));
}
