// The compact player's volume button and its panel in a real window over a real player (libmpv
// with no sound output): a click opens the panel above the button and closes it again, a press
// outside it or Escape closes it without reaching what lies under, presses on the slider set the
// volume from its ends, the wheel over the closed button steps the volume, and the mute button
// follows a volume of 0. Screenshot: the panel open above the compact bar.
#include "app/theme/fx_colors.h"
#include "tests/app/ui/now_playing/bar/bar_world.h"

#include <gtest/gtest.h>

#include "tests/support/app_qml_plugin.h"

using namespace std::chrono_literals;
using kstest::BarWorld;
using kstest::QmlScene;
using kstest::runTask;
using kstest::runUntil;

namespace {

// A compact window with a bar of 52 px at its foot holding the button, and a control under the
// panel's layer that counts the presses that reach it.
const QString buttonQml = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: Fx.base
    property int underPresses: 0
    MouseArea {
        objectName: "under"
        x: 0; y: 0; width: parent.width; height: 120
        onPressed: parent.underPresses++
    }
    Rectangle {
        objectName: "compactBar"
        anchors.bottom: parent.bottom
        width: parent.width
        height: 52
        color: Fx.base
        Rectangle { width: parent.width; height: 1; color: Fx.divider }
        VolumePopButton {
            objectName: "volume"
            anchors.centerIn: parent
            service: stores.reach("PlayerService")
        }
    }
}
)");

QRectF buttonRectOf(QmlScene& scene, const char* name) {
    QQuickItem* item = scene.item(QString::fromLatin1(name));
    if (!item) return {};
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

bool panelShown(QmlScene& scene) { return scene.item(QStringLiteral("volumePanel")) != nullptr; }

void wheel(QmlScene& scene, QPointF at, int angleY) {
    QWheelEvent event(at, scene.window().mapToGlobal(at), QPoint(), QPoint(0, angleY), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&scene.window(), &event);
}

} // namespace

TEST(VolumePopButtonScreen, theButtonOpensThePanelAboveItAndAPressOutsideOrEscapeClosesIt) {
    BarWorld world;
    QmlScene& scene = world.show(buttonQml, QSize(360, 320));
    QQuickItem* button = scene.item(QStringLiteral("volumePopIcon"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("tooltip").toString(), QStringLiteral("Volume"));
    EXPECT_EQ(button->property("icon").toString(), QStringLiteral("volume"));
    EXPECT_FALSE(panelShown(scene));

    scene.click(scene.centreOf(button));
    ASSERT_TRUE(runUntil([&] { return panelShown(scene); }, 3s));
    EXPECT_EQ(button->property("tooltip").toString(), QString()) << "no tip while the panel is open";
    // Its bottom centre 6 px above the button's top centre.
    const QRectF panel = buttonRectOf(scene, "volumePanel");
    const QRectF box = buttonRectOf(scene, "volume");
    EXPECT_EQ(panel.width(), 44);
    EXPECT_NEAR(panel.center().x(), box.center().x(), 0.5);
    EXPECT_NEAR(panel.bottom(), box.top() - 6, 0.5);
    EXPECT_EQ(buttonRectOf(scene, "volumePanelSlider").size(), QSizeF(44, 136));
    EXPECT_EQ(button->property("color").value<QColor>(), app::FxColors::standard().accent) << "the accent colour while open";
    scene.mouseMove(QPointF(300, 40));
    scene.waitForFrame();
    scene.save(QStringLiteral("collapsed_volume_panel"));

    // A press outside closes it and goes no further.
    scene.click(QPointF(30, 60));
    ASSERT_TRUE(runUntil([&] { return !panelShown(scene); }, 3s));
    EXPECT_EQ(scene.root()->property("underPresses").toInt(), 0);
    scene.click(QPointF(30, 60));
    EXPECT_EQ(scene.root()->property("underPresses").toInt(), 1) << "once closed, presses reach the window again";

    // The button closes what it opened; Escape closes it too.
    scene.click(scene.centreOf(button));
    ASSERT_TRUE(runUntil([&] { return panelShown(scene); }, 3s));
    scene.click(scene.centreOf(button));
    ASSERT_TRUE(runUntil([&] { return !panelShown(scene); }, 3s));
    scene.click(scene.centreOf(button));
    ASSERT_TRUE(runUntil([&] { return panelShown(scene); }, 3s));
    scene.keyClick(Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return !panelShown(scene); }, 3s));
}

