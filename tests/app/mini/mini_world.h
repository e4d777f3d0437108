#pragma once

// The mini player's world: the player bar's world (a real player over files the fixtures make,
// the settings, the library), a main window titled "Kestrand" that hosts the second windows, the
// real second windows made in its engine, and the mini player on a clock the test drives. The
// pointer is the test's; the main window's focus, its bring-forward and the quit are counted.
#include "app/mini/mini_player.h"
#include "app/windows/native_panel.h"
#include "app/windows/second_window.h"
#include "app/windows/second_windows.h"
#include "tests/app/ui/now_playing/bar/bar_world.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qml_scene.h"

#include <QDir>
#include <QElapsedTimer>
#include <QQuickItemGrabResult>
#include <QQuickWindow>

namespace kstest {

class MiniWorld : public BarWorld {
public:
    // The main window sits on the display at `mainAt` (the second one by default); the mini
    // player runs on the test's clock unless given another.
    explicit MiniWorld(QPoint mainAt = QPoint(2200, 200), ks::Clock* miniClock = nullptr) {
        qunsetenv(app::SecondWindows::switchVariable);
        scene = std::make_unique<QmlScene>(QStringLiteral(R"(
import QtQuick
import Kestrand
SecondWindowsHost {
    width: 480; height: 200
    windows: secondWindows
    Rectangle { anchors.fill: parent; color: "#16141b" }
}
)"),
                                           QSize(480, 200), [this](QQmlEngine& engine) {
                                               app::FxArtImages::shared().install(engine);
                                               windows = std::make_unique<app::SecondWindows>(&engine);
                                               engine.rootContext()->setContextProperty(QStringLiteral("stores"), &tree);
                                               engine.rootContext()->setContextProperty(QStringLiteral("secondWindows"),
                                                                                        windows.get());
                                           });
        QQuickWindow& main = scene->window();
        main.setTitle(QStringLiteral("Kestrand"));
        main.setPosition(mainAt);
        runTask(windows->enable());
        mini = std::make_unique<app::MiniPlayer>(*art, *player, scope->settings, *windows,
                                              miniClock ? *miniClock : static_cast<ks::Clock&>(clock));
        mini->setContent(app::MiniPlayer::makeContent(scene->engine(), mini.get()));
        mini->pointer = [this] { return pointerAt; };
        mini->animationsOff = [this] { return noAnimations; };
        mini->main.focused = [this] { return std::optional<bool>(mainFocused); };
        mini->main.bringForward = [this]() -> QCoro::Task<void> {
            ++broughtForward;
            co_return;
        };
        mini->main.shownSinceStart = [this] { return mainShown; };
        mini->main.quit = [this]() -> QCoro::Task<void> {
            ++quits;
            co_return;
        };
        mini->giveUp = [this] { ++givenUp; };
        tree.give(QStringLiteral("MiniPlayer"), mini.get());
    }

    ~MiniWorld() {
        if (mini) runTask(mini->close());
        // Waits still pending on the test's clock end, so that no step is left suspended.
        pass(4000, 10);
        mini.reset();
        if (scene) {
            scene->engine().rootContext()->setContextProperty(QStringLiteral("secondWindows"),
                                                              QVariant::fromValue<QObject*>(nullptr));
        }
        windows.reset();
    }

    // Moves the test's clock on in small steps, letting the event loop run between them.
    void pass(qint64 ms, qint64 step = 2) {
        for (qint64 done = 0; done < ms; done += step) {
            clock.advance(std::min(step, ms - done));
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }

    // Moves the clock on until the condition holds, for at most `limitMs` of the test's clock
    // and 20 s of real time; whether it held. A window's first show is awaited on the real clock
    // (`SecondWindow::firstShown`) and what follows it on the test's, so the clock goes on moving
    // until that wait has had its time in real time too.
    bool passUntil(const std::function<bool()>& condition, qint64 limitMs = 20'000, qint64 step = 2) {
        constexpr qint64 firstShowMs = app::SecondWindow::firstShownAttempts * app::SecondWindow::firstShownStepMs;
        QElapsedTimer real;
        real.start();
        for (qint64 done = 0; (done <= limitMs || real.elapsed() < firstShowMs) && real.elapsed() < 20'000; done += step) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (condition()) return true;
            clock.advance(step);
        }
        return condition();
    }

    // Settings are written and their notification has run.
    void set(QCoro::Task<void> write) {
        runTask(std::move(write));
        QCoreApplication::processEvents();
    }

    // Starts the mini player in the mode, and waits until the window is ready in it.
    bool startIn(app::MiniPlayerMode mode) {
        set(scope->settings.setMiniMode(mode));
        mini->start();
        return passUntil([&] { return mini->ready() && mini->appliedMode() == mode; });
    }

    std::optional<QRectF> miniBounds() const {
        return mini->window() ? app::NativePanel::bounds(mini->window()->native()) : std::nullopt;
    }
    bool miniVisible() const { return mini->window() && mini->window()->native().isVisible(); }

    // The mini player window's content as a picture under build/screenshots.
    void screenshot(const QString& name) {
        QQuickWindow* view = mini->window() ? mini->window()->view() : nullptr;
        if (!view) return;
        view->grabWindow().save(QDir(screenshotDir()).filePath(name + QStringLiteral(".png")));
    }

    FakeClock clock;
    std::unique_ptr<app::SecondWindows> windows;
    std::unique_ptr<app::MiniPlayer> mini;
    std::optional<QPointF> pointerAt;
    bool noAnimations = false;
    bool mainFocused = false;
    bool mainShown = true;
    int broughtForward = 0;
    int quits = 0;
    int givenUp = 0;
};

} // namespace kstest
