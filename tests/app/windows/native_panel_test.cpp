// The native side of second windows on an offscreen desktop of two 1920 × 1080 displays side by
// side: the displays, parking, the main window among the second windows, styling into a
// borderless panel, settling, moving and cloaking.
#include "app/windows/native_panel.h"
#include "app/windows/second_window.h"
#include "tests/app/windows/second_window_fixture.h"
#include "tests/support/task_runner.h"

#include "tests/app/windows/geometry_text.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

using app::DisplayInfo;
using app::NativePanel;
using app::SecondWindow;
using kstest::runTask;
using kstest::runUntil;
using kstest::SecondWindowsHostScene;
using namespace std::chrono_literals;

namespace {

// The last two arguments are edge coordinates, not a size: ltrb(1920, 0, 3840, 1080) is 1920 wide
// and starts where the left display ends.
QRectF ltrb(double l, double t, double r, double b) { return QRectF(QPointF(l, t), QPointF(r, b)); }

// The tests in this file assert this first, because their expected coordinates hold for that
// desktop alone.
bool onTwoScreens() { return QGuiApplication::screens().size() == 2; }

// A second window that was parked before it was first shown. When the constructor gives up early,
// window stays null, so a test must assert it before use. The host is declared first and so is
// destroyed last, after the window that lives in it.
struct OpenPanel {
    SecondWindowsHostScene host;
    std::shared_ptr<SecondWindow> window;

    explicit OpenPanel(const QString& title = QStringLiteral("Kestrand mini player"), QSize size = QSize(360, 68)) {
        // Cleared before enable(), so a value inherited from the environment of the test run has
        // no say in whether second windows can be enabled.
        qunsetenv(app::SecondWindows::switchVariable);
        if (!runTask(host.windows->enable())) return;
        window = host.open(title, size);
        if (!window) return;
        // Parking comes before the wait for the first showing. The other way round, the window
        // would appear at its default place and then jump.
        NativePanel::park(window->native());
        runTask(window->firstShown());
    }
    // Members are destroyed after this body, so the host is still there while the close is
    // awaited.
    ~OpenPanel() {
        if (window) runTask(window->close());
    }
};

} // namespace

TEST(NativePanel, displaysAreTheDesktopsScreensInLogicalPixels) {
    ASSERT_TRUE(onTwoScreens()) << "run with the two-screen configuration";
    const QList<DisplayInfo> displays = NativePanel::displays();
    ASSERT_EQ(displays.size(), 2);
    EXPECT_EQ(displays.at(0), (DisplayInfo{QStringLiteral("Left"), ltrb(0, 0, 1920, 1080), ltrb(0, 0, 1920, 1080), 1.0, true}));
    EXPECT_EQ(displays.at(1), (DisplayInfo{QStringLiteral("Right"), ltrb(1920, 0, 3840, 1080), ltrb(1920, 0, 3840, 1080), 1.0, false}));
    // The key joins the name with the left and top edge, which keeps two displays of the same name
    // distinct.
    EXPECT_EQ(displays.at(1).key(), QStringLiteral("Right@1920,0"));
}

TEST(NativePanel, parkPutsTheWindowBeyondEveryDisplayOutOfTheTaskbarAndInactive) {
    ASSERT_TRUE(onTwoScreens()) << "run with the two-screen configuration";
    OpenPanel panel;
    ASSERT_TRUE(panel.window);
    // Both coordinates lie 400 past the far edges of the desktop: 3840 + 400 and 1080 + 400.
    EXPECT_EQ(NativePanel::parkedAt(NativePanel::displays()), QPointF(4240, 1480));
    EXPECT_EQ(panel.window->view()->framePosition(), QPoint(4240, 1480));
    EXPECT_EQ(NativePanel::bounds(panel.window->native())->topLeft(), QPointF(4240, 1480));
    const Qt::WindowFlags flags = panel.window->view()->flags();
    // Qt::Tool is a combination of type bits that other window types share, so the masked type is
    // compared as a whole instead of testing a flag.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    // The parked window came up there, without a frame move.
    EXPECT_TRUE(panel.window->native().isVisible());
    // Without displays the 400 counts from the origin.
    EXPECT_EQ(NativePanel::parkedAt({}), QPointF(400, 400));
}

