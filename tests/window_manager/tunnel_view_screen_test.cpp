// The tunnel view drawn by the scene graph through Qt's RHI on OpenGL (Mesa's llvmpipe under
// Xvfb): seeded flights over a synthetic track, each frozen on one frame so that every run shows
// the same picture. Pictures go to build/screenshots/tunnel_*.png.
#include "app/visualizer/tunnel_painter/tunnel_view.h"
#include "tests/app/visualizer/tunnel/tunnel_fixture.h"
#include "tests/support/qml_scene.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QQuickItem>
#include <limits>

#include "tests/support/app_qml_plugin.h"

namespace {

using kstest::QmlScene;

const QString tunnelQml = QStringLiteral(R"(
import QtQuick
import Kestrand
Item {
    TunnelView { objectName: "tunnel"; anchors.fill: parent }
}
)");

// A flight of a fixed seed over the drop track: quiet up to 40 s, then full with a beat a half second.
std::unique_ptr<app::TunnelScene> flight(int setting, double seconds, bool reduceMotion = false) {
    auto scene = std::make_unique<app::TunnelScene>(20260, 7000);
    scene->speedSetting = setting;
    kstest::SyntheticTrack track;
    track.seconds = 120;
    scene->timeline = kstest::dropTimeline(track);
    const double dt = 1.0 / 60;
    const int frames = int(std::lround(seconds / dt));
    for (int i = 0; i < frames; ++i) scene->advance(i * dt, reduceMotion, dt);
    return scene;
}

// Share of the pixels clearly brighter than the sky.
double litShare(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    qint64 lit = 0;
    for (int y = 0; y < rgb.height(); y += 2)
        for (int x = 0; x < rgb.width(); x += 2) {
            const QRgb p = rgb.pixel(x, y);
            if (qRed(p) + qGreen(p) + qBlue(p) > 120) ++lit;
        }
    return double(lit) / (double(rgb.width() / 2) * double(rgb.height() / 2));
}

class TunnelViewScreen : public ::testing::Test {
protected:
    QImage show(std::unique_ptr<app::TunnelScene> scene, const QString& name) {
        auto* view = qobject_cast<app::TunnelView*>(scene_.item(QStringLiteral("tunnel")));
        EXPECT_TRUE(view);
        if (!view) return {};
        view->setFrozen(true);
        view->replaceScene(std::move(scene));
        scene_.waitForFrame();
        scene_.waitForFrame();
        scene_.save(QStringLiteral("tunnel_") + name);
        return scene_.grab();
    }
    app::TunnelView& view() { return *qobject_cast<app::TunnelView*>(scene_.item(QStringLiteral("tunnel"))); }

    QmlScene scene_{tunnelQml, QSize(1280, 720)};
};

TEST_F(TunnelViewScreen, SettingsThreeAndFiveGlowAroundADarkSky) {
    const QImage three = show(flight(3, 43), QStringLiteral("setting3"));
    const QImage five = show(flight(5, 43), QStringLiteral("setting5"));
    for (const QImage* image : {&three, &five}) {
        ASSERT_FALSE(image->isNull());
        // The tunnel lights a good part of the view, and the sky shows between.
        EXPECT_GT(litShare(*image), 0.02);
        EXPECT_LT(litShare(*image), 0.9);
    }
    EXPECT_NE(three, five);
    // The view's canvas holds a handful of runs of one blending each, not one per shape.
    EXPECT_LT(view().canvas().runCount(), 400);
    EXPECT_GT(view().canvas().vertexCount(), 1000);
}

TEST_F(TunnelViewScreen, AJunctionARainbowPassageAndASolidShow) {
    {
        // Flown on until an arm is in view.
        auto scene = flight(4, 20);
        const double dt = 1.0 / 60;
        double t = 20;
        for (int i = 0; i < 60 * 90 && scene->armRings.size() < 8; ++i, t += dt) scene->advance(t, false, dt);
        ASSERT_FALSE(scene->armRings.empty()) << "no junction in 110 s of flight";
        for (int i = 0; i < 30; ++i, t += dt) scene->advance(t, false, dt);
        EXPECT_GT(litShare(show(std::move(scene), QStringLiteral("junction"))), 0.02);
    }
    {
        auto scene = flight(5, 40.5);
        ASSERT_EQ(scene->rainbowFrom, 40);
        scene->rainbowUntil = std::numeric_limits<double>::infinity();
        const double dt = 1.0 / 60;
        for (int i = 0; i < 180; ++i) scene->advance(40.5 + i * dt, false, dt);
        EXPECT_GT(scene->rainbow, 0.5);
        EXPECT_GT(litShare(show(std::move(scene), QStringLiteral("rainbow"))), 0.02);
    }
    {
        const QImage without = show(flight(3, 43), QStringLiteral("no_solid"));
        auto scene = flight(3, 43);
        // A wheel station 6 units ahead, a little off the axis, born 5 s ago.
        scene->solids.push_back({2, scene->clock + 6 / scene->speed, scene->time - 5, 0.6, 0.25, 0.45, 0.5, 30});
        const QImage with = show(std::move(scene), QStringLiteral("solid"));
        EXPECT_NE(with, without);
    }
}

TEST_F(TunnelViewScreen, AGreyCoverAndReducedMotionStillDrawTheTunnel) {
    {
        auto scene = flight(3, 43);
        // What a grey cover gives: the default ink, at the saturation floor.
        const QColor ink = QColor::fromRgba(app::TunnelView::defaultInk);
        scene->inkHue = ink.hslHueF() * 360.0;
        scene->inkSaturation = 0.7;
        EXPECT_GT(litShare(show(std::move(scene), QStringLiteral("grey_cover"))), 0.02);
    }
    EXPECT_GT(litShare(show(flight(3, 43, true), QStringLiteral("reduced_motion"))), 0.005);
}

} // namespace
