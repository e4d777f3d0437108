// The shell's toast host and its toasts on a fake clock: one toast at a time with the others
// queued, the repeat filter of failures, the working toast, the undo toast's countdown on the
// steady clock, and the pass toasts that follow the artists pass.
#include "app/core/artists/artists_pass.h"
#include "app/ui/shell/frame/pass_toasts.h"
#include "app/ui/shell/frame/shell_toasts.h"
#include "app/ui/shell/frame/toast_host.h"
#include "app/ui/shell/frame/undo_toast.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using app::ShellToast;
using app::ToastHost;
using app::UndoCountdown;

namespace {

// A clock whose wall time can be set apart from its steady count, as when the user or the
// network changes the computer's time.
class ShiftedClock final : public ks::Clock {
public:
    kstest::FakeClock steady;
    qint64 shiftMs = 0;
    qint64 nowMs() const override { return steady.nowMs() + shiftMs; }
    qint64 monotonicMs() const override { return steady.monotonicMs(); }
    std::unique_ptr<ks::ClockTimer> makeTimer() override { return steady.makeTimer(); }
    void advance(qint64 ms) { steady.advance(ms); }
};

QString shownText(const ToastHost& host) { return host.current() ? host.current()->text() : QString(); }

void settle() {
    // Toasts taken off the host go with the next turn of the event loop; queued single shots run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

int secondsShown(const ToastHost& host) {
    return qobject_cast<UndoCountdown*>(host.current()->countdown())->secondsShown();
}

} // namespace

TEST(ToastHost, showsOneToastAtATimeAndClosesEachAfterItsTime) {
    kstest::FakeClock clock;
    ToastHost host(clock);
    host.showText(QStringLiteral("first"));
    host.showText(QStringLiteral("second"), 2000);
    EXPECT_EQ(shownText(host), QStringLiteral("first"));
    EXPECT_EQ(host.queued(), 1);
    clock.advance(ToastHost::defaultMs);
    EXPECT_TRUE(host.current()->leaving()); // animating out
    clock.advance(ToastHost::leaveMs);
    EXPECT_EQ(shownText(host), QStringLiteral("second"));
    host.removeCurrent(); // at once, without its closing animation
    EXPECT_EQ(host.current(), nullptr);
    settle();
}

TEST(ShellToasts, aFailureRepeatedWithinTenSecondsShowsOnce) {
    struct Case {
        qint64 gapMs;
        int toasts;
    };
    for (const Case c : {Case{9000, 1}, Case{11000, 2}}) {
        SCOPED_TRACE(c.gapMs);
        kstest::FakeClock clock;
        ToastHost host(clock);
        app::ShellToasts toasts(&host);
        int shown = 0;
        QObject::connect(&host, &ToastHost::currentChanged, [&] {
            if (host.current()) ++shown;
        });
        toasts.showFailure(QStringLiteral("Could not play: The server did not answer."));
        clock.advance(c.gapMs);
        toasts.showFailure(QStringLiteral("Could not play: The server did not answer."));
        clock.advance(ToastHost::defaultMs + ToastHost::leaveMs);
        EXPECT_EQ(shown, c.toasts);
        settle();
    }
}

TEST(ShellToasts, aFailureNeverShowsTheTokenOfAServerAddress) {
    kstest::FakeClock clock;
    ToastHost host(clock);
    app::ShellToasts toasts(&host);
    toasts.showFailure(
        QStringLiteral("Could not play: http://192.168.1.20:4533/rest/stream.view?u=anna&t=3f2c9a&s=88ab&id=42 did not answer."));
    const QString text = shownText(host);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Could not play: "))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("3f2c9a"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("192.168.1.20"))) << text.toStdString();
    settle();
}

TEST(ShellToasts, theWorkingToastTakesThePlaceOfTheCurrentOneUntilTheWorkEnds) {
    kstest::FakeClock clock;
    ToastHost host(clock);
    app::ShellToasts toasts(&host);
    host.showText(QStringLiteral("Saved"));
    toasts.showWorking(QStringLiteral("Moving 40 files…"));
    ASSERT_NE(host.current(), nullptr);
    EXPECT_EQ(host.current()->kind(), QStringLiteral("busy"));
    EXPECT_EQ(host.queued(), 0);
    // A new text replaces it; none closes it.
    toasts.showWorking(QStringLiteral("Moving 12 files…"));
    EXPECT_EQ(shownText(host), QStringLiteral("Moving 12 files…"));
    toasts.showWorking(std::nullopt);
    EXPECT_TRUE(host.current()->leaving());
    clock.advance(ToastHost::leaveMs);
    EXPECT_EQ(host.current(), nullptr);
    // Work that never ends leaves after 120 s.
    toasts.showWorking(QStringLiteral("Scanning…"));
    clock.advance(app::ShellToasts::workingMs + ToastHost::leaveMs);
    EXPECT_EQ(host.current(), nullptr);
    settle();
}

TEST(UndoToast, countsDownTheSecondsLeftOnTheSteadyClock) {
    ShiftedClock clock;
    ToastHost host(clock);
    int undone = 0;
    app::showUndoToastOn(&host, clock.monotonicMs() + 8000, QStringLiteral("Deleted \"Road trip\""), [&] { ++undone; });
    ASSERT_NE(host.current(), nullptr);
    EXPECT_EQ(host.current()->kind(), QStringLiteral("undo"));
    EXPECT_EQ(secondsShown(host), 8);
    clock.advance(999);
    EXPECT_EQ(secondsShown(host), 8);
    // The computer's time is put back an hour: the countdown goes on as before.
    clock.shiftMs = -3'600'000;
    clock.advance(6001);
    EXPECT_EQ(secondsShown(host), 1);
    clock.shiftMs = +3'600'000;
    clock.advance(999);
    EXPECT_EQ(secondsShown(host), 1);
    EXPECT_FALSE(host.current()->leaving());
    // At the deadline the ring reaches 0 and the toast leaves by itself, calling nothing.
    clock.advance(1);
    EXPECT_EQ(secondsShown(host), 0);
    EXPECT_TRUE(host.current()->leaving());
    EXPECT_EQ(undone, 0);
    settle();
}

TEST(UndoToast, undoCallsBackAndANewUndoToastReplacesThePendingOne) {
    kstest::FakeClock clock;
    ToastHost host(clock);
    int firstUndone = 0, secondUndone = 0;
    app::showUndoToastOn(&host, clock.monotonicMs() + 5000, QStringLiteral("Removed \"Night radio\""), [&] { ++firstUndone; });
    clock.advance(1000);
    app::showUndoToastOn(&host, clock.monotonicMs() + 6000, QStringLiteral("History cleared"), [&] { ++secondUndone; });
    EXPECT_EQ(shownText(host), QStringLiteral("History cleared"));
    EXPECT_EQ(host.queued(), 0);
    EXPECT_EQ(secondsShown(host), 6); // its own countdown
    host.current()->undo();
    EXPECT_EQ(secondUndone, 1);
    EXPECT_EQ(firstUndone, 0);
    EXPECT_TRUE(host.current()->leaving());
    // The button stays live while the toast leaves.
    host.current()->undo();
    EXPECT_EQ(secondUndone, 2);
    clock.advance(ToastHost::leaveMs);
    EXPECT_EQ(host.current(), nullptr);

    // A deadline already past: the ring runs 1 ms and the toast hides itself.
    app::showUndoToastOn(&host, clock.monotonicMs() - 500, QStringLiteral("Deleted 3 files"), {});
    EXPECT_EQ(secondsShown(host), 0);
    clock.advance(1);
    EXPECT_TRUE(host.current()->leaving());
    // Without a host nothing shows and nothing fails.
    app::showUndoToastOn(nullptr, clock.monotonicMs() + 5000, QStringLiteral("Deleted"), {});
    settle();
}

TEST(PassToasts, textsFollowTheKindAndTheProgress) {
    using app::passToastText;
    EXPECT_EQ(passToastText(QStringLiteral("your folders"), false, std::pair<qint64, qint64>{1204, 8310}),
              QStringLiteral("Finding every artist on your folders · 1,204 of 8,310 songs"));
    EXPECT_EQ(passToastText(QStringLiteral("Home"), true, std::pair<qint64, qint64>{12345, 1234567}),
              QStringLiteral("Reading tags from Home\u2019s files · 12,345 of 1,234,567"));
    EXPECT_EQ(passToastText(QStringLiteral("Home"), false, std::pair<qint64, qint64>{0, 0}),
              QStringLiteral("Finding every artist on Home"));
    EXPECT_EQ(passToastText(QStringLiteral("Home"), true, std::nullopt), QStringLiteral("Reading tags from Home\u2019s files"));
}

TEST(PassToasts, oneToastPerPassThatClosesWhenThePassEndsOrChangesKind) {
    kstest::FakeClock clock;
    ToastHost host(clock);
    app::ArtistsPass pass(clock);
    app::PassToasts toasts(&host, [](const QString& tag) { return tag == QStringLiteral("s") ? QStringLiteral("Home") : QStringLiteral("Attic"); });
    toasts.usePass(&pass);

    // Two sources at one look: two toasts, in the order of their passes.
    pass.update(QStringLiteral("s"), 0, 400);
    pass.update(QStringLiteral("s2"), 0, 0);
    clock.advance(app::ArtistsPass::gapMs);
    EXPECT_EQ(shownText(host), QStringLiteral("Finding every artist on Home · 0 of 400 songs"));
    EXPECT_EQ(host.queued(), 1);
    pass.update(QStringLiteral("s"), 120, 400);
    clock.advance(app::ArtistsPass::gapMs);
    EXPECT_EQ(shownText(host), QStringLiteral("Finding every artist on Home · 120 of 400 songs"));

    // The same source turns to reading its files: a new toast, and the first closes itself.
    pass.update(QStringLiteral("s"), 3, 90, true);
    settle();
    EXPECT_TRUE(host.current()->leaving());
    EXPECT_EQ(shownText(host), QStringLiteral("Finding every artist on Home · 120 of 400 songs"));
    EXPECT_EQ(host.queued(), 2);
    clock.advance(ToastHost::leaveMs);
    // The second source's pass had no total: the bare sentence.
    EXPECT_EQ(shownText(host), QStringLiteral("Finding every artist on Attic"));
    clock.advance(app::PassToasts::durationMs + ToastHost::leaveMs);
    EXPECT_EQ(shownText(host), QStringLiteral("Reading tags from Home\u2019s files · 3 of 90"));
    pass.finish(QStringLiteral("s"), true);
    settle();
    EXPECT_TRUE(host.current()->leaving());
    settle();
}
