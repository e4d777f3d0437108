/*
 * Builds the main window with everything that lives in it, and takes it all down in a fixed order.
 * openWindow makes the bare window, then windowCreated fills it: engine and view first, then the
 * receiver of later launches, then the app, and last the tray, taskbar and timers. The window's
 * events pass through beforeEvent and afterEvent, which turn them into theme changes, drag steps
 * and the final close. Parts made late are null while the app starts and again after teardown, so
 * the event handlers test them before use.
 */
#include "host/host_window.h"

#include "host/hand_over.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QWindowStateChangeEvent>

namespace host {

// The top-level window, which lets the host see each event before and after it handles it.
class HostWindow::MainQuickWindow final : public QQuickWindow {
public:
    explicit MainQuickWindow(HostWindow& host) : host_(host) {}

protected:
    bool event(QEvent* event) override {
        if (host_.beforeEvent(event)) return true;
        const bool handled = QQuickWindow::event(event);
        // Only once the base class has run does a close event tell whether it was refused, so this
        // call can't move up.
        host_.afterEvent(event);
        return handled;
    }

private:
    HostWindow& host_;
};

namespace {

// Rounds each side on its own: 1280 x 720 at a ratio of 1.5 gives 1920 x 1080.
QSize physical(QSizeF logical, qreal ratio) { return QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)); }

} // namespace

// The theme and clock are read from the member parts_, since the parameter has been moved from.
// liveResize_ is declared last in the class, so parts_ is already filled when its clock is taken.
HostWindow::HostWindow(AppStarter startApp, QStringList arguments, HostWindowParts parts)
    : startApp_(std::move(startApp)), arguments_(std::move(arguments)), parts_(std::move(parts)),
      theme_(parts_.theme ? parts_.theme : &platform::SystemTheme::instance()),
      liveResize_(static_cast<ResizableView&>(*this), *parts_.clock, [this](std::optional<QSize> visible) {
          // The channel exists only between a successful app start and windowDestroyed; outside
          // that span the report is dropped. A visible size of 800 x 600 goes out as the list
          // [800, 600], no size as an empty variant.
          if (!liveResizeChannel_) return;
          liveResizeChannel_->invokeMethod(QStringLiteral("visible"),
                                           visible ? QVariant(QVariantList{visible->width(), visible->height()}) : QVariant());
      }) {}

// Runs the ordered teardown while the members are still alive; their plain reverse destruction
// would let the engine go after the mailbox and timers but leave the view to the window.
HostWindow::~HostWindow() { teardown(); }

QQuickWindow* HostWindow::window() const { return window_.get(); }

bool HostWindow::openWindow(const QString& title, QPoint origin, QSize size) {
    // A window that is still open goes first. The flag is then cleared, or the teardown of the new
    // window would return at once.
    teardown();
    tornDown_ = false;
    window_ = std::make_unique<MainQuickWindow>(*this);
    window_->setTitle(title);
    window_->setIcon(QIcon(QStringLiteral(":/host/icons/kestrand.svg")));
    window_->setGeometry(QRect(origin, size));
    // A failed start leaves the parts made so far in place, so teardown has to remove them.
    if (!windowCreated()) {
        teardown();
        return false;
    }
    return true;
}