TEST(VolumePopButtonScreen, theSliderSetsTheVolumeFromItsEndsAndTheWheelStepsIt) {
    BarWorld world;
    QmlScene& scene = world.show(buttonQml, QSize(360, 320));
    QQuickItem* button = scene.item(QStringLiteral("volumePopIcon"));
    scene.click(scene.centreOf(button));
    ASSERT_TRUE(runUntil([&] { return panelShown(scene); }, 3s));
    QQuickItem* area = scene.item(QStringLiteral("volumePanelArea"));
    ASSERT_NE(area, nullptr);

    // A press at 128 px is 0 and shows the crossed speaker on both buttons; 8 px is 1; beyond
    // either end clamps.
    struct Press {
        double y;
        double volume;
    };
    for (const Press& press : {Press{128, 0}, Press{8, 1}, Press{68, 0.5}, Press{135, 0}, Press{1, 1}}) {
        scene.click(scene.pointOf(area, {22, press.y}));
        ASSERT_TRUE(runUntil([&] { return std::abs(world.player->volume() - press.volume) < 1e-9; }, 3s))
            << "at " << press.y << " the volume is " << world.player->volume();
    }
    scene.click(scene.pointOf(area, {22, 128}));
    ASSERT_TRUE(runUntil([&] { return world.player->volume() == 0; }, 3s));
    ASSERT_TRUE(runUntil([&] { return scene.property(QStringLiteral("volumePanelMute"), "tooltip").toString() == QStringLiteral("Unmute"); }));
    EXPECT_EQ(scene.property(QStringLiteral("volumePanelMute"), "icon").toString(), QStringLiteral("volumeMuted"));
    EXPECT_EQ(button->property("icon").toString(), QStringLiteral("volumeMuted"));
    scene.click(scene.centreOf(scene.item(QStringLiteral("volumePanelMute"))));
    ASSERT_TRUE(runUntil([&] { return world.player->volume() > 0; }, 3s)) << "unmute brings the volume back";
    EXPECT_EQ(scene.property(QStringLiteral("volumePanelMute"), "tooltip").toString(), QStringLiteral("Mute"));

    // A drag follows the pointer; the last move decides.
    scene.mousePress(scene.pointOf(area, {22, 100}));
    for (int y = 100; y >= 40; y -= 5) scene.mouseMove(scene.pointOf(area, {22, double(y)}));
    scene.mouseRelease(scene.pointOf(area, {22, 38}));
    ASSERT_TRUE(runUntil([&] { return std::abs(world.player->volume() - (128 - 40) / 120.0) < 1e-9; }, 3s))
        << world.player->volume();

    scene.keyClick(Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return !panelShown(scene); }, 3s));

    // The wheel over the closed button steps the volume by a tenth a notch and opens nothing.
    runTask(world.player->setVolume(0.5));
    wheel(scene, scene.centreOf(button), -120);
    ASSERT_TRUE(runUntil([&] { return std::abs(world.player->volume() - 0.4) < 1e-9; }, 3s)) << world.player->volume();
    wheel(scene, scene.centreOf(button), 240);
    ASSERT_TRUE(runUntil([&] { return std::abs(world.player->volume() - 0.6) < 1e-9; }, 3s)) << world.player->volume();
    EXPECT_FALSE(panelShown(scene));
    runTask(world.player->setVolume(1));
    wheel(scene, scene.centreOf(button), 120);
    runUntil([] { return false; }, 100ms);
    EXPECT_EQ(world.player->volume(), 1);
}
