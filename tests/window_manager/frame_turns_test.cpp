// The program's windows taking turns at drawing on a desktop, drawn through OpenGL (llvmpipe) by
// the threaded render loop, one render thread a window: once the turns are installed, two shown
// windows that animate at once never are inside a frame together, and both keep drawing.
#include "host/frame_turns.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <atomic>
#include <memory>

using namespace std::chrono_literals;

namespace {

struct FrameWatch {
    std::atomic<int> inside{0};
    std::atomic<int> together{0};
    std::atomic<int> frames[2]{0, 0};
    std::atomic<bool> counted[2]{false, false};
};

TEST(FrameTurns, twoAnimatedWindowsOnRenderThreadsOfTheirOwnNeverDrawAFrameAtOnce) {
    host::FrameTurns::install();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\n"
                      "Window {\n"
                      "    width: 420; height: 320; color: \"#16151a\"\n"
                      "    Rectangle {\n"
                      "        anchors.centerIn: parent; width: 200; height: 200; radius: 24; color: \"#c6f432\"\n"
                      "        NumberAnimation on rotation { from: 0; to: 360; duration: 900; loops: Animation.Infinite }\n"
                      "    }\n"
                      "}\n",
                      QUrl(QStringLiteral("qrc:/frame_turns_test.qml")));
    FrameWatch watch;
    std::unique_ptr<QQuickWindow> windows[2];
    for (int i = 0; i < 2; ++i) {
        windows[i].reset(qobject_cast<QQuickWindow*>(component.create()));
        ASSERT_NE(windows[i], nullptr) << component.errorString().toStdString();
        // Counted out before the window gives up its turn, and in after it has taken it: the turns
        // are attached as the window shows.
        QObject::connect(windows[i].get(), &QQuickWindow::afterFrameEnd, windows[i].get(),
                         [&watch, i] {
                             if (!watch.counted[i].exchange(false)) return;
                             ++watch.frames[i];
                             --watch.inside;
                         },
                         Qt::DirectConnection);
        windows[i]->setPosition(20 + i * 440, 40);
        windows[i]->show();
        QObject::connect(windows[i].get(), &QQuickWindow::beforeFrameBegin, windows[i].get(),
                         [&watch, i] {
                             watch.counted[i] = true;
                             if (++watch.inside > 1) ++watch.together;
                         },
                         Qt::DirectConnection);
    }
    ASSERT_TRUE(kstest::runUntil([&] { return watch.frames[0] >= 40 && watch.frames[1] >= 40; }, 30s))
        << watch.frames[0] << " and " << watch.frames[1] << " frames";
    for (auto& window : windows) window->hide();
    EXPECT_EQ(watch.together.load(), 0);
}

} // namespace
