// The caret's blink in a real window: a focused field blinks (a frame each half blink) until it
// has gone a while without typing, then shows its caret steadily and draws no frames; a key
// wakes the blink again. Both kinds of text item, the one-line and the many-line.
#include "app/ui/fx/text/caret_blink.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QStyleHints>

#include "tests/support/app_qml_plugin.h"

using namespace std::chrono_literals;
using kstest::QmlScene;
using kstest::runUntil;

namespace {

// An empty field with its caret 20 px in, red on white, so that only the caret can be red.
QString fieldScene(const QString& type) {
    return QStringLiteral(R"(
import QtQuick
Rectangle {
    color: "white"
    %1 {
        objectName: "field"
        x: 0; y: 10; width: 200; height: 30
        leftPadding: 20
        color: "red"
        font.pixelSize: 20
        focus: true
    }
}
)").arg(type);
}

int framesWithin(QmlScene& scene, std::chrono::milliseconds span) {
    int frames = 0;
    QObject counting; // the counting ends with `frames`
    QObject::connect(&scene.window(), &QQuickWindow::frameSwapped, &counting, [&] { ++frames; });
    runUntil([] { return false; }, span);
    return frames;
}

// Whether the caret shows: red pixels where it stands, at the field's left padding.
bool caretShown(QmlScene& scene) {
    const QImage picture = scene.window().grabWindow();
    const double ratio = scene.window().effectiveDevicePixelRatio();
    for (int x = int(17 * ratio); x <= int(24 * ratio); ++x) {
        const QColor pixel = picture.pixelColor(x, int(25 * ratio));
        if (pixel.red() > 200 && pixel.green() < 90 && pixel.blue() < 90) return true;
    }
    return false;
}

void type(QmlScene& scene, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&scene.window(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&scene.window(), &release);
}

} // namespace

TEST(CaretBlink, aFieldNobodyTypesInShowsItsCaretSteadilyAndDrawsNoFramesUntilAKey) {
    const int desktopRate = QGuiApplication::styleHints()->cursorFlashTime();
    ASSERT_GE(desktopRate, 200) << "the test needs a desktop whose caret blinks";
    for (const QString kind : {QStringLiteral("TextInput"), QStringLiteral("TextEdit")}) {
        SCOPED_TRACE(kind.toStdString());
        {
            app::CaretBlink blink(1500ms);
            QmlScene scene(fieldScene(kind), QSize(200, 50));
            scene.window().requestActivate();
            ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("field"))->hasActiveFocus(); }, 5s));
            scene.click(QPointF(100, 25));
            ASSERT_TRUE(scene.waitForFrame());

            // Blinking: a frame at each half blink.
            EXPECT_GE(framesWithin(scene, std::chrono::milliseconds(desktopRate + 100)), 2);
            ASSERT_TRUE(runUntil([&] { return !blink.blinking(); }, 5s));
            // The frame that shows the caret at rest.
            runUntil([] { return false; }, 300ms);
            EXPECT_EQ(framesWithin(scene, std::chrono::milliseconds(2 * desktopRate)), 0);
            EXPECT_TRUE(caretShown(scene));

            // A key wakes the blink: the letter's frame, then one at each half blink again.
            type(scene, QStringLiteral("a"));
            EXPECT_TRUE(blink.blinking());
            EXPECT_EQ(scene.property(QStringLiteral("field"), "text").toString(), QStringLiteral("a"));
            runUntil([] { return false; }, 100ms);
            EXPECT_GE(framesWithin(scene, std::chrono::milliseconds(desktopRate + 100)), 2);
            ASSERT_TRUE(runUntil([&] { return !blink.blinking(); }, 5s));
        }
        // Gone while the caret rests, it gives the desktop's rate back.
        EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), desktopRate);
    }
}