// The title alone can't identify the main window. The lookup is given the second windows so that
// it can leave them out, even one that has the right title and came first.
TEST(NativePanel, mainWindowIsTheKestrandWindowThatIsNoSecondWindow) {
    ASSERT_TRUE(onTwoScreens()) << "run with the two-screen configuration";
    // A second window with the main window's title, made before the main window.
    OpenPanel impostor(QStringLiteral("Kestrand"));
    ASSERT_TRUE(impostor.window);
    EXPECT_FALSE(NativePanel::mainWindow(*impostor.host.windows)) << "no main window yet";

    QQuickWindow main;
    main.setTitle(QStringLiteral("Kestrand"));
    main.setGeometry(QRect(200, 100, 1280, 720));
    main.show();
    ASSERT_TRUE(runUntil([&] { return main.isExposed(); }, 5s));
    std::optional<app::MainWindowInfo> found = NativePanel::mainWindow(*impostor.host.windows);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->bounds, std::optional<QRectF>(QRectF(200, 100, 1280, 720)));

    // Two optionals are in play: the outer one says whether there is a main window, the inner one
    // whether it has bounds. Minimising empties only the inner one.
    main.setWindowStates(Qt::WindowMinimized);
    found = NativePanel::mainWindow(*impostor.host.windows);
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->bounds) << "a minimised main window has no bounds";
}

TEST(NativePanel, styleMakesABorderlessPanelThatDrawsItsOwnCornersAndShadow) {
    ASSERT_TRUE(onTwoScreens()) << "run with the two-screen configuration";
    struct Case {
        bool onTop;
    } cases[] = {{true}, {false}};
    // A new panel for each case, so the flags set by the first can't carry over into the second.
    for (const Case& c : cases) {
        OpenPanel panel;
        ASSERT_TRUE(panel.window);
        QQuickWindow& view = *panel.window->view();
        // style() takes the size of the content and returns the outer size: 360 + 2 × 12 = 384 by
        // 68 + 2 × 12 = 92.
        const QSizeF outer = NativePanel::style(panel.window->native(), QSizeF(360, 68), c.onTop);
        // The shadow is drawn in a margin of 12 around the content.
        EXPECT_EQ(outer, QSizeF(384, 92));
        EXPECT_EQ(NativePanel::contentInset(panel.window->native()), QPointF(12, 12));
        EXPECT_EQ(panel.window->native().contentBounds().size(), QSizeF(360, 68));
        const Qt::WindowFlags flags = view.flags();
        EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
        EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_EQ(flags.testFlag(Qt::WindowStaysOnTopHint), c.onTop);
        EXPECT_TRUE(view.property("roundedCorners").toBool());
        EXPECT_TRUE(view.property("dropShadow").toBool());
        // Not resizable by its frame.
        EXPECT_EQ(view.minimumSize(), QSize(384, 92));
        EXPECT_EQ(view.maximumSize(), QSize(384, 92));
        // The content fills the area inside the shadow.
        QQuickItem* content = SecondWindowsHostScene::itemIn(*panel.window, QStringLiteral("windowContent"));
        ASSERT_TRUE(content);
        EXPECT_EQ(content->mapToScene(QPointF(0, 0)), QPointF(12, 12));
        // The item may follow the window's new size only after a pass of the event loop, hence the
        // wait instead of a direct check.
        ASSERT_TRUE(runUntil([&] { return QSizeF(content->width(), content->height()) == QSizeF(360, 68); }, 5s));

        // Settling ends at the styled size, once a frame was drawn at it.
        int frames = 0;
        // The lambda writes to a local that is destroyed before the panel. The connection has to
        // be cut below, or a frame drawn while the window closes would write to a dead variable.
        const QMetaObject::Connection counting = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] { ++frames; });
        // Like style() and resize(), settle() is given the content size; the bounds checked
        // afterwards include the margin.
        runTask(NativePanel::settle(panel.window->native(), QSizeF(360, 68)), 10s);
        QObject::disconnect(counting);
        EXPECT_EQ(NativePanel::bounds(panel.window->native())->size(), QSizeF(384, 92));
        EXPECT_EQ(QSizeF(content->width(), content->height()), QSizeF(360, 68));
        // A window that isn't exposed may draw no frames, so the count means something only for an
        // exposed one.
        if (view.isExposed()) EXPECT_GE(frames, 1);

        // Sized by its content later, the shadow stays around it.
        NativePanel::resize(panel.window->native(), QSizeF(400, 80));
        EXPECT_EQ(panel.window->native().contentBounds().size(), QSizeF(400, 80));
        EXPECT_EQ(view.size(), QSize(424, 104));
        if (c.onTop) {
            // The outer frame, shadow included, ends 16 short of the right display's edges: left
            // 3840 - 16 - 424 = 3400, top 1080 - 16 - 104 = 960. The file name below is fixed, so
            // a single case takes the picture.
            NativePanel::showAt(panel.window->native(), QPointF(1920 + 1920 - 16 - 424, 1080 - 16 - 104));
            ASSERT_TRUE(panel.host.scene->waitForFrame());
            ASSERT_TRUE(runUntil([&] { return !view.grabWindow().isNull(); }, 5s));
            view.grabWindow().save(kstest::screenshotDir() + QStringLiteral("/second_window_styled_panel.png"));
        }
    }
}

