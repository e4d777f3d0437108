// Second windows made as QML Windows in the app's one engine: the switch that turns them off,
// opening and drawing their content, redraws, closing once, windows the system destroys, close
// requests, and opens that fail half-way.
#include "app/windows/second_window.h"
#include "app/windows/second_windows.h"
#include "tests/app/windows/second_window_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"
#include "ks_core/base/detached_task.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include "tests/support/app_qml_plugin.h"

#include <optional>

using app::SecondWindow;
using app::SecondWindows;
using kstest::runTask;
using kstest::runUntil;
using kstest::SecondWindowsHostScene;
using namespace std::chrono_literals;

namespace {

// Sets the switch variable for one test, and puts back what was there.
class SwitchVariable {
public:
    // Both members are read before the body changes the variable. qgetenv gives an empty array for
    // an unset variable as well as for an empty one, so had_ is what tells the destructor whether
    // to write before_ back or to unset.
    explicit SwitchVariable(const std::optional<QByteArray>& value) : before_(qgetenv(SecondWindows::switchVariable)),
                                                                       had_(qEnvironmentVariableIsSet(SecondWindows::switchVariable)) {
        // An empty optional asks for the variable to be absent, which is a different case from
        // setting it to an empty text.
        if (value) qputenv(SecondWindows::switchVariable, *value);
        else qunsetenv(SecondWindows::switchVariable);
    }
    ~SwitchVariable() {
        if (had_) qputenv(SecondWindows::switchVariable, before_);
        else qunsetenv(SecondWindows::switchVariable);
    }

private:
    QByteArray before_;
    bool had_;
};

// Reads the colour through the item's QML property. Without the layer the result is a default
// QColor, which is not valid, so a caller can poll isValid() to wait for the layer to appear.
QColor layerColour(const SecondWindow& window) {
    QQuickItem* layer = SecondWindowsHostScene::itemIn(window, QStringLiteral("secondWindowRedrawLayer"));
    return layer ? layer->property("color").value<QColor>() : QColor();
}

} // namespace

TEST(SecondWindows, onlyTheExactWordOffTurnsThemOff) {
    struct Case {
        std::optional<QByteArray> value;
        bool enabled;
    } cases[] = {{QByteArray("off"), false}, {QByteArray("OFF"), true}, {QByteArray("no"), true}, {std::nullopt, true}};
    for (const Case& c : cases) {
        // Set before enable() is called, and declared before the host so that the host is
        // destroyed while the case's value is still in place. The end of each pass restores the
        // variable for the next case.
        SwitchVariable variable(c.value);
        SecondWindowsHostScene host;
        EXPECT_EQ(runTask(host.windows->enable()), c.enabled) << c.value.value_or("(unset)").constData();
        EXPECT_EQ(host.windows->enabled(), c.enabled);
        // Being switched off is a setting and not a failure, so the reporter hears nothing in
        // either outcome.
        EXPECT_TRUE(host.reports.isEmpty());
        // A second call answers from what the first did, without making another owner.
        EXPECT_EQ(runTask(host.windows->enable()), c.enabled);
        EXPECT_EQ(host.windows->owner() != nullptr, c.enabled);
        // With the windows off, open gives a null pointer instead of throwing, and the count of
        // made windows stays 0.
        const std::shared_ptr<SecondWindow> window = host.open(QStringLiteral("Kestrand mini player"), QSize(360, 68));
        EXPECT_EQ(window != nullptr, c.enabled);
        EXPECT_EQ(host.counts.made, c.enabled ? 1 : 0);
        if (window) runTask(window->close());
    }
}

TEST(SecondWindows, anOwnerThatCannotBeMadeLeavesThemOffAndIsReported) {
    SwitchVariable variable(std::nullopt);
    kstest::LogCapture log;
    QStringList reports;
    // The factory throws where it should return an owner. enable() turns that into false, one
    // report named "enable" and a log line carrying the error's text; the exception does not reach
    // the caller.
    SecondWindows windows([]() -> std::unique_ptr<app::SecondWindowOwner> {
        throw ks::Error(QStringLiteral("The windowing interface is missing."));
    });
    windows.reporter = [&reports](const QString& what, std::exception_ptr, const QStringList&) { reports.append(what); };
    EXPECT_FALSE(runTask(windows.enable()));
    EXPECT_FALSE(windows.enabled());
    EXPECT_EQ(reports, QStringList{QStringLiteral("enable")});
    EXPECT_TRUE(log.contains(QStringLiteral("Second windows: enable failed: The windowing interface is missing.")))
        << log.lines().join(QLatin1Char('\n')).toStdString();
    // Without an engine the default owner cannot be made either.
    SecondWindows engineless(nullptr);
    // The variable is still unset here, so the false answer comes from the missing engine and not
    // from the switch.
    EXPECT_FALSE(runTask(engineless.enable()));
}