bool HostWindow::windowCreated() {
    // The engine and the app, in a view of the window's size.
    engine_ = std::make_unique<QQmlEngine>();
    view_ = new QQuickItem(window_->contentItem());
    view_->setSize(window_->size());
    // The visualizer plug-in beside the program; without it every "scopeview" call fails as a
    // missing plug-in.
    plugins_ = std::make_unique<PluginHost>(messenger_, textures_);
    // A plug-in that fails to load is only logged and the start goes on, unlike a failure of the
    // app below, which ends it.
    try {
        plugins_->load(parts_.scopeviewLibrary.isNull() ? PluginHost::scopeviewLibraryPath() : parts_.scopeviewLibrary);
    } catch (const std::exception& failure) {
        ks::debugLog(ks::messageOf(failure));
    }
    // Later launches are heard from before the app starts, which takes a while: what they hand
    // over waits for the app's "ready".
    links_ = std::make_unique<LinksReceiver>(&messenger_, static_cast<MainWindowControl&>(*this));

    if (parts_.listenForLaunches) {
        mailbox_ = std::make_unique<platform::InstanceMailbox>(
            [this] {
                // Put together anew at each call, so a mark set or a window hidden after the start
                // is seen.
                return platform::InstanceWindow{window_->title(), hasMark(quittingMark), hasMark(inTrayMark),
                                                isVisible(), isMinimised()};
            },
            [this](quint32 tag, const QByteArray& payload) { return receiveHandOver(tag, payload); }, fileBatchLimit);
        connect(mailbox_.get(), &platform::InstanceMailbox::refused, this, [](const QString& line) { ks::debugLog(line); });
        if (platform::InstanceHandOver::folder().isEmpty())
            ks::debugLog(QStringLiteral("hand-over: no folder private to this user; later launches start on their own"));
        else
            mailbox_->listen();
    }

    try {
        startApp_(*engine_, *view_, arguments_, messenger_, textures_);
    } catch (const std::exception& failure) {
        ks::debugLog(QStringLiteral("start failed: ") + ks::messageOf(failure));
        return false;
    }
    // The engine's own modules serve for file drops, pickers, screens and windows.

    liveResizeChannel_ =
        std::make_unique<ks::MethodChannel>(&messenger_, QStringLiteral("kestrand/live_resize"), ks::ChannelMessenger::End::host);
    tray_ = std::make_unique<TrayIcon>(&messenger_, parts_.traySurface(), *theme_);
    taskbar_ = std::make_unique<TaskbarButtons>(&messenger_, parts_.taskbarSurface(window_.get()), *theme_,
                                                static_cast<WindowPictures&>(*this));
    // The theme outlives the window and this connection isn't undone in windowDestroyed. Without
    // the unique flag, each further openWindow would add one more themeChanged call per change.
    connect(theme_, &platform::SystemTheme::changed, this, &HostWindow::themeChanged, Qt::UniqueConnection);

    connect(window_.get(), &QQuickWindow::frameSwapped, this, &HostWindow::firstFrame, Qt::SingleShotConnection);
    connect(window_.get(), &QWindow::screenChanged, this, [this] { liveResize_.dpiChanged(); });

    if (startHidden_) {
        showTimer_ = parts_.clock->makeTimer();
        showTimer_->onTimeout = [this] {
            // The flag is tested again when the time is up and cleared before showing, because
            // firstFrame reads it too.
            if (!startHidden_) return;
            startHidden_ = false;
            showNormal();
        };
        showTimer_->start(showDelayMs);
    }
    // Made last on purpose for windowResized, which does nothing until this timer exists: size
    // changes during the app's start can't begin a drag.
    dragSettle_ = parts_.clock->makeTimer();
    dragSettle_->onTimeout = [this] { liveResize_.exitSizeMove(); };
    window_->update();
    return true;
}

void HostWindow::windowDestroyed() {
    tray_.reset();
    taskbar_.reset();
    links_.reset();
    liveResizeChannel_.reset();
    mailbox_.reset();
    showTimer_.reset();
    dragSettle_.reset();
    // The app's content goes with the view, before the engine that made it; the plug-ins after
    // the items that show their textures.
    delete std::exchange(view_, nullptr);
    plugins_.reset();
    engine_.reset();
}

void HostWindow::teardown() {
    // May be called repeatedly: by openWindow, by a close, by the caller and by the destructor.
    // The flag is set before anything is destroyed, so a call that comes back in from there
    // returns at once.
    if (tornDown_ || !window_) return;
    tornDown_ = true;
    windowDestroyed();
    window_.reset();
}

bool HostWindow::receiveHandOver(quint32 tag, const QByteArray& payload) {
    // Answers false once links_ is gone, which windowDestroyed resets before the mailbox that
    // calls this.
    return links_ && links_->receive(tag, payload);
}

void HostWindow::showNormal() { window_->showNormal(); }

void HostWindow::firstFrame() {
    if (!startHidden_) showNormal();
}

// Returns false in every case, so the window still handles each event itself.
bool HostWindow::beforeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::ThemeChange:
    case QEvent::ApplicationPaletteChange:
        themeChanged();
        break;
    case QEvent::MouseButtonRelease:
        // Letting go of the button ends the drag at once. The timer is stopped first, so that it
        // doesn't end the same drag a second time.
        if (dragSettle_ && liveResize_.inSizeMove()) {
            dragSettle_->stop();
            liveResize_.exitSizeMove();
        }
        break;
    case QEvent::WindowStateChange: {
        // The event carries the old state and the window already has the new one. Comparing both
        // lets only the step into minimised through, not a further change while it stays
        // minimised.
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        if (taskbar_ && window_->windowStates().testFlag(Qt::WindowMinimized) &&
            !change->oldState().testFlag(Qt::WindowMinimized))
            taskbar_->minimising();
        break;
    }
    default:
        break;
    }
    return false;
}