TEST(NativePanel, moveToPutsTheOuterTopLeftAnywhereAndCloakHidesWhileMoving) {
    ASSERT_TRUE(onTwoScreens()) << "run with the two-screen configuration";
    OpenPanel panel;
    ASSERT_TRUE(panel.window);
    app::NativeWindow native = panel.window->native();
    struct Case {
        QPointF to;
        QPoint expected;
    } cases[] = {
        {QPointF(2000, 300), QPoint(2000, 300)},
        {QPointF(100.4, 200.6), QPoint(100, 201)},
        {QPointF(5000, -300), QPoint(5000, -300)},  // outside every display
    };
    // Fractions go to the nearest whole pixel, 100.4 to 100 and 200.6 to 201, and nothing pulls a
    // target outside the displays back in.
    for (const Case& c : cases) {
        NativePanel::moveTo(native, c.to);
        EXPECT_EQ(panel.window->view()->framePosition(), c.expected) << describe(c.to);
    }

    // Cloaked, a shown window is hidden while it moves, and comes back where it was moved to.
    ASSERT_TRUE(native.isVisible());
    NativePanel::cloak(native, true);
    EXPECT_FALSE(native.isVisible());
    // Moving and redrawing happen between cloak and uncloak, so the window is first seen again at
    // its new place with new content.
    NativePanel::moveTo(native, QPointF(1940, 40));
    panel.window->redraw();
    NativePanel::cloak(native, false);
    EXPECT_TRUE(native.isVisible());
    EXPECT_EQ(panel.window->view()->framePosition(), QPoint(1940, 40));

    // A hidden window stays hidden through a cloak and an uncloak.
    native.hide();
    // Cloaking has to remember whether the window was visible; an uncloak that simply showed it
    // would bring up a window that was hidden on purpose.
    NativePanel::cloak(native, true);
    NativePanel::cloak(native, false);
    EXPECT_FALSE(native.isVisible());
}

TEST(NativePanel, aGoneWindowIsLeftAloneWithTheFailureResults) {
    ASSERT_TRUE(onTwoScreens()) << "run with the two-screen configuration";
    // A default-constructed handle refers to no window.
    const app::NativeWindow gone;
    EXPECT_FALSE(NativePanel::bounds(gone));
    EXPECT_EQ(NativePanel::contentInset(gone), QPointF());
    // The size comes back as given, without the 24 that the shadow margin would add.
    EXPECT_EQ(NativePanel::style(gone, QSizeF(300, 220)), QSizeF(300, 220));
    NativePanel::park(gone);
    NativePanel::moveTo(gone, QPointF(10, 10));
    NativePanel::cloak(gone, true);
    NativePanel::resize(gone, QSizeF(10, 10));
    // Settling must finish by itself here, although no frame will ever arrive for a missing
    // window.
    runTask(NativePanel::settle(gone, QSizeF(10, 10)), 5s);
    ASSERT_TRUE(NativePanel::cursor());
}