TEST(SecondWindow, opensAWindowWhoseContentTheHostDrawsBesideTheApp) {
    SwitchVariable variable(std::nullopt);
    SecondWindowsHostScene host;
    ASSERT_TRUE(runTask(host.windows->enable()));
    int changes = 0;
    // Connected before the open, so that the single change it causes is counted.
    QObject::connect(host.windows.get(), &SecondWindows::openChanged, [&changes] { ++changes; });

    const std::shared_ptr<SecondWindow> window = host.open(QStringLiteral("Kestrand mini player"), QSize(360, 68));
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->gone());
    EXPECT_EQ(host.windows->open().size(), 1);
    EXPECT_EQ(changes, 1);
    // An open that has returned does not yet mean a visible window, so the test waits for the
    // first show before it looks at visibility.
    runTask(window->firstShown());
    EXPECT_TRUE(window->native().isVisible());
    EXPECT_EQ(window->native().title(), QStringLiteral("Kestrand mini player"));
    EXPECT_EQ(window->view()->size(), QSize(360, 68));
    // The content is in the second window, filling it, and not in the main window.
    QQuickItem* content = SecondWindowsHostScene::itemIn(*window, QStringLiteral("windowContent"));
    ASSERT_TRUE(content);
    EXPECT_EQ(content->window(), window->view());
    EXPECT_EQ(QSizeF(content->width(), content->height()), QSizeF(360, 68));
    EXPECT_FALSE(host.scene->item(QStringLiteral("windowContent")));
    EXPECT_TRUE(host.scene->item(QStringLiteral("mainContent")));
    QQuickItem* label = SecondWindowsHostScene::itemIn(*window, QStringLiteral("windowLabel"));
    ASSERT_TRUE(label);
    // The text holds accented letters, an ampersand and tags, and the property must keep them
    // character for character.
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("Now playing: Ünïcode & <b>not bold</b>"));
    // grabWindow() can give a null image while there is nothing to render yet, so it is polled for
    // up to five seconds before the picture is saved.
    ASSERT_TRUE(runUntil([&] { return !window->view()->grabWindow().isNull(); }, 5s));
    window->view()->grabWindow().save(kstest::screenshotDir() + QStringLiteral("/second_window_content.png"));
    host.scene->save(QStringLiteral("second_window_main_beside"));
    runTask(window->close());
}

