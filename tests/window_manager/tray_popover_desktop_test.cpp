// The tray popover on a real X server with a window manager (openbox): a click on the icon opens
// it beside the icon with the keyboard focus, as the desktop reports it (xdotool); the focus going
// back to the main window hides it; and a right click in it offers "Quit Kestrand", whose click
// runs the quit.
#include "tests/app/tray/popover_world.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QProcess>
#include "tests/support/app_qml_plugin.h"

namespace {

QString desktopAnswer(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString focusedWindowName() {
    return desktopAnswer({QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname")});
}

void clickAt(QPointF point, int button) {
    desktopAnswer({QStringLiteral("mousemove"), QString::number(qRound(point.x())), QString::number(qRound(point.y())),
                   QStringLiteral("click"), QString::number(button)});
}

class TrayPopoverOnTheDesktop : public ::testing::Test, public kstest::PopoverWorld {
protected:
    // On the real clock: the desktop's focus takes its real time.
    TrayPopoverOnTheDesktop() : kstest::PopoverWorld(&ks::Clock::system()) {
        systemPointer = true;
        // The icon at the foot of the one 1280 x 800 screen.
        iconAt = {620, 776, 644, 800};
        monitors = {QVariantList{0, 0, 1280, 800, 1, 1}};
    }
};

TEST_F(TrayPopoverOnTheDesktop, aClickOpensItWithTheFocusWhichGoingElsewhereHidesItAndItsMenuQuits) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X desktop";
    scene->window().requestActivate();
    ASSERT_TRUE(kstest::runUntil([&] { return focusedWindowName() == QStringLiteral("Kestrand"); }, std::chrono::seconds(20)));
    tray->start();
    set(scope->settings.setCloseToTray(true));
    ASSERT_TRUE(kstest::runUntil([&] { return popover && popover->ready(); }, std::chrono::seconds(30)));
    EXPECT_EQ(focusedWindowName(), QStringLiteral("Kestrand")); // preparing the popover took no focus

    userDoes(QStringLiteral("click"));
    ASSERT_TRUE(kstest::runUntil([&] { return popover->shown() && popoverVisible(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(kstest::runUntil([&] { return focusedWindowName() == QStringLiteral("Kestrand tray"); }, std::chrono::seconds(20)));
    const QRectF content = *contentBounds();
    EXPECT_NEAR(content.center().x(), 632, 1);
    EXPECT_LE(content.bottom(), 776 - 12 + 1);
    EXPECT_EQ(popover->mode(), app::PopoverMode::click);

    // A click in the main window takes the focus back: the popover goes 140 ms later.
    clickAt(QRectF(scene->window().geometry()).center(), 1);
    ASSERT_TRUE(kstest::runUntil([&] { return !popover->shown(); }, std::chrono::seconds(20))) << focusedWindowName().toStdString();
    EXPECT_FALSE(popoverVisible());

    // Open again; a right click inside offers "Quit Kestrand", and its click quits.
    userDoes(QStringLiteral("click"));
    ASSERT_TRUE(kstest::runUntil([&] { return popover->shown() && popoverVisible(); }, std::chrono::seconds(20)));
    kstest::runUntil([&] { return focusedWindowName() == QStringLiteral("Kestrand tray"); }, std::chrono::seconds(20));
    const QRectF again = *contentBounds();
    clickAt(again.topLeft() + QPointF(200, 30), 1); // on the header's lines
    EXPECT_TRUE(kstest::runUntil([&] { return broughtForward == 1; }, std::chrono::seconds(20))) << "header click";
    userDoes(QStringLiteral("click"));
    ASSERT_TRUE(kstest::runUntil([&] { return popover->shown() && popoverVisible(); }, std::chrono::seconds(20)));
    // The click goes through the desktop: it reaches the popover once the desktop has it mapped and focused.
    ASSERT_TRUE(kstest::runUntil([&] { return focusedWindowName() == QStringLiteral("Kestrand tray"); }, std::chrono::seconds(20)));
    clickAt(again.topLeft() + QPointF(200, 30), 3); // on the header's lines
    QQuickItem* line = nullptr;
    ASSERT_TRUE(kstest::runUntil([&] { return (line = popoverItem(QStringLiteral("menuLine"))) != nullptr && line->isVisible(); }, std::chrono::seconds(20)));
    screenshot(QStringLiteral("tray_popover_menu_desktop"));
    const QPointF onLine = line->mapToGlobal(QPointF(line->width() / 2, line->height() / 2));
    clickAt(onLine, 1);
    EXPECT_TRUE(kstest::runUntil([&] { return quits == 1; }, std::chrono::seconds(20)));
    EXPECT_FALSE(popover->shown());
}

} // namespace
