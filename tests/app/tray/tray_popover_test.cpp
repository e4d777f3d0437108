/*
 * Checks when the tray's popover opens, stays and goes, first on the bare state machine, fed with
 * times and flags by hand, then on the real window driven through the tray. A window test switches
 * the tray on with startReady(), sends a host event and waits with passUntil(), since opening and
 * closing need the event loop and the test's clock to move. The exact time limits are pinned in
 * the state machine tests; the window tests only land on one side of them.
 */
#include "tests/app/tray/popover_world.h"

#include "app/tray/popover_watch.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

namespace {

using app::PopoverMode;
using app::PopoverStep;
using app::PopoverWatch;

TEST(PopoverWatch, anOpeningGivesWayToANewerOneAndToAHide) {
    PopoverWatch watch;
    EXPECT_FALSE(watch.click()); // hidden: a click opens anew
    // open() returns a number for this opening, and wanted() accepts only the current one; once a
    // second opening exists, the first number is refused although a popover is open again.
    const int first = watch.open(PopoverMode::hover);
    EXPECT_TRUE(watch.wanted(first));
    EXPECT_TRUE(watch.hide());
    EXPECT_FALSE(watch.hide());
    const int second = watch.open(PopoverMode::hover);
    EXPECT_FALSE(watch.wanted(first));
    EXPECT_TRUE(watch.wanted(second));
    // A click on a popover open on hover keeps its opening and follows the focus from now on.
    EXPECT_TRUE(watch.click());
    EXPECT_EQ(watch.mode(), PopoverMode::click);
    EXPECT_TRUE(watch.wanted(second));
}

TEST(PopoverWatch, thePointerAwayFor400msHidesAndComingBackInTimeKeepsItOpen) {
    PopoverWatch watch;
    watch.open(PopoverMode::hover);
    watch.watchPointer();
    EXPECT_EQ(watch.pointerTick(0, true), PopoverStep::none);
    EXPECT_EQ(watch.pointerTick(100, false), PopoverStep::none);
    EXPECT_EQ(watch.pointerTick(400, false), PopoverStep::none); // 300 ms away
    EXPECT_EQ(watch.pointerTick(450, true), PopoverStep::none);  // back: the count starts anew
    EXPECT_EQ(watch.pointerTick(500, false), PopoverStep::none);
    EXPECT_EQ(watch.pointerTick(899, false), PopoverStep::none);
    // The count starts at the first tick that sees the pointer away, here 500, so 899 is 399 ms
    // and still too short, while 900 is exactly 400 and enough.
    EXPECT_EQ(watch.pointerTick(900, false), PopoverStep::hide);
    // Pointer ticks mean nothing outside hover mode.
    watch.open(PopoverMode::click);
    EXPECT_EQ(watch.pointerTick(5000, false), PopoverStep::none);
}

TEST(PopoverWatch, theFocusAwayFor140msHidesAndAPopoverNeverFocusedFollowsThePointerAfter400ms) {
    PopoverWatch watch;
    watch.open(PopoverMode::click);
    watch.watchFocus(1000);
    EXPECT_EQ(watch.focusTick(1040, true), PopoverStep::none);
    EXPECT_EQ(watch.focusTick(1080, false), PopoverStep::none);
    EXPECT_EQ(watch.focusTick(1219, false), PopoverStep::none);
    EXPECT_EQ(watch.focusTick(1220, false), PopoverStep::hide);

    // The focus back before 140 ms: the loss counts anew.
    watch.open(PopoverMode::click);
    watch.watchFocus(0);
    watch.focusTick(10, true);
    watch.focusTick(20, false);
    watch.focusTick(150, true);
    // The loss at 20 was undone at 150, so this tick begins a new count; with the old one it would
    // be 180 ms and hide. At 339 the new count stands at 139.
    EXPECT_EQ(watch.focusTick(200, false), PopoverStep::none);
    EXPECT_EQ(watch.focusTick(339, false), PopoverStep::none);

    // Never focused: nothing for 400 ms, then it follows the pointer.
    watch.open(PopoverMode::click);
    watch.watchFocus(0);
    EXPECT_EQ(watch.focusTick(400, false), PopoverStep::none);
    // At 400 ms sharp the popover still waits for its first focus; this tick is past that and
    // changes the mode itself, so the caller has to go over to pointer ticks when it gets
    // watchPointer.
    EXPECT_EQ(watch.focusTick(440, false), PopoverStep::watchPointer);
    EXPECT_EQ(watch.mode(), PopoverMode::hover);
    EXPECT_EQ(watch.focusTick(2000, false), PopoverStep::none); // focus ticks end with click mode
    // The pointer's count begins with this first pointer tick, not with the focus watch, so the
    // hide comes at 2400.
    EXPECT_EQ(watch.pointerTick(2000, false), PopoverStep::none);
    EXPECT_EQ(watch.pointerTick(2400, false), PopoverStep::hide);
}

class TrayPopover : public ::testing::Test, public kstest::PopoverWorld {};

TEST_F(TrayPopover, aClickOpensItBesideTheIconWithWhatPlays) {
    play({track(QStringLiteral("t1"), QStringLiteral("Harbour Lights"), 60, QStringLiteral("c1"))});
    ASSERT_TRUE(startReady());
    EXPECT_FALSE(popoverVisible()); // made and parked, hidden
    EXPECT_EQ(hostCalls.first(), QStringLiteral("show"));

    userDoes(QStringLiteral("click"));
    ASSERT_TRUE(passUntil([&] { return popover->shown() && popoverVisible(); }));
    EXPECT_EQ(popover->mode(), PopoverMode::click);
    // Above the icon at the bottom edge, kept 12 pixels inside the display's right edge.
    const std::optional<QRectF> content = contentBounds();
    ASSERT_TRUE(content);
    // The display ends at 1920, so the 300 wide popover spans 1608 to 1908, and its bottom is 12
    // above the icon's top at 1050. Both monitors have scale 1, so physical and logical pixels are
    // the same here.
    EXPECT_DOUBLE_EQ(content->right(), 1920 - 12);
    EXPECT_DOUBLE_EQ(content->bottom(), 1050 - 12);
    EXPECT_DOUBLE_EQ(content->width(), 300);
    ASSERT_TRUE(popover->measuredSize());
    // The measured height may be a fraction; the window takes the next whole pixel, so the last
    // row is not cut off.
    EXPECT_DOUBLE_EQ(content->height(), std::ceil(popover->measuredSize()->height()));

    ASSERT_NE(popoverItem(QStringLiteral("trayTitle")), nullptr);
    EXPECT_EQ(popoverItem(QStringLiteral("trayTitle"))->property("text").toString(), QStringLiteral("Harbour Lights"));
    EXPECT_EQ(popoverItem(QStringLiteral("traySubtitle"))->property("text").toString(), QStringLiteral("Cy Moor"));
    EXPECT_EQ(popoverItem(QStringLiteral("trayAlbum"))->property("text").toString(), QStringLiteral("Tidewater"));
    EXPECT_NE(popoverItem(QStringLiteral("traySeekRow")), nullptr);
    EXPECT_NE(popoverItem(QStringLiteral("trayTransport")), nullptr);
    screenshot(QStringLiteral("tray_popover_track"));

    // A click on the header brings the main window forward and hides the popover.
    QQuickItem* header = popoverItem(QStringLiteral("tray-track"));
    ASSERT_NE(header, nullptr);
    QTest::mouseClick(popover->window()->view(), Qt::LeftButton, {},
                      header->mapToScene(QPointF(header->width() / 2, header->height() / 2)).toPoint());
    ASSERT_TRUE(passUntil([&] { return broughtForward == 1; }));
    // There is no further wait here: the popover must be hidden by the time the window has been
    // brought forward.
    EXPECT_FALSE(popover->shown());
    EXPECT_FALSE(popoverVisible());
}

TEST_F(TrayPopover, withNothingPlayingItSaysSoDimmedAndHasNoSeekRow) {
    ASSERT_TRUE(startReady());
    userDoes(QStringLiteral("click"));
    ASSERT_TRUE(passUntil([&] { return popover->shown() && popoverVisible(); }));
    EXPECT_EQ(popoverItem(QStringLiteral("trayTitle"))->property("text").toString(), QStringLiteral("Nothing playing"));
    EXPECT_EQ(popoverItem(QStringLiteral("traySubtitle"))->property("text").toString(), QStringLiteral("Kestrand"));
    // The album line is still made and only hidden, while the seek row below is not made at all
    // and so cannot be found.
    EXPECT_FALSE(popoverItem(QStringLiteral("trayAlbum"))->isVisible());
    EXPECT_EQ(popoverItem(QStringLiteral("traySeekRow")), nullptr);
    screenshot(QStringLiteral("tray_popover_nothing"));
}

TEST_F(TrayPopover, hoveringOpensItWithoutTheFocusAndThePointerAwayFromBothFor400msClosesIt) {
    ASSERT_TRUE(startReady());
    pointerAt = QPointF(1812, 1062); // on the icon
    userDoes(QStringLiteral("hover"));
    ASSERT_TRUE(passUntil([&] { return popover->shown() && popoverVisible(); }));
    EXPECT_EQ(popover->mode(), PopoverMode::hover);

    // Into the popover, then 3 pixels beside the icon (its 4 extra pixels count): it stays.
    const QRectF content = *contentBounds();
    pointerAt = content.center();
    // 1000 ms is well over the 400 ms limit, so a spot wrongly taken as away would have closed the
    // popover by now.
    pass(1000);
    pointerAt = QPointF(1827, 1062);
    pass(1000);
    EXPECT_TRUE(popover->shown());

    // Away for 300 ms and back: it stays; away for 400 ms: it goes.
    pointerAt = QPointF(400, 400);
    pass(300);
    pointerAt = content.center();
    pass(500);
    EXPECT_TRUE(popover->shown());
    pointerAt = QPointF(400, 400);
    ASSERT_TRUE(passUntil([&] { return !popover->shown(); }, 2000));
    EXPECT_FALSE(popoverVisible());
    EXPECT_EQ(popover->mode(), PopoverMode::hidden);
}

TEST_F(TrayPopover, aLongTitleWrapsToTwoLinesAndTheWindowGrowsToItsMeasuredHeight) {
    play({track(QStringLiteral("t1"), QStringLiteral("Short"), 60)});
    ASSERT_TRUE(startReady());
    userDoes(QStringLiteral("click"));
    ASSERT_TRUE(passUntil([&] { return popover->shown() && popoverVisible(); }));
    const double shortHeight = contentBounds()->height();

    // A hostile title: long, right-to-left and HTML-looking, all shown as plain text.
    const QString hostile = QStringLiteral("<b>Bold</b> &amp; ") + QString::fromUtf8("\u0645\u0648\u0633\u064a\u0642\u0649 ") +
                            QString(300, u'w');
    play({track(QStringLiteral("t2"), hostile, 60)});
    // The new title is measured after the track changes, so the height is awaited rather than read
    // at once; the short title gives the height to compare with.
    ASSERT_TRUE(passUntil([&] { return contentBounds() && contentBounds()->height() > shortHeight; }));
    QQuickItem* title = popoverItem(QStringLiteral("trayTitle"));
    EXPECT_EQ(title->property("lineCount").toInt(), 2);
    EXPECT_TRUE(title->property("truncated").toBool());
    EXPECT_DOUBLE_EQ(contentBounds()->height(), std::ceil(popover->measuredSize()->height()));
    EXPECT_DOUBLE_EQ(contentBounds()->bottom(), 1050 - 12); // placed again beside the icon
    screenshot(QStringLiteral("tray_popover_hostile"));
}

TEST_F(TrayPopover, aBookShowsItsTitleAndAuthor) {
    ASSERT_TRUE(kstest::runTask(books->playBook(&library(), book(120), app::BookPlace{}, false), std::chrono::seconds(20)));
    ASSERT_TRUE(startReady());
    userDoes(QStringLiteral("click"));
    ASSERT_TRUE(passUntil([&] { return popover->shown() && popoverVisible(); }));
    EXPECT_EQ(popoverItem(QStringLiteral("trayTitle"))->property("text").toString(), QStringLiteral("The Long Book"));
    // Only the start is compared, so the subtitle may go on after the author's name.
    EXPECT_TRUE(popoverItem(QStringLiteral("traySubtitle"))->property("text").toString().startsWith(QStringLiteral("An Author")));
    EXPECT_FALSE(popoverItem(QStringLiteral("trayAlbum"))->isVisible());
    screenshot(QStringLiteral("tray_popover_book"));
}

TEST_F(TrayPopover, itsMenuQuitsAndADoubleClickOnTheIconHidesItAndBringsTheWindowForward) {
    ASSERT_TRUE(startReady());
    userDoes(QStringLiteral("click"));
    ASSERT_TRUE(passUntil([&] { return popover->shown() && popoverVisible(); }));
    QQuickItem* view = popoverItem(QStringLiteral("trayPopoverView"));
    ASSERT_NE(view, nullptr);
    QMetaObject::invokeMethod(view, "openMenu", Q_ARG(QVariant, QVariant::fromValue(QPointF(150, 60))));
    // A condition that never holds makes this a plain wait: 300 ms of the test's clock, or longer
    // until the real time given to a window's first show has passed.
    passUntil([] { return false; }, 300);
    screenshot(QStringLiteral("tray_popover_menu"));

    userDoes(QStringLiteral("doubleClick"));
    userDoes(QStringLiteral("click")); // the click that comes with it
    ASSERT_TRUE(passUntil([&] { return broughtForward == 1; }));
    // Gives a click that was wrongly let through the time to open the popover again before the
    // checks.
    pass(300);
    EXPECT_FALSE(popover->shown());
    EXPECT_FALSE(popoverVisible());

    // Called by name through Qt's meta-object system; the call goes from the popover to the tray's
    // quit and on to the counter.
    QMetaObject::invokeMethod(popover, "quit");
    ASSERT_TRUE(passUntil([&] { return quits == 1; }));
}

} // namespace