void HostWindow::afterEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::Resize:
        windowResized();
        break;
    // Teardown destroys the window whose event function is still running here, so it is queued and
    // runs from the event loop after that function has returned.
    case QEvent::Close:
        // A close that nobody refused ends the window, and with it the program.
        if (event->isAccepted())
            QMetaObject::invokeMethod(
                this,
                [this] {
                    teardown();
                    if (quitWhenClosed_) QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        break;
    default:
        break;
    }
}

void HostWindow::windowResized() {
    if (!view_ || !dragSettle_) return;
    const Qt::WindowStates states = window_->windowStates();
    using Kind = LiveResizeSteps::SizeKind;
    // Minimised is tested first, because a window can be minimised and maximised at the same time.
    // Full screen counts as maximised.
    const Kind kind = states.testFlag(Qt::WindowMinimized) ? Kind::minimised
                      : (states & (Qt::WindowMaximized | Qt::WindowFullScreen)) ? Kind::maximised
                                                                                 : Kind::restored;
    if (kind != Kind::minimised && taskbar_) taskbar_->restored();
    // The desktop drags the window's edge while a button is held; the drag is over when the
    // button is let go or the size has settled.
    if (kind == Kind::restored && !liveResize_.inSizeMove() && QGuiApplication::mouseButtons() != Qt::NoButton)
        liveResize_.enterSizeMove();
    // Each size change starts the wait again: with changes at 0, 300 and 600 ms, the drag ends at
    // 1,000 ms unless a button is released earlier.
    if (liveResize_.inSizeMove()) dragSettle_->start(dragSettleMs);
    // Comes after enterSizeMove, so the first size change of a drag already counts as part of it.
    liveResize_.sized(kind);
}

void HostWindow::themeChanged() {
    if (tray_) tray_->themeChanged();
    if (taskbar_) taskbar_->themeChanged();
}

bool HostWindow::isVisible() const { return window_ && window_->isVisible(); }

bool HostWindow::isMinimised() const { return window_ && window_->windowStates().testFlag(Qt::WindowMinimized); }

// A mark is a dynamic property, and its presence counts, not its value. setMark removes it by
// storing an invalid variant.
bool HostWindow::hasMark(const char* mark) const { return window_ && window_->property(mark).isValid(); }

void HostWindow::setMark(const char* mark, bool on) {
    if (window_) window_->setProperty(mark, on ? QVariant(1) : QVariant());
}

void HostWindow::restore() { window_->showNormal(); }

void HostWindow::show() { window_->show(); }

void HostWindow::bringToFront() {
    window_->raise();
    window_->requestActivate();
}

void HostWindow::stopShowTimer() {
    // Leaves startHidden_ as it is, so a first frame that comes later still doesn't show the
    // window.
    if (showTimer_) showTimer_->stop();
}

std::optional<WindowSnapshot> HostWindow::takeSnapshot() {
    QImage picture = window_->grabWindow();
    if (picture.isNull()) return std::nullopt;
    const QMargins frame = window_->frameMargins();
    // The margins give the picture's place inside the frame, which negative values can't describe.
    if (frame.left() < 0 || frame.top() < 0) return std::nullopt;
    return WindowSnapshot{std::move(picture), QPoint(frame.left(), frame.top())};
}

QSize HostWindow::clientSize() const { return physical(window_->size(), window_->devicePixelRatio()); }

QSize HostWindow::viewSize() const { return physical(view_->size(), window_->devicePixelRatio()); }

QSize HostWindow::monitorSize() const {
    const QScreen* screen = window_->screen();
    // Without a screen the result is an invalid size, not 0 x 0.
    return screen ? physical(screen->geometry().size(), screen->devicePixelRatio()) : QSize();
}

void HostWindow::setViewSize(QSize size) {
    const qreal ratio = window_->devicePixelRatio();
    view_->setPosition(QPointF(0, 0));
    // Takes physical pixels and keeps the fraction, so that viewSize rounds back to the same
    // number: 1001 at a ratio of 1.5 is stored as about 667.33 and read as 1001.
    view_->setSize(QSizeF(size.width() / ratio, size.height() / ratio));
}

} // namespace host
