#include "app/tray/tray_popover.h"

#include "app/windows/frame_wait.h"
#include "app/windows/native_panel.h"
#include "app/windows/placement.h"
#include "app/windows/second_window.h"
#include "app/windows/second_windows.h"

#include "ks_core/base/clock_wait.h"
#include "ks_core/base/detached_task.h"

#include <QDebug>
#include <QQmlComponent>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace app {
namespace {

// How long `close` waits for a window opening under way, and an opening for a preparation.
constexpr qint64 popoverOpeningWaitMs = 3000;
constexpr qint64 popoverPrepareWaitMs = 10'000;

template <typename Step>
void popoverQuietly(Step step) {
    try {
        step();
    } catch (...) {
    }
}

} // namespace

TrayPopover::TrayPopover(SecondWindows& windows, QQmlComponent* content, Parts parts, ks::Clock& clock, QObject* parent)
    : QObject(parent), windows_(windows), content_(content), parts_(std::move(parts)), clock_(clock) {
    timer_ = clock_.makeTimer();
    timer_->setRepeating(true);
}

TrayPopover::~TrayPopover() { stopTimer(); }

QQmlComponent* TrayPopover::makeContent(QQmlEngine& engine, QObject* parent) {
    auto* content = new QQmlComponent(&engine, QUrl(QStringLiteral("qrc:/Kestrand/tray/TrayPopoverWindow.qml")),
                                      QQmlComponent::PreferSynchronous, parent);
    if (content->isError()) qWarning().noquote() << "Tray: the popover's content failed:" << content->errorString();
    return content;
}

bool TrayPopover::live() const { return window_ && !window_->gone(); }

bool TrayPopover::mainFocused() const {
    if (!parts_.mainFocused) return false;
    try {
        return parts_.mainFocused().value_or(false);
    } catch (...) {
        return false;
    }
}

void TrayPopover::setShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    Q_EMIT shownChanged();
}

void TrayPopover::stopTimer() {
    if (!timer_) return;
    timer_->stop();
    timer_->onTimeout = {};
}

QSizeF TrayPopover::wanted() const {
    if (!measured_) return defaultSize;
    return QSizeF(defaultSize.width(), std::ceil(measured_->height()));
}

QPointF TrayPopover::originFor(QSizeF size) const {
    if (!iconRect_) return fallbackOrigin;
    const std::optional<QRectF> place = Placement::besideTray(*iconRect_, size, NativePanel::displays());
    if (!place) return fallbackOrigin;
    const QPointF inset = live() ? NativePanel::contentInset(window_->native()) : QPointF();
    return place->topLeft() - inset;
}

// ---- Preparing the window ----

QCoro::Task<void> TrayPopover::prepare() {
    if (ready_ || closed_) co_return;
    if (preparing_) {
        co_await ks::OneShot::wait(preparing_, clock_, popoverPrepareWaitMs);
        co_return;
    }
    QPointer<TrayPopover> self(this);
    auto preparation = std::make_shared<ks::OneShot>();
    preparing_ = preparation;
    try {
        QCoro::Task<void> making = prepareWindow();
        co_await std::move(making);
    } catch (...) {
    }
    preparation->signal();
    // One that did not make the popover ready is forgotten: the next call tries again.
    if (self && !self->ready_ && self->preparing_ == preparation) self->preparing_.reset();
}

