#include "app/windows/second_window.h"

#include "app/windows/frame_wait.h"
#include "app/windows/second_windows.h"
#include "ks_core/base/clock_wait.h"
#include "ks_core/base/error.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>

namespace app {
namespace {

// Closing takes a frame and a turn of the event loop; a caller never waits longer than this.
constexpr qint64 closeWaitMs = 5'000;

} // namespace

SecondWindow::SecondWindow(Private, SecondWindows& windows, std::unique_ptr<SecondWindowController> controller,
                           NativeWindow native, SecondWindowOptions& options)
    : windows_(&windows), controller_(std::move(controller)), native_(std::move(native)), builder_(options.builder),
      focusable_(options.focusable), title_(options.title), onGone_(std::move(options.onGone)) {}

SecondWindow::~SecondWindow() {
    gone_ = true;
    controller_.reset();
}

QCoro::Task<std::shared_ptr<SecondWindow>> SecondWindow::open(SecondWindows& windows, SecondWindowOptions options) {
    if (!windows.enabled()) co_return std::shared_ptr<SecondWindow>();
    QPointer<SecondWindows> registry = &windows;
    co_await yieldOnce();
    if (!registry || !registry->owner()) co_return std::shared_ptr<SecondWindow>();

    auto delegate = std::make_shared<SecondWindowDelegate>();
    delegate->onCloseRequested = options.onCloseRequested;
    std::unique_ptr<SecondWindowController> controller;
    try {
        controller = registry->owner()->createWindow(delegate, options.size, options.resizable, options.title);
        if (!controller) throw ks::Error(QStringLiteral("The window could not be made."));
        QWindow* handle = nullptr;
        try {
            handle = controller->nativeHandle();
        } catch (const std::exception&) {
            handle = nullptr;
        }
        if (!handle) throw ks::Error(QStringLiteral("no native window"));
        auto window = std::make_shared<SecondWindow>(Private{}, *registry, std::move(controller), NativeWindow(handle), options);
        std::weak_ptr<SecondWindow> weak = window;
        delegate->destroyed = [weak] {
            if (const auto w = weak.lock()) w->destroyed();
        };
        registry->add(window);
        co_return window;
    } catch (...) {
        registry->report(QStringLiteral("open"), std::current_exception());
        if (controller) {
            try {
                controller->destroy();
            } catch (...) {
            }
        }
        co_return std::shared_ptr<SecondWindow>();
    }
}

void SecondWindow::destroyed() {
    const bool wasGone = gone_;
    gone_ = true;
    // The registry may hold the last reference: keep this alive until the callback has run.
    const std::shared_ptr<SecondWindow> self = shared_from_this();
    if (windows_) windows_->remove(this);
    if (!wasGone && onGone_) onGone_();
}

QQuickWindow* SecondWindow::view() const { return controller_ ? controller_->view() : nullptr; }

QQuickItem* SecondWindow::slot() const { return controller_ ? controller_->slot() : nullptr; }

QCoro::Task<void> SecondWindow::close() {
    if (!pendingClose_) {
        if (gone_) co_return;
        pendingClose_ = std::make_shared<ks::OneShot>();
        const std::shared_ptr<ks::OneShot> done = pendingClose_;
        // The closing runs on its own, so that it ends even when the first caller stops waiting.
        [](std::shared_ptr<SecondWindow> self, std::shared_ptr<ks::OneShot> shot) -> QCoro::Task<void> {
            co_await self->closing();
            shot->signal();
        }(shared_from_this(), done);
    }
    const std::shared_ptr<ks::OneShot> pending = pendingClose_;
    ks::Clock& clock = windows_ ? windows_->clock() : ks::Clock::system();
    co_await ks::OneShot::wait(pending, clock, closeWaitMs);
}

QCoro::Task<void> SecondWindow::closing() {
    gone_ = true;
    try {
        native_.hide();
    } catch (...) {
    }
    if (windows_) windows_->remove(this);
    ks::Clock& clock = windows_ ? windows_->clock() : ks::Clock::system();
    try {
        co_await frameEnded(view(), clock, closeFrameWaitMs);
    } catch (...) {
    }
    co_await yieldOnce();
    try {
        if (controller_) controller_->destroy();
    } catch (...) {
        if (windows_) windows_->report(QStringLiteral("close"), std::current_exception());
    }
}

QCoro::Task<void> SecondWindow::firstShown() {
    const std::shared_ptr<SecondWindow> self = shared_from_this();
    ks::Clock& clock = windows_ ? windows_->clock() : ks::Clock::system();
    for (int attempt = 0; attempt < firstShownAttempts && !gone_; ++attempt) {
        try {
            if (native_.isVisible()) co_return;
        } catch (...) {
            co_return;
        }
        co_await clock.sleep(firstShownStepMs);
    }
}

void SecondWindow::redraw() {
    ++redrawCount_;
    Q_EMIT redrawCountChanged();
}

} // namespace app
