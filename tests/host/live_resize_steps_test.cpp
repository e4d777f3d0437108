/*
 * Simulates a user dragging a window edge and checks how LiveResizeSteps sizes the view inside it.
 * During a drag the view is grown ahead of the client area and only the visible size is reported;
 * at the end the view gets the client size and an empty report closes the live resize. The fake
 * window charges time to a fake clock when its view changes size, which is how a drag becomes
 * slow.
 */
#include "host/live_resize_steps.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

namespace {

using host::LiveResizeSteps;
using Kind = LiveResizeSteps::SizeKind;

// A window with its view: the client size is what the user drags to, and each growth of the view
// may take some time.
struct Window final : host::ResizableView {
    kstest::FakeClock& clock;
    QSize client{1280, 720};
    QSize view{1280, 720};
    QSize monitor{1920, 1080};
    qint64 growthTakesMs = 5;
    QList<QSize> viewSizes; // every size the view was given

    explicit Window(kstest::FakeClock& fakeClock) : clock(fakeClock) {}
    QSize clientSize() const override { return client; }
    QSize viewSize() const override { return view; }
    QSize monitorSize() const override { return monitor; }
    // The clock moves inside the call, so the cost is visible to code that reads the time before
    // and after it. Setting the same size costs nothing but is still recorded.
    void setViewSize(QSize size) override {
        if (size != view) clock.advance(growthTakesMs);
        view = size;
        viewSizes << size;
    }
};

struct Dragging : ::testing::Test {
    kstest::FakeClock clock;
    Window window{clock};
    // A size is the visible part of a larger view; an empty value says that the live resize is
    // over.
    QList<std::optional<QSize>> reports;
    LiveResizeSteps steps{window, clock, [this](std::optional<QSize> visible) { reports << visible; }};

    // The client size has to change first: sized receives only the kind and reads the size from
    // the window.
    void dragTo(QSize client) {
        window.client = client;
        steps.sized(Kind::restored);
    }
};

TEST_F(Dragging, theViewGrowsOnceByTheMarginOrTheMonitorAndThenOnlyTheVisibleSizeIsSent) {
    window.monitor = QSize(1024, 768); // smaller than client + margin
    steps.enterSizeMove();
    dragTo(QSize(1283, 720));
    // Each side becomes the larger of client plus 256 and the monitor: 1539 beats 1024, and 976
    // beats 768.
    EXPECT_EQ(window.view, QSize(1283 + 256, 720 + 256));
    // The steps end at 1286 + 71 * 3 = 1499, still inside the grown width of 1539, so the view is
    // not touched again.
    for (int width = 1286; width <= 1500; width += 3) dragTo(QSize(width, 720));
    EXPECT_EQ(window.viewSizes.size(), 1);
    EXPECT_EQ(reports.back(), QSize(1499, 720));
    EXPECT_TRUE(steps.liveActive());

    dragTo(QSize(1540, 720)); // past the grown view: it grows again
    EXPECT_EQ(window.view, QSize(1540 + 256, 976));

    window.monitor = QSize(3840, 2160);
    dragTo(QSize(1800, 720));
    // 1800 is past the grown width of 1796. Now the monitor is the larger on both sides, 3840
    // against 2056 and 2160 against 976.
    EXPECT_EQ(window.view, QSize(3840, 2160));
}

TEST_F(Dragging, draggingInwardNeverResizesTheViewButMakesTheDragLive) {
    steps.enterSizeMove();
    dragTo(QSize(1280, 720)); // the same size: nothing is live yet
    EXPECT_FALSE(steps.liveActive());
    for (int height = 710; height >= 600; height -= 10) dragTo(QSize(1280, height));
    EXPECT_TRUE(window.viewSizes.isEmpty());
    EXPECT_TRUE(steps.liveActive());
    // One report for the unchanged size and twelve for the heights from 710 down to 600.
    EXPECT_EQ(reports.size(), 13);
    EXPECT_EQ(reports.back(), QSize(1280, 600));
}

TEST_F(Dragging, releasingTheEdgeGivesTheViewTheClientSizeAndSendsNoSize) {
    steps.enterSizeMove();
    dragTo(QSize(1400, 800));
    dragTo(QSize(1390, 790));
    steps.exitSizeMove();
    EXPECT_EQ(window.view, QSize(1390, 790));
    EXPECT_EQ(reports.back(), std::nullopt);
    EXPECT_FALSE(steps.liveActive());
    steps.endLiveResize(); // nothing left to end
    // Two drags and one empty report at the release; the extra end adds nothing.
    EXPECT_EQ(reports.size(), 3);
}

TEST_F(Dragging, aSizeOutsideAPlainDragEndsTheLiveResizeAtOnce) {
    struct Case {
        const char* name;
        std::function<void(LiveResizeSteps&)> before;
        Kind kind;
    };
    const std::vector<Case> cases{
        {"maximised", [](LiveResizeSteps&) {}, Kind::maximised},
        {"minimised", [](LiveResizeSteps&) {}, Kind::minimised},
        {"after a DPI change", [](LiveResizeSteps& s) { s.dpiChanged(); }, Kind::restored},
        {"outside a drag", [](LiveResizeSteps& s) { s.exitSizeMove(); }, Kind::restored},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // The cases share one steps object, so sizes and reports are put back each time. Writing
        // the fields directly costs no clock time.
        window.client = window.view = QSize(1280, 720);
        reports.clear();
        steps.enterSizeMove();
        dragTo(QSize(1300, 720));
        ASSERT_TRUE(steps.liveActive());
        each.before(steps);
        window.client = QSize(1920, 1040);
        steps.sized(each.kind);
        // The view takes the client size exactly, without the margin that a drag would add.
        EXPECT_EQ(window.view, QSize(1920, 1040));
        EXPECT_FALSE(steps.liveActive());
        EXPECT_EQ(reports.back(), std::nullopt);
        steps.exitSizeMove();
    }
}

TEST_F(Dragging, aSlowDragThatEndsAtTheOldSizeLeavesTheViewOnePixelTallerUntilTheNextEnd) {
    window.growthTakesMs = 150;
    steps.enterSizeMove();
    dragTo(QSize(1300, 720));
    EXPECT_TRUE(steps.slowResize());
    dragTo(QSize(1280, 720)); // back where the view was before it grew
    steps.exitSizeMove();
    // The view was 1280x720 before it grew, and the slow drag stops at that same size. The view
    // gets one extra row, so the resize stays live and the visible size is still reported, until
    // endLiveResize sets the exact size.
    EXPECT_EQ(window.view, QSize(1280, 721));
    EXPECT_EQ(reports.back(), QSize(1280, 720));
    EXPECT_TRUE(steps.liveActive());
    EXPECT_FALSE(steps.slowResize());

    steps.endLiveResize();
    EXPECT_EQ(window.view, QSize(1280, 720));
    EXPECT_EQ(reports.back(), std::nullopt);
    EXPECT_FALSE(steps.liveActive());
}

TEST_F(Dragging, aFastDragEndsAtTheExactSizeWhereverItStops) {
    steps.enterSizeMove();
    dragTo(QSize(1300, 720));
    // Growth takes the default 5 ms here, against 150 ms in the slow case, so the same path ends
    // without the extra row.
    EXPECT_FALSE(steps.slowResize());
    dragTo(QSize(1280, 720));
    steps.exitSizeMove();
    EXPECT_EQ(window.view, QSize(1280, 720));
    EXPECT_EQ(reports.back(), std::nullopt);
}

} // namespace