QCoro::Task<void> TrayPopover::prepareWindow() {
    QPointer<TrayPopover> self(this);
    const bool hadFocus = mainFocused();
    SecondWindowOptions options;
    options.title = windowTitle;
    options.size = defaultSize.toSize();
    options.builder = content_.data();
    options.focusable = false;
    options.resizable = false;
    options.onCloseRequested = [self] {
        if (self) self->hide();
    };
    options.onGone = [self] {
        if (self) self->gone();
    };
    auto opening = std::make_shared<ks::OneShot>();
    opening_ = opening;
    std::shared_ptr<SecondWindow> made;
    try {
        if (parts_.openWindow) {
            QCoro::Task<std::shared_ptr<SecondWindow>> asking = parts_.openWindow(std::move(options));
            made = co_await std::move(asking);
        } else {
            QCoro::Task<std::shared_ptr<SecondWindow>> asking = SecondWindow::open(windows_, std::move(options));
            made = co_await std::move(asking);
        }
    } catch (...) {
        made.reset();
    }
    opening->signal();
    if (!self) {
        if (made) ks::runDetached(made->close(), QString());
        co_return;
    }
    if (opening_ == opening) opening_.reset();
    if (closed_) {
        if (made) ks::runDetached(made->close(), QString());
        co_return;
    }
    if (!made) co_return;
    window_ = made;
    const NativeWindow native = made->native();
    NativePanel::park(native);
    co_await made->firstShown();
    const auto lost = [&] { return !self || self->closed_ || self->window_ != made || made->gone(); };
    if (lost()) co_return;
    for (int step = 0; step < measureSteps && !measured_; ++step) {
        co_await clock_.sleep(measureStepMs);
        if (lost()) co_return;
    }
    applied_ = wanted();
    NativePanel::style(native, *applied_, true);
    co_await clock_.sleep(styleWaitMs);
    if (lost()) co_return;
    co_await NativePanel::settle(native, *applied_, clock_);
    if (lost()) co_return;
    co_await clock_.sleep(styleWaitMs);
    if (lost()) co_return;
    bool popoverFocused = false;
    popoverQuietly([&] { popoverFocused = NativeWindow(native).hasFocus(); });
    popoverQuietly([&] { NativeWindow(native).hide(); });
    if (hadFocus && popoverFocused && !mainFocused() && parts_.focusMain) popoverQuietly([&] { parts_.focusMain(); });
    followMeasures_ = true;
    ready_ = true;
}

// ---- Opening ----

QCoro::Task<void> TrayPopover::openOnHover() {
    if (watch_.mode() != PopoverMode::hidden) co_return;
    QCoro::Task<void> opening = open(PopoverMode::hover);
    co_await std::move(opening);
}

QCoro::Task<void> TrayPopover::openOnClick() {
    if (!live() || !watch_.click()) {
        QCoro::Task<void> opening = open(PopoverMode::click);
        co_await std::move(opening);
        co_return;
    }
    // It was open on hover: now it follows the focus.
    if (shown_) activate();
}

QCoro::Task<void> TrayPopover::open(PopoverMode mode) {
    QPointer<TrayPopover> self(this);
    if (!ready_) {
        QCoro::Task<void> preparing = prepare();
        co_await std::move(preparing);
        if (!self) co_return;
    }
    if (!live() || !ready_ || closed_) {
        if (mode == PopoverMode::click && !closed_ && parts_.showApp) {
            QCoro::Task<void> showing = parts_.showApp();
            co_await std::move(showing);
        }
        co_return;
    }
    const int generation = watch_.open(mode);
    if (parts_.artReady) {
        QCoro::Task<void> art = parts_.artReady();
        co_await std::move(art);
        if (!self) co_return;
    }
    std::optional<QRectF> icon;
    if (parts_.bounds) {
        QCoro::Task<std::optional<QRectF>> asking = parts_.bounds();
        icon = co_await std::move(asking);
        if (!self) co_return;
    }
    if (!watch_.wanted(generation) || !live()) co_return; // a newer opening or a hide took over
    iconRect_ = icon;
    fit();
    const std::shared_ptr<SecondWindow> window = window_;
    const NativeWindow native = window->native();
    const QPointF origin = originFor(applied_.value_or(wanted()));
    popoverQuietly([&] { NativeWindow(native).setNonActivating(watch_.mode() == PopoverMode::hover); });
    NativePanel::showAt(native, origin);
    NativePanel::cloak(native, true);
    window->redraw();
    setShown(true);
    // Uncloaked only with fresh content.
    co_await frameEnded(window->view(), clock_, frameWaitMs);
    if (!self) co_return;
    co_await clock_.sleep(afterFrameMs);
    if (!self) co_return;
    if (watch_.mode() == PopoverMode::hidden || window->gone()) {
        if (!window->gone()) NativePanel::cloak(native, false);
        co_return;
    }
    if (!watch_.wanted(generation)) co_return; // a newer opening has the window now
    NativePanel::cloak(native, false);
    if (watch_.mode() == PopoverMode::click) activate();
    else watchPointer();
    Q_EMIT opened();
}

void TrayPopover::activate() {
    if (!live()) return;
    const NativeWindow native = window_->native();
    popoverQuietly([&] { NativeWindow(native).setNonActivating(false); });
    popoverQuietly([&] {
        if (QWindow* handle = native.handle()) handle->requestActivate();
    });
    watchFocus();
}

void TrayPopover::watchFocus() {
    timer_->stop();
    watch_.watchFocus(clock_.monotonicMs());
    timer_->onTimeout = [this] { focusTick(); };
    timer_->start(focusTickMs);
}

