#pragma once

#include "host/links_receiver.h"
#include "host/live_resize_steps.h"
#include "host/main_window_control.h"
#include "host/plugin_host.h"
#include "host/taskbar_buttons.h"
#include "host/tray_icon.h"
#include "ks_core/base/channel_messenger.h"
#include "ks_core/base/clock.h"
#include "ks_core/base/method_channel.h"
#include "ks_core/base/texture_registry.h"
#include "platform/instance_hand_over.h"
#include "platform/system_theme.h"
#include "platform/taskbar_surface.h"
#include "platform/tray_icon_surface.h"

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QStringList>

#include <functional>
#include <memory>

class QEvent;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;
class QWindow;

namespace host {

// Starts the app in the engine: it fills the view with its content and talks to the host through
// the messenger's channels. Throws when the app cannot start.
using AppStarter = std::function<void(QQmlEngine& engine, QQuickItem& view, const QStringList& arguments,
                                      ks::ChannelMessenger& messenger, ks::TextureRegistry& textures)>;

// The parts of the host window that differ between the program and its tests.
struct HostWindowParts {
    ks::Clock* clock = &ks::Clock::system();
    platform::SystemTheme* theme = nullptr; // the desktop's when none
    std::function<std::unique_ptr<platform::TrayIconSurface>()> traySurface = &platform::TrayIconSurface::create;
    std::function<std::unique_ptr<platform::TaskbarSurface>(QWindow*)> taskbarSurface = &platform::TaskbarSurface::create;
    // Whether later launches can find this instance and hand it their files and links.
    bool listenForLaunches = true;
    // The visualizer plug-in's library; null: the one beside the program.
    QString scopeviewLibrary;
};

// The main window: it hosts the engine with the app, opens the four channels between host and app,
// receives what later launches hand over, shows itself after 10 s when the app has not taken over,
// owns the tray icon and the taskbar buttons, and keeps window drags smooth.
class HostWindow : public QObject,
                   private MainWindowControl,
                   private WindowPictures,
                   private ResizableView {
    Q_OBJECT

public:
    static constexpr qint64 showDelayMs = 10'000;
    // A drag is over once the window has not changed size for this long (or a button is released).
    static constexpr qint64 dragSettleMs = 400;

    HostWindow(AppStarter startApp, QStringList arguments, HostWindowParts parts = {});
    ~HostWindow() override;

    // Keeps the window hidden at the first frame: the app shows it, or the show timer does.
    void setStartHidden(bool startHidden) { startHidden_ = startHidden; }
    // Opens the window, hidden, at the origin with the size (logical pixels) and starts the app;
    // false when the engine or the app cannot be started.
    bool openWindow(const QString& title, QPoint origin, QSize size);
    // Ends the event loop when the window goes.
    void setQuitWhenClosed(bool quit) { quitWhenClosed_ = quit; }
    void teardown();

    QQuickWindow* window() const;
    QQuickItem* view() const { return view_; }
    ks::ChannelMessenger& messenger() { return messenger_; }
    ks::TextureRegistry& textures() { return textures_; }
    LiveResizeSteps& liveResize() { return liveResize_; }
    TrayIcon* trayIcon() const { return tray_.get(); }
    TaskbarButtons* taskbarButtons() const { return taskbar_.get(); }
    platform::InstanceMailbox* mailbox() const { return mailbox_.get(); }
    bool showTimerActive() const { return showTimer_ && showTimer_->isActive(); }

    // Messages of later launches, as the hand-over delivers them; whether one was taken.
    bool receiveHandOver(quint32 tag, const QByteArray& payload);

    // Routing of the window's events, before and after the window handles them; true when the
    // event was consumed before.
    bool beforeEvent(QEvent* event);
    void afterEvent(QEvent* event);

private:
    class MainQuickWindow;

    bool windowCreated();
    void windowDestroyed();
    void showNormal();
    void firstFrame();
    void windowResized();
    void themeChanged();

    // MainWindowControl and WindowPictures
    bool isVisible() const override;
    bool isMinimised() const override;
    bool hasMark(const char* mark) const override;
    void setMark(const char* mark, bool on) override;
    void restore() override;
    void show() override;
    void bringToFront() override;
    void stopShowTimer() override;
    std::optional<WindowSnapshot> takeSnapshot() override;

    // ResizableView
    QSize clientSize() const override;
    QSize viewSize() const override;
    QSize monitorSize() const override;
    void setViewSize(QSize size) override;

    AppStarter startApp_;
    QStringList arguments_;
    HostWindowParts parts_;
    platform::SystemTheme* theme_ = nullptr;
    ks::ChannelMessenger messenger_;
    ks::TextureRegistry textures_;
    bool startHidden_ = false;
    bool quitWhenClosed_ = false;
    bool tornDown_ = false;
    std::unique_ptr<MainQuickWindow> window_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<PluginHost> plugins_;
    QQuickItem* view_ = nullptr;
    std::unique_ptr<TrayIcon> tray_;
    std::unique_ptr<TaskbarButtons> taskbar_;
    std::unique_ptr<LinksReceiver> links_;
    std::unique_ptr<ks::MethodChannel> liveResizeChannel_;
    std::unique_ptr<platform::InstanceMailbox> mailbox_;
    std::unique_ptr<ks::ClockTimer> showTimer_;
    std::unique_ptr<ks::ClockTimer> dragSettle_;
    LiveResizeSteps liveResize_;
};

} // namespace host
