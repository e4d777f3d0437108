/*
 * Plays the host's side of a window drag against LiveResize and checks the size it keeps, the
 * conversion to logical pixels and the layout of a LiveResizeBox bound to it. Drag joins both ends
 * on one messenger and turns the answer to each call into a string that the tests compare. The QML
 * test hands the same LiveResize to the scene, so a host call there ends in a new content size.
 */
#include "app/windows/live_resize.h"

#include "ks_core/base/channel_messenger.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QQmlContext>
#include "tests/support/app_qml_plugin.h"

#include <optional>

using app::LiveResize;
using kstest::runTask;

namespace {

// The host's end of "kestrand/live_resize" and the app's LiveResize behind it.
struct Drag {
    // Declared first because host and live are both given its address; members are destroyed in
    // reverse order, so it outlives them.
    ks::ChannelMessenger messenger;
    ks::MethodChannel host{&messenger, LiveResize::channelName, ks::ChannelMessenger::End::host};
    LiveResize live{&messenger};

    Drag() { live.start(); }
    // What the host's call was answered with: empty for a success, else the error code.
    QString call(const QString& method, const QVariant& argument) {
        try {
            // An error answer surfaces here as MethodCallFailed; an exception of another type is
            // not caught and fails the test.
            runTask(host.call(method, argument));
        } catch (const ks::MethodCallFailed& failed) {
            return failed.code();
        }
        return {};
    }
};

} // namespace

TEST(LiveResize, theHostsVisibleSizeIsKeptUntilTheDragEndsAndAMalformedOneChangesNothing) {
    Drag d;
    EXPECT_FALSE(d.live.visible());
    struct Case {
        const char* name;
        QVariant argument;
        QString answer;
        std::optional<QSizeF> visible;
    };
    // The order matters, since all cases run on one Drag: the refused ones expect the 900 x 500
    // left by the 64-bit step. Doubles are refused too, although the size is kept as a QSizeF.
    const Case cases[] = {
        {"a drag step", QVariantList{1280, 720}, {}, QSizeF(1280, 720)},
        {"a smaller step", QVariantList{1100, 640}, {}, QSizeF(1100, 640)},
        {"64-bit integers", QVariantList{qint64(900), qint64(500)}, {}, QSizeF(900, 500)},
        {"texts", QVariantList{QStringLiteral("1280"), QStringLiteral("720")}, QStringLiteral("bad-args"), QSizeF(900, 500)},
        {"one number", QVariantList{1280}, QStringLiteral("bad-args"), QSizeF(900, 500)},
        {"a map", QVariantMap{{QStringLiteral("width"), 1}}, QStringLiteral("bad-args"), QSizeF(900, 500)},
        {"doubles", QVariantList{1280.5, 720.0}, QStringLiteral("bad-args"), QSizeF(900, 500)},
        {"the drag is over", QVariant(), {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(d.call(QStringLiteral("visible"), c.argument), c.answer);
        EXPECT_EQ(d.live.visible(), c.visible);
    }
    // Another method is answered and changes nothing.
    EXPECT_EQ(d.call(QStringLiteral("later"), QVariantList{1, 2}), QString());
    // The last case cleared the size, so a 1 x 2 stored by mistake would show here.
    EXPECT_FALSE(d.live.visible());
}

TEST(LiveResize, theVisibleSizeIsLaidOutInLogicalPixels) {
    // The width stays fractional: 1280 / 1.5 is 853.33..., not rounded to a whole pixel, while 720
    // / 1.5 comes out at exactly 480.
    EXPECT_EQ(LiveResize::logicalVisible(QSizeF(1280, 720), 1.5)->width(), 1280 / 1.5);
    EXPECT_NEAR(LiveResize::logicalVisible(QSizeF(1280, 720), 1.5)->width(), 853.33, 0.005);
    EXPECT_EQ(LiveResize::logicalVisible(QSizeF(1280, 720), 1.5)->height(), 480);
    EXPECT_EQ(LiveResize::logicalVisible(QSizeF(1280, 720), 2.0), QSizeF(640, 360));
    EXPECT_EQ(LiveResize::logicalVisible(std::nullopt, 1.5), std::nullopt);
}

TEST(LiveResizeBox, theContentFollowsTheDragAtTheTopLeftOverTheBaseColourAndFillsTheViewAfterIt) {
    // Outlives the scene declared after it, whose QML holds a pointer to d.live; a context
    // property does not take ownership.
    Drag d;
    kstest::QmlScene scene(QStringLiteral(R"(
import QtQuick
import Kestrand
LiveResizeBox {
    width: 1200; height: 800
    liveResize: dragged
    Rectangle {
        objectName: "content"
        anchors.fill: parent
        color: "#3a6ea5"
        Text { objectName: "size"; color: "white"; text: parent.width.toFixed(2) + " x " + parent.height.toFixed(2) }
    }
}
)"),
                           QSize(1200, 800), [&d](QQmlEngine& engine) {
                               engine.rootContext()->setContextProperty(QStringLiteral("dragged"), &d.live);
                           });
    QQuickItem* content = scene.item(QStringLiteral("content"));
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->size(), QSizeF(1200, 800));

    // The host speaks in physical pixels and QML in logical ones: 900 x 600 is laid out as 600 x
    // 400 at a ratio of 1.5.
    const qreal ratio = scene.window().devicePixelRatio();
    EXPECT_EQ(d.call(QStringLiteral("visible"), QVariantList{900, 600}), QString());
    ASSERT_TRUE(kstest::runUntil([&] { return content->width() < 1200; }));
    EXPECT_EQ(content->size(), QSizeF(900 / ratio, 600 / ratio));
    EXPECT_EQ(scene.pointOf(content, QPointF(0, 0)), QPointF(0, 0));
    EXPECT_EQ(scene.root()->property("screenSize").toSizeF(), QSizeF(900 / ratio, 600 / ratio));
    // An item has its new size before it is drawn, so a frame must pass before the grab.
    scene.waitForFrame();
    const QImage dragging = scene.grab();
    scene.save(QStringLiteral("live_resize_dragging"));
    // Outside the visible part the view shows the base colour, never the content.
    const QColor outside = dragging.pixelColor(int(1100 * ratio), int(700 * ratio));
    // Sample points are logical and scaled to the image's pixels. At a ratio of 1, (1100, 700)
    // lies beyond the 900 x 600 content, and (100, 100) lies inside it, below the line of text.
    EXPECT_EQ(outside, QColor(0x0B, 0x0A, 0x0E));
    EXPECT_EQ(dragging.pixelColor(int(100 * ratio), int(100 * ratio)), QColor(0x3a, 0x6e, 0xa5));

    EXPECT_EQ(d.call(QStringLiteral("visible"), QVariant()), QString());
    ASSERT_TRUE(kstest::runUntil([&] { return content->width() == 1200; }));
    EXPECT_EQ(content->size(), QSizeF(1200, 800));
}