void TrayPopover::watchPointer() {
    timer_->stop();
    watch_.watchPointer();
    timer_->onTimeout = [this] { pointerTick(); };
    timer_->start(pointerTickMs);
}

void TrayPopover::focusTick() {
    if (watch_.mode() != PopoverMode::click || !live()) {
        timer_->stop();
        return;
    }
    bool focused = false;
    popoverQuietly([&] { focused = window_->native().hasFocus(); });
    switch (watch_.focusTick(clock_.monotonicMs(), focused)) {
    case PopoverStep::watchPointer:
        watchPointer();
        break;
    case PopoverStep::hide:
        hide();
        break;
    case PopoverStep::none:
        break;
    }
}

void TrayPopover::pointerTick() {
    if (watch_.mode() != PopoverMode::hover || !live()) {
        timer_->stop();
        return;
    }
    // The icon may have moved with its panel: its bounds are asked anew, not waited for.
    if (parts_.bounds) {
        const auto follow = [](QPointer<TrayPopover> self, std::function<QCoro::Task<std::optional<QRectF>>()> bounds)
            -> QCoro::Task<void> {
            QCoro::Task<std::optional<QRectF>> asking = bounds();
            const std::optional<QRectF> icon = co_await std::move(asking);
            if (self && icon && self->watch_.mode() == PopoverMode::hover) self->iconRect_ = icon;
        };
        ks::runDetached(follow(this, parts_.bounds), QString());
    }
    const std::optional<QPointF> cursor = parts_.cursor ? parts_.cursor() : NativePanel::cursor();
    if (!cursor) return;
    bool inside = false;
    if (const std::optional<QRectF> bounds = NativePanel::bounds(window_->native()))
        inside = bounds->adjusted(-windowSlack, -windowSlack, windowSlack, windowSlack).contains(*cursor);
    if (!inside && iconRect_) inside = iconRect_->adjusted(-iconSlack, -iconSlack, iconSlack, iconSlack).contains(*cursor);
    if (watch_.pointerTick(clock_.monotonicMs(), inside) == PopoverStep::hide) hide();
}

// ---- Hiding, closing, and the window going ----

void TrayPopover::hide() {
    timer_->stop();
    setShown(false);
    if (watch_.hide() && live()) {
        const NativeWindow native = window_->native();
        popoverQuietly([&] { NativeWindow(native).hide(); });
        NativePanel::cloak(native, false);
    }
}

void TrayPopover::showApp() {
    hide();
    if (parts_.showApp) ks::runDetached(parts_.showApp(), QStringLiteral("Tray: "));
}

void TrayPopover::quit() {
    hide();
    if (parts_.quit) ks::runDetached(parts_.quit(), QStringLiteral("Tray: "));
}

QCoro::Task<void> TrayPopover::close() {
    if (closed_) co_return;
    QPointer<TrayPopover> self(this);
    closed_ = true;
    hide();
    followMeasures_ = false;
    if (std::shared_ptr<ks::OneShot> opening = opening_; opening && !opening->signalled()) {
        co_await ks::OneShot::wait(opening, clock_, popoverOpeningWaitMs);
        if (!self) co_return;
    }
    std::shared_ptr<SecondWindow> window = std::move(window_);
    window_.reset();
    ready_ = false;
    if (window) co_await window->close();
}

void TrayPopover::gone() {
    timer_->stop();
    setShown(false);
    followMeasures_ = false;
    window_.reset();
    preparing_.reset();
    ready_ = false;
    watch_.hide();
}

// ---- Following the content's size ----

void TrayPopover::measured(double width, double height) {
    if (!(width > 0) || !(height > 0)) return;
    const QSizeF size(width, height);
    if (measured_ == size) return;
    measured_ = size;
    onMeasured();
}

void TrayPopover::onMeasured() {
    if (!followMeasures_ || !live() || watch_.mode() == PopoverMode::hidden || applied_ == wanted()) return;
    // Never during a layout: in the next turn of the event loop.
    QPointer<TrayPopover> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->live() || self->watch_.mode() == PopoverMode::hidden) return;
        self->fit();
        if (self->iconRect_) NativePanel::moveTo(self->window_->native(), self->originFor(*self->applied_));
        self->window_->redraw();
    });
}

void TrayPopover::fit() {
    if (!live() || applied_ == wanted()) return;
    applied_ = wanted();
    NativePanel::resize(window_->native(), *applied_);
}

} // namespace app