// A redraw flips the layer's alpha between 0 and 1 out of 255: too little to see, but a real
// change that makes the scene paint again. After an even number of redraws the layer has its first
// colour back.
TEST(SecondWindow, everyRedrawPaintsANewFrameAndTwoBringTheLayerBack) {
    SwitchVariable variable(std::nullopt);
    SecondWindowsHostScene host;
    ASSERT_TRUE(runTask(host.windows->enable()));
    const std::shared_ptr<SecondWindow> window = host.open(QStringLiteral("Kestrand tray"), QSize(300, 220));
    ASSERT_TRUE(window);
    runTask(window->firstShown());
    int frames = 0;
    QObject::connect(window->view(), &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    ASSERT_TRUE(runUntil([&] { return layerColour(*window).isValid(); }, 5s));
    const QColor first = layerColour(*window);
    EXPECT_EQ(first.alpha(), 0);

    window->redraw();
    // The colour changes inside redraw() itself, so it can be read before a frame has been
    // painted.
    EXPECT_EQ(layerColour(*window).alpha(), 1);
    ASSERT_TRUE(runUntil([&] { return frames >= 1; }, 5s)) << "the first redraw drew no frame";
    // The first redraw may lead to more than one frame. Taking the count here means the second
    // redraw has to add to it: after 3 frames it needs a fourth.
    const int afterFirst = frames;
    window->redraw();
    EXPECT_EQ(layerColour(*window), first);
    ASSERT_TRUE(runUntil([&] { return frames > afterFirst; }, 5s)) << "the second redraw drew no frame";
    EXPECT_EQ(window->redrawCount(), 2);
    runTask(window->close());
}

TEST(SecondWindow, closingTwiceIsOneClosingAndNeverCallsOnGone) {
    SwitchVariable variable(std::nullopt);
    SecondWindowsHostScene host;
    ASSERT_TRUE(runTask(host.windows->enable()));
    int gone = 0;
    app::SecondWindowOptions options;
    options.onGone = [&gone] { ++gone; };
    const std::shared_ptr<SecondWindow> window = host.open(QStringLiteral("Equalizer"), QSize(640, 400), std::move(options));
    ASSERT_TRUE(window);
    runTask(window->firstShown());
    // A QPointer becomes null when its object is deleted, so the view can still be asked about
    // after the window has let go of it.
    const QPointer<QQuickWindow> view = window->view();

    // A QCoro task starts running when it is called, so both closings are under way before either
    // is waited for. The checks below see the state between the start of a closing and its end.
    QCoro::Task<void> first = window->close();
    QCoro::Task<void> second = window->close();
    // Gone at once, and out of the list, before the closing has ended.
    EXPECT_TRUE(window->gone());
    EXPECT_TRUE(host.windows->open().isEmpty());
    EXPECT_FALSE(view->isVisible());
    // Both tasks have to end: the second caller is released as well, although the controller
    // destroys the window once.
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(host.counts.destroyed, 1);
    EXPECT_TRUE(view.isNull());
    // onGone tells of a window lost without close(); a window closed by its user in code does not
    // call it.
    EXPECT_EQ(gone, 0);
    // A later close, and waiting for a gone window to show, end at once.
    runTask(window->close(), 100ms);
    runTask(window->firstShown(), 100ms);
    EXPECT_EQ(host.counts.destroyed, 1);
}

TEST(SecondWindow, aWindowTheSystemDestroysCallsOnGoneOnceAndLeavesTheList) {
    SwitchVariable variable(std::nullopt);
    SecondWindowsHostScene host;
    ASSERT_TRUE(runTask(host.windows->enable()));
    int gone = 0;
    app::SecondWindowOptions options;
    options.onGone = [&gone] { ++gone; };
    const std::shared_ptr<SecondWindow> window = host.open(QStringLiteral("Edit tracks"), QSize(1240, 780), std::move(options));
    ASSERT_TRUE(window);
    const std::shared_ptr<SecondWindow> other = host.open(QStringLiteral("Kestrand tray"), QSize(300, 220));
    ASSERT_TRUE(other);
    QQuickItem* otherView = SecondWindowsHostScene::itemIn(*other, QStringLiteral("secondWindowView"));
    ASSERT_TRUE(otherView);
    const QPointer<QQuickItem> kept = otherView;

    // Deleting the view directly plays the part of the system: the window goes without close().
    // The checks follow with no turn of the event loop between, so onGone has to be called during
    // the delete.
    delete window->view();
    EXPECT_TRUE(window->gone());
    EXPECT_EQ(gone, 1);
    // An ASSERT, because first() on an empty list is undefined.
    ASSERT_EQ(host.windows->open().size(), 1);
    EXPECT_EQ(host.windows->open().first(), other);
    runTask(window->close(), 100ms);
    EXPECT_EQ(gone, 1);
    // The window that stays keeps its view.
    EXPECT_FALSE(kept.isNull());
    // Comparing the pointers shows that the remaining view is the same item, not one built again
    // when the list changed.
    EXPECT_EQ(SecondWindowsHostScene::itemIn(*other, QStringLiteral("secondWindowView")), kept.data());
    runTask(other->close());
}

TEST(SecondWindow, aCloseRequestIsAnsweredByTheCallbackAlone) {
    SwitchVariable variable(std::nullopt);
    SecondWindowsHostScene host;
    ASSERT_TRUE(runTask(host.windows->enable()));

    // Without a callback the request is ignored.
    const std::shared_ptr<SecondWindow> stays = host.open(QStringLiteral("Kestrand tray"), QSize(300, 220));
    ASSERT_TRUE(stays);
    runTask(stays->firstShown());
    // This is QWindow::close(), which delivers a close event as the close button would. It only
    // asks, unlike SecondWindow::close(), which ends the window.
    stays->view()->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(stays->gone());
    EXPECT_TRUE(stays->view()->isVisible());

    // With one, the callback decides: this one closes its window.
    int asked = 0;
    // Declared ahead of the callback and captured by reference, because the window does not exist
    // yet when the options are filled. A copy taken there would stay null.
    std::shared_ptr<SecondWindow> closes;
    app::SecondWindowOptions options;
    options.onCloseRequested = [&asked, &closes] {
        ++asked;
        // The callback is a plain function and cannot await, so the closing runs detached, and the
        // test polls the destroyed count to learn when it has ended.
        ks::runDetached(closes->close(), QStringLiteral("close: "));
    };
    closes = host.open(QStringLiteral("Equalizer"), QSize(640, 400), std::move(options));
    ASSERT_TRUE(closes);
    runTask(closes->firstShown());
    closes->view()->close();
    ASSERT_TRUE(runUntil([&] { return host.counts.destroyed == 1; }, 5s));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(closes->gone());
    runTask(stays->close());
}

TEST(SecondWindow, anOpenThatFailsReportsItAndLeavesNoHalfMadeWindow) {
    SwitchVariable variable(std::nullopt);
    SecondWindowsHostScene host({.noNativeHandle = true});
    ASSERT_TRUE(runTask(host.windows->enable()));
    // Counted once the scene exists, so the main window is in both counts and a half-made second
    // window left behind would show as one more.
    const qsizetype windowsBefore = QGuiApplication::topLevelWindows().size();
    kstest::LogCapture log;

    EXPECT_FALSE(host.open(QStringLiteral("Kestrand mini player"), QSize(360, 68)));
    EXPECT_EQ(host.counts.made, 1);
    // The window is made before the missing native handle is noticed, so the failed open has to
    // destroy it through its controller: one made, one destroyed.
    EXPECT_EQ(host.counts.destroyed, 1);
    EXPECT_TRUE(host.counts.last.isNull());
    EXPECT_EQ(QGuiApplication::topLevelWindows().size(), windowsBefore);
    EXPECT_TRUE(host.windows->open().isEmpty());
    EXPECT_EQ(host.reports, QStringList{QStringLiteral("open")});
    EXPECT_TRUE(log.contains(QStringLiteral("Second windows: open failed: no native window")));
}

TEST(SecondWindow, firstShownGivesUpOnAWindowThatNeverShows) {
    SwitchVariable variable(std::nullopt);
    kstest::FakeClock clock;
    // A QWindow stays hidden until it is shown, and nothing here shows it. It is declared before
    // the host, which keeps a pointer to it in its faults.
    QWindow neverShown;
    SecondWindowsHostScene host({.neverShown = &neverShown}, &clock);
    ASSERT_TRUE(runTask(host.windows->enable()));
    const std::shared_ptr<SecondWindow> window = host.open(QStringLiteral("Kestrand mini player"), QSize(360, 68));
    ASSERT_TRUE(window);
    bool done = false;
    // The window and the flag are parameters and not captures. Parameters live in the coroutine's
    // frame, while captures live in the lambda, a temporary that is gone once this statement ends,
    // long before the coroutine does.
    auto waiting = [](std::shared_ptr<SecondWindow> w, bool& flag) -> QCoro::Task<void> {
        co_await w->firstShown();
        flag = true;
    }(window, done);
    const qint64 started = clock.monotonicMs();
    // Each turn moves the fake clock one step and lets the waiting coroutine run. The limit of 10
    // seconds on that clock ends the loop should firstShown() not return.
    while (!done && clock.monotonicMs() - started < 10'000) {
        clock.advance(SecondWindow::firstShownStepMs);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(done);
    // 150 looks, with a wait of 20 ms after each but the last that finds it hidden.
    EXPECT_GE(clock.monotonicMs() - started, (SecondWindow::firstShownAttempts - 1) * SecondWindow::firstShownStepMs);
    // With 150 looks 20 ms apart the range is 149 x 20 = 2980 ms to 150 x 20 = 3000 ms. The upper
    // end leaves room for one more step before the loop sees the flag.
    EXPECT_LE(clock.monotonicMs() - started, SecondWindow::firstShownAttempts * SecondWindow::firstShownStepMs);
}

TEST(SecondWindow, aWindowClosedBeforeItCameUpNeverShows) {
    SwitchVariable variable(std::nullopt);
    SecondWindowsHostScene host;
    ASSERT_TRUE(runTask(host.windows->enable()));
    bool shown = false;
    QPointer<QQuickWindow> view;
    // Closed in the same turn as the open returns, before the window's first show.
    auto openAndClose = [](SecondWindowsHostScene& h, QPointer<QQuickWindow>& made, bool& wasShown) -> QCoro::Task<void> {
        app::SecondWindowOptions options;
        options.title = QStringLiteral("Kestrand tray");
        options.size = QSize(300, 220);
        options.builder = h.content.get();
        // Opened here and not through host.open(), so that the closing follows in the same
        // coroutine, without going back to the test in between.
        const std::shared_ptr<SecondWindow> window = co_await SecondWindow::open(*h.windows, std::move(options));
        if (!window) co_return;
        made = window->view();
        // The flag keeps its value once true, so a show that is followed at once by a hide still
        // fails the test.
        QObject::connect(made.data(), &QWindow::visibleChanged, [&wasShown](bool visible) { wasShown = wasShown || visible; });
        co_await window->close();
    };
    runTask(openAndClose(host, view, shown));
    EXPECT_EQ(host.counts.made, 1);
    EXPECT_EQ(host.counts.destroyed, 1);
    EXPECT_TRUE(view.isNull());
    EXPECT_FALSE(shown);
}
