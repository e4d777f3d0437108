#pragma once

// The tray popover's world: the player bar's world (a real player over files the fixtures make,
// the settings, the library), a main window titled "Kestrand" that hosts the second windows, the
// real second windows made in its engine, and the tray with its popover on a clock the test
// drives. The host's end of "kestrand/tray" is the test's: it tells where the icon is and passes
// the user's clicks on. The pointer is the test's; the main window's bring-forward and the quit
// are counted.
#include "app/tray/tray.h"
#include "app/tray/tray_popover.h"
#include "app/windows/native_panel.h"
#include "app/windows/second_window.h"
#include "app/windows/second_windows.h"
#include "ks_core/base/channel_messenger.h"
#include "ks_core/base/method_channel.h"
#include "tests/app/ui/now_playing/bar/bar_world.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qml_scene.h"

#include <QDir>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QVariantList>
#include <QVariantMap>

namespace kstest {

class PopoverWorld : public BarWorld {
public:
    // The icon on the left display's bottom edge, in physical pixels of its monitors.
    QVariantList iconAt{1800, 1050, 1824, 1074};
    QVariantList monitors{QVariantList{0, 0, 1920, 1080, 1, 1}, QVariantList{1920, 0, 3840, 1080, 1, 0}};

    // The popover runs on the test's clock unless given another.
    explicit PopoverWorld(ks::Clock* popoverClock = nullptr) {
        ks::Clock& ticking = popoverClock ? *popoverClock : static_cast<ks::Clock&>(clock);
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
        main.setPosition(QPoint(200, 200));
        runTask(windows->enable());

        host.setMethodCallHandler([this](const ks::MethodCall& call, ks::MethodResult result) {
            hostCalls << call.method;
            if (call.method == QLatin1String("show")) {
                result.success(true);
            } else if (call.method == QLatin1String("bounds")) {
                result.success(QVariantMap{{QStringLiteral("icon"), iconAt}, {QStringLiteral("monitors"), monitors}});
            } else {
                result.success();
            }
        });
        content = app::TrayPopover::makeContent(scene->engine(), &holder);

        app::TrayParts parts;
        parts.makeIcon = [this] { return app::TrayIconBackend::forPlatform(&messenger); };
        parts.secondWindowsOn = [this] { return windows && windows->enabled(); };
        parts.artReady = [this]() -> QCoro::Task<void> { co_await art->ready(1000); };
        parts.windowVisible = [] { return true; };
        parts.bringForward = [this]() -> QCoro::Task<void> {
            ++broughtForward;
            co_return;
        };
        parts.quit = [this]() -> QCoro::Task<void> {
            ++quits;
            co_return;
        };
        parts.makePopover = [this](app::Tray& owner) -> std::unique_ptr<app::TrayPopoverPort> {
            app::TrayPopover::Parts made;
            app::Tray* tray = &owner;
            made.bounds = [tray] { return tray->iconBounds(); };
            made.artReady = [tray] { return tray->artReady(); };
            made.quit = [tray] { return tray->quit(); };
            made.showApp = [tray] { return tray->showApp(); };
            made.cursor = [this] { return pointerAt ? pointerAt : (systemPointer ? app::NativePanel::cursor() : std::nullopt); };
            made.mainFocused = [] { return std::optional<bool>(false); };
            auto popover = std::make_unique<app::TrayPopover>(*windows, content, std::move(made), *ticking_);
            this->popover = popover.get();
            return popover;
        };
        ticking_ = &ticking;
        tray = std::make_unique<app::Tray>(*player, scope->settings, std::move(parts), ticking);
        tree.give(QStringLiteral("Tray"), tray.get());
    }

    ~PopoverWorld() {
        if (tray) runTask(tray->close());
        pass(4000, 10);
        popover = nullptr;
        tray.reset();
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

    // Moves the clock on until the condition holds, for at most `limitMs` of the test's clock and
    // 20 s of real time; a window's first show is awaited on the real clock, so the clock goes on
    // moving until that wait has had its time in real time too.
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

    void set(QCoro::Task<void> write) {
        runTask(std::move(write));
        QCoreApplication::processEvents();
    }

    // Starts the tray with "Close to tray" on and waits until its popover is ready.
    bool startReady() {
        tray->start();
        set(scope->settings.setCloseToTray(true));
        return passUntil([&] { return popover && popover->ready(); });
    }

    void userDoes(const QString& method) { host.invokeMethod(method); }

    bool popoverVisible() const { return popover && popover->window() && popover->window()->native().isVisible(); }
    std::optional<QRectF> contentBounds() const {
        if (!popover || !popover->window()) return std::nullopt;
        return popover->window()->native().contentBounds();
    }
    QQuickItem* popoverItem(const QString& name) const {
        QQuickWindow* view = popover && popover->window() ? popover->window()->view() : nullptr;
        return view ? itemNamed(view->contentItem(), name) : nullptr;
    }
    static QQuickItem* itemNamed(QQuickItem* under, const QString& name) {
        for (QQuickItem* child : under->childItems()) {
            if (child->objectName() == name) return child;
            if (QQuickItem* found = itemNamed(child, name)) return found;
        }
        return nullptr;
    }
    void screenshot(const QString& name) {
        QQuickWindow* view = popover && popover->window() ? popover->window()->view() : nullptr;
        if (!view) return;
        view->grabWindow().save(QDir(screenshotDir()).filePath(name + QStringLiteral(".png")));
    }

    FakeClock clock;
    ks::ChannelMessenger messenger;
    ks::MethodChannel host{&messenger, QStringLiteral("kestrand/tray"), ks::ChannelMessenger::End::host};
    QStringList hostCalls;
    std::unique_ptr<app::SecondWindows> windows;
    QObject holder;
    QQmlComponent* content = nullptr;
    std::unique_ptr<app::Tray> tray;
    app::TrayPopover* popover = nullptr;
    std::optional<QPointF> pointerAt;
    bool systemPointer = false; // without the test's pointer, the desktop's
    ks::Clock* ticking_ = nullptr;
    int broughtForward = 0;
    int quits = 0;
};

} // namespace kstest
