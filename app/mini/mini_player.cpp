/*
 * Runs the mini player's window, which either stays in one place (always) or slides in at a corner
 * and leaves again (auto). sync compares the wanted mode and placement with those applied, then
 * opens, closes or configures the window; openWindow leaves it hidden and ends in sync. In auto
 * mode, track changes, the hot corner and hovering lead to enter, and maybeLeave decides when the
 * window goes. They share phase_, holdUntil_ and slide_. The coroutines check again after their
 * waits, because the mode, the window or the object itself may have changed.
 */
#include "app/mini/mini_player.h"

#include "app/playback/player_service.h"
#include "app/state/app_settings.h"
#include "app/ui/now_playing/bar/now_playing_art.h"
#include "app/windows/frame_wait.h"
#include "app/windows/native_panel.h"
#include "app/windows/placement.h"
#include "app/windows/second_window.h"
#include "app/windows/second_windows.h"

#include "ks_core/base/detached_task.h"

#include <QDebug>
#include <QQmlComponent>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace app {
namespace {

// How long `close` waits for an open or a close under way.
constexpr qint64 closeWaitMs = 2000;

// Runs a step whose failure must not stop the caller: an exception is dropped and the lines after
// the call still run.
template <typename Step>
void quietly(Step step) {
    try {
        step();
    } catch (...) {
    }
}

// Both pointers are taken by value, so the coroutine keeps the window alive after window_ has let
// go of it. The signal lets MiniPlayer::close wait for a close that began earlier.
QCoro::Task<void> closing(std::shared_ptr<SecondWindow> window, std::shared_ptr<ks::OneShot> done) {
    co_await window->close();
    done->signal();
}

QPointF rounded(QPointF point) { return QPointF(std::round(point.x()), std::round(point.y())); }

} // namespace

MiniPlayer::MiniPlayer(NowPlayingArt& art, PlayerService& player, AppSettings& settings, SecondWindows& windows,
                       ks::Clock& clock, QObject* parent)
    : QObject(parent), art_(art), player_(player), settings_(settings), windows_(windows), clock_(clock), watch_(clock) {
    slideTimer_ = timer([this] { slideStep(); });
    slideTimer_->setRepeating(true);
    // The hold and leave timers end in the same check, so the window goes only when neither the
    // hold nor the pointer keeps it.
    holdTimer_ = timer([this] { maybeLeave(); });
    leaveTimer_ = timer([this] { maybeLeave(); });
    // Not repeating: poll starts it again each time, with an interval that depends on how near the
    // pointer is.
    pollTimer_ = timer([this] { poll(); });
    refreshTimer_ = timer([this] { refreshAreas(); });
    refreshTimer_->setRepeating(true);
}

MiniPlayer::~MiniPlayer() {
    for (const QMetaObject::Connection& connection : listening_) disconnect(connection);
}

std::unique_ptr<ks::ClockTimer> MiniPlayer::timer(std::function<void()> onTimeout) {
    std::unique_ptr<ks::ClockTimer> made = clock_.makeTimer();
    made->onTimeout = std::move(onTimeout);
    return made;
}

void MiniPlayer::setContent(QQmlComponent* content) { content_ = content; }

// A content that fails to load is only reported; the component is returned all the same.
QQmlComponent* MiniPlayer::makeContent(QQmlEngine& engine, QObject* parent) {
    auto* content = new QQmlComponent(&engine, QUrl(QStringLiteral("qrc:/Kestrand/mini/MiniPlayerWindow.qml")),
                                      QQmlComponent::PreferSynchronous, parent);
    if (content->isError()) qWarning().noquote() << "Mini player: its window content failed:" << content->errorString();
    return content;
}

bool MiniPlayer::available() const { return windows_.enabled() && !failed_ && !closed_; }

bool MiniPlayer::gone() const { return !window_ || window_->gone(); }

// A missing callback, an empty answer and an exception all count as not focused.
bool MiniPlayer::mainFocused() const {
    if (!main.focused) return false;
    try {
        return main.focused().value_or(false);
    } catch (...) {
        return false;
    }
}

bool MiniPlayer::noAnimations() const { return animationsOff && animationsOff(); }

void MiniPlayer::setShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    Q_EMIT shownChanged();
}

void MiniPlayer::setPhase(Phase phase) {
    if (phase == phase_) return;
    phase_ = phase;
    Q_EMIT phaseChanged();
}

void MiniPlayer::setHovered(bool hovered) {
    if (hovered == hovered_) return;
    hovered_ = hovered;
    Q_EMIT hoveredChanged();
    if (started_ && !closed_) onHover();
}

MiniPlayer::PlacementRecord MiniPlayer::record() const {
    return PlacementRecord{settings_.miniOnTop(), settings_.miniCorner(), settings_.miniDisplay(), settings_.miniHotCorner()};
}

// Files opened from outside force the window even when the setting is off, but not after a
// failure: failed_ comes first and holds the mode at off.
MiniPlayerMode MiniPlayer::wantedMode() const {
    if (!windows_.enabled() || failed_) return MiniPlayerMode::off;
    if (forced_) return MiniPlayerMode::always;
    return settings_.miniMode();
}

void MiniPlayer::start() {
    if (started_) return;
    started_ = true;
    listening_.push_back(connect(&settings_, &AppSettings::changed, this, &MiniPlayer::sync));
    listening_.push_back(connect(&player_, &PlayerService::changed, this, &MiniPlayer::onPlayer));
    const std::optional<ks::Track> current = player_.current();
    // Noted before listening matters, so that the track already there at the start is not taken
    // for a change.
    if (current) lastTrackId_ = current->id;
    sync();
}

// May come before start; the flag is kept, and the sync in start acts on it.
void MiniPlayer::presentForFiles() {
    forced_ = true;
    if (started_) sync();
}

void MiniPlayer::sync() {
    if (closed_) return;
    const MiniPlayerMode wanted = wantedMode();
    if (wanted == MiniPlayerMode::off) {
        if (window_) closeWindow();
        return;
    }
    if (!window_) {
        // Changes that arrive during an opening start no second one; openWindow runs sync at its
        // end and picks them up.
        if (!opening_) ks::runDetached(openWindow(), QStringLiteral("Mini player: opening its window: "));
        return;
    }
    if (!ready_) return; // the end of opening runs this again
    const PlacementRecord now = record();
    // Settings that do not concern this window also lead here, and then there is nothing to apply.
    if (wanted == applied_ && appliedRecord_ == now) return;
    const MiniPlayerMode old = applied_;
    const bool moved = appliedRecord_ && (appliedRecord_->corner != now.corner || appliedRecord_->display != now.display);
    // Stored before configure runs, so another sync in between compares with the new state and
    // does not apply it twice.
    applied_ = wanted;
    appliedRecord_ = now;
    Q_EMIT modeApplied();
    QPointer<MiniPlayer> self(this);
    // configure runs on a later turn of the event loop. It reads applied_ as it is by then, while
    // old and moved describe the change seen here.
    QTimer::singleShot(0, this, [self, old, moved] {
        if (self) ks::runDetached(self->configure(old, moved), QStringLiteral("Mini player: placing its window: "));
    });
}

QCoro::Task<void> MiniPlayer::openWindow() {
    QPointer<MiniPlayer> self(this);
    opening_ = true;
    // Asked before the window is made, because a new window can take the focus; it is given back
    // once the window is hidden.
    const bool hadFocus = mainFocused();
    auto opened = std::make_shared<ks::OneShot>();
    pendingOpen_ = opened;

    SecondWindowOptions options;
    options.title = windowTitle;
    options.size = windowSize.toSize();
    options.builder = content_.data();
    options.onCloseRequested = [self] {
        if (self) self->dismiss();
    };
    options.onGone = [self] {
        if (self) self->windowGone();
    };
    std::shared_ptr<SecondWindow> made;
    try {
        made = co_await SecondWindow::open(windows_, std::move(options));
    } catch (...) {
        made.reset();
    }
    // With the player gone nobody else owns the new window, so it is closed here.
    if (!self) {
        if (made) ks::runDetached(made->close(), QString());
        co_return;
    }
    if (pendingOpen_ == opened) pendingOpen_.reset();
    opening_ = false;
    if (closed_) {
        if (made) {
            auto done = std::make_shared<ks::OneShot>();
            // Added before opened is signalled: MiniPlayer::close waits for that signal and then
            // goes through pendingCloses_, so it finds this close and waits for it too.
            pendingCloses_.push_back(done);
            ks::runDetached(closing(made, done), QString());
        }
        opened->signal();
        co_return;
    }
    opened->signal();
    if (!made) {
        failed_ = true;
        giveUpForced();
        co_return;
    }
    window_ = made;
    const NativeWindow native = made->native();
    NativePanel::park(native);
    co_await made->firstShown();
    // True when the opening no longer matters: the player is gone or closing, window_ was cleared
    // or replaced, or the window itself has vanished. self is tested first, as the rest reads
    // members.
    const auto lost = [&] { return !self || self->closed_ || self->window_ != made || made->gone(); };
    if (lost()) co_return;
    size_ = NativePanel::style(native, windowSize, true);
    inset_ = NativePanel::contentInset(native);
    // Hidden until wanted, and shown again as styled: what it waits for is its content laid out
    // and drawn at the styled size.
    co_await NativePanel::settle(native, windowSize, clock_);
    if (lost()) co_return;
    quietly([&] { NativeWindow(native).hide(); });
    if (hadFocus && !mainFocused() && main.focus) quietly([&] { main.focus(); });
    // Called for what it stores: the bounds kept here serve later when the main window cannot be
    // found.
    mainBounds();
    ready_ = true;
    // Set to off with no record, so that the sync below sees a difference and configures the
    // window as one coming from off.
    applied_ = MiniPlayerMode::off;
    appliedRecord_.reset();
    sync();
}

// Brings the window into line with applied_. Coming from another mode, auto hides it until
// something calls for it, and always stops the auto machinery and shows it. Within the same mode
// only the changed parts are applied.
QCoro::Task<void> MiniPlayer::configure(MiniPlayerMode old, bool moved) {
    if (!ready_ || gone()) co_return;
    QPointer<MiniPlayer> self(this);
    const NativeWindow native = window_->native();
    if (applied_ == MiniPlayerMode::auto_) {
        quietly([&] { NativeWindow(native).setAlwaysOnTop(true); });
        // A slide-in that began before this ran (a track change as the window became ready)
        // goes on.
        if (old != MiniPlayerMode::auto_ && phase_ == Phase::hidden) hideNow();
        syncHotCorner();
        // A new corner or display is shown to the user at once: the window is hidden at the old
        // place and slides in at the new one.
        if (old == MiniPlayerMode::auto_ && moved) {
            hideNow();
            peek();
        }
        co_return;
    }
    if (applied_ != MiniPlayerMode::always) co_return;
    stopAuto();
    quietly([&] { NativeWindow(native).setAlwaysOnTop(settings_.miniOnTop()); });
    // Already on show, so only the on-top setting needed applying; the corner and display settings
    // do not affect this mode's place.
    if (old == MiniPlayerMode::always) co_return;
    co_await art_.ready(artWaitMs);
    // The mode can change or the window can go during the wait for the art, and then it must not
    // be shown.
    if (!self || applied_ != MiniPlayerMode::always || gone()) co_return;
    const QRectF rect = alwaysRect();
    NativePanel::showAt(native, rect.topLeft());
    NativePanel::cloak(native, false);
    setShown(true);
}

QRectF MiniPlayer::alwaysRect() {
    const QList<DisplayInfo> displays = NativePanel::displays();
    if (const std::optional<QPointF> saved = settings_.miniPosition()) {
        const QRectF rect(*saved, size_);
        const DisplayInfo* best = nullptr;
        double most = 0;
        for (const DisplayInfo& display : displays) {
            // The display with the largest overlap wins: a window lying 60% on one and 40% on
            // another is fitted into the first one's work area.
            const double area = Placement::intersectionArea(rect, display.rect);
            if (area > most) {
                most = area;
                best = &display;
            }
        }
        return best ? Placement::fitInto(rect, best->work) : rect;
    }
    // Without a saved place the window goes to the bottom right, whatever corner is set for auto
    // mode.
    if (const std::optional<DisplayInfo> display = Placement::pick(displays, std::nullopt, mainBounds()))
        return inCorner(display->work, ScreenCorner::bottomRight);
    return QRectF(QPointF(100, 100), size_);
}

QRectF MiniPlayer::inCorner(const QRectF& work, ScreenCorner corner) const {
    // What the user sees is the content: the frame's shadow around it is transparent.
    const QRectF content = Placement::inCorner(work, windowSize, corner);
    // With an inset of (8, 8) and the content placed at (1000, 700), the window itself starts at
    // (992, 692).
    return QRectF(content.topLeft() - inset_, size_);
}

// Works out where the window rests in auto mode and where its slide starts; none without a
// display. An empty display setting means no fixed choice, and pick then goes by the main window's
// bounds. The start can be missing, and then the window appears and goes without sliding.
std::optional<MiniPlayer::AutoPlace> MiniPlayer::autoPlace() {
    const QList<DisplayInfo> displays = NativePanel::displays();
    const QString key = settings_.miniDisplay();
    const std::optional<DisplayInfo> display =
        Placement::pick(displays, key.isEmpty() ? std::nullopt : std::optional<QString>(key), mainBounds());
    if (!display) return std::nullopt;
    const ScreenCorner corner = settings_.miniCorner();
    QRectF target = Placement::fitInto(inCorner(display->work, corner), display->work);
    target.moveTopLeft(Placement::snap(target.topLeft(), display->scale));
    std::optional<QPointF> start = Placement::slideStart(target, corner, *display, displays);
    if (start) start = Placement::snap(*start, display->scale);
    return AutoPlace{*display, target, start};
}

// Falls back on the last bounds seen when the main window is not found, reports none or the query
// throws.
std::optional<QRectF> MiniPlayer::mainBounds() {
    try {
        if (const std::optional<MainWindowInfo> info = NativePanel::mainWindow(windows_)) {
            if (info->bounds) lastMainBounds_ = info->bounds;
        }
    } catch (...) {
    }
    return lastMainBounds_;
}

void MiniPlayer::peek() {
    if (!isAuto() || !ready_ || gone()) return;
    // Started before enter, which returns at once when the window is already in or on its way;
    // then the peek only prolongs the stay.
    holdFor();
    ks::runDetached(enter(), QStringLiteral("Mini player: sliding in: "));
}

// Slides the window in. From hidden it waits for the art and lets the window draw while cloaked;
// from leaving it turns round where it is. The phase is set to entering before the first wait, so
// a second call returns at once.
QCoro::Task<void> MiniPlayer::enter() {
    if (gone() || phase_ == Phase::entering || phase_ == Phase::shown) co_return;
    QPointer<MiniPlayer> self(this);
    const bool wasLeaving = phase_ == Phase::leaving;
    setPhase(Phase::entering);
    const int generation = ++generation_;
    // stale means that a newer entrance has taken over, so this one must leave everything alone.
    // stopped means that this one is still the latest but is no longer wanted, so it has to put
    // the phase back itself.
    const auto stale = [&] { return !self || generation != self->generation_; };
    const auto stopped = [&] { return !isAuto() || gone() || phase_ != Phase::entering; };
    const auto backToHidden = [&] {
        if (phase_ == Phase::entering) setPhase(Phase::hidden);
    };
    if (!wasLeaving) {
        co_await art_.ready(artWaitMs);
        if (stale()) co_return;
        if (stopped()) {
            backToHidden();
            co_return;
        }
        // The wait for the art used up part of the hold, so a hold still running starts afresh.
        if (now() < holdUntil_) holdFor();
    }
    const std::optional<AutoPlace> place = autoPlace();
    if (!place || stopped()) {
        backToHidden();
        co_return;
    }
    // Kept for maybeLeave, which slides the window out to the same point.
    slideStart_ = place->start;
    const QPointF end = place->target.topLeft();
    slideTimer_->stop();
    const std::shared_ptr<SecondWindow> window = window_;
    const NativeWindow native = window->native();
    std::optional<QPointF> begin;
    if (wasLeaving) {
        if (const std::optional<QRectF> bounds = NativePanel::bounds(native)) begin = bounds->topLeft();
    }
    // Also taken when the bounds of a leaving window could not be read. The window is shown
    // cloaked at its end position and given time to draw, so that the slide does not begin with an
    // empty window.
    if (!begin) {
        NativePanel::showAt(native, end);
        NativePanel::cloak(native, true);
        window->redraw();
        setShown(true);
        co_await frameEnded(window->view(), clock_, frameWaitMs);
        if (stale()) co_return;
        co_await clock_.sleep(afterFrameMs);
        if (stale()) co_return;
        if (stopped()) {
            // By now the window is shown, though cloaked, so resetting the phase alone would not
            // be enough.
            hideNow();
            co_return;
        }
        begin = slideStart_ && !noAnimations() ? *slideStart_ : end;
    }
    NativePanel::moveTo(native, *begin);
    NativePanel::cloak(native, false);
    setShown(true);
    // Equal when animations are off or there is no start point: the window is simply there, with
    // no slide to run.
    if (*begin == end) {
        setPhase(Phase::shown);
        co_return;
    }
    slide(*begin, end, slideInMs, true, [this] { setPhase(Phase::shown); });
}

void MiniPlayer::slide(QPointF from, QPointF to, qint64 durationMs, bool easeOut, std::function<void()> done) {
    slideTimer_->stop();
    // Replacing slide_ drops the end action of a slide still under way, so a window that turns
    // round while leaving is not hidden afterwards.
    slide_ = Slide{from, to, now(), durationMs, easeOut, std::move(done)};
    slideTimer_->start(slideStepMs);
}

void MiniPlayer::slideStep() {
    if (gone()) {
        slideTimer_->stop();
        slide_.done = {};
        return;
    }
    // Progress comes from the clock, not from a count of steps, so a late step catches up. The
    // clamp makes the last step land on the target.
    const double t = std::clamp(double(now() - slide_.startMs) / double(slide_.durationMs), 0.0, 1.0);
    // Halfway in time, easing out has covered 1 - 0.5³ = 0.875 of the way and easing in 0.5³ =
    // 0.125.
    const double eased = slide_.easeOut ? 1 - std::pow(1 - t, 3) : std::pow(t, 3);
    NativePanel::moveTo(window_->native(), rounded(slide_.from + (slide_.to - slide_.from) * eased));
    if (t < 1) return;
    slideTimer_->stop();
    // Moved out before the call, because hideNow, which ends a leaving slide, clears slide_.done
    // and would destroy the function while it runs.
    const std::function<void()> done = std::move(slide_.done);
    slide_.done = {};
    if (done) done();
}

void MiniPlayer::maybeLeave() {
    if (!isAuto()) return;
    if (phase_ == Phase::hidden || phase_ == Phase::leaving) return;
    // The pointer on the window, a hot corner still engaged or a running hold each keep the window
    // in. When one of them ends, its timer or the poll leads back here.
    if (hovered_ || watch_.engaged() || now() < holdUntil_) return;
    if (phase_ == Phase::entering) {
        // A slide in is not cut short; the question is asked again after the time one takes.
        holdTimer_->start(slideInMs);
        return;
    }
    const std::optional<QRectF> bounds = gone() ? std::nullopt : NativePanel::bounds(window_->native());
    if (bounds && slideStart_ && !noAnimations()) {
        setPhase(Phase::leaving);
        slide(bounds->topLeft(), *slideStart_, slideOutMs, false, [this] { hideNow(); });
        return;
    }
    // Without bounds, a start point or animations there is nothing to slide, so the window just
    // goes.
    hideNow();
}

void MiniPlayer::hideNow() {
    slideTimer_->stop();
    slide_.done = {};
    // Set before the window is touched; an enter that is still waiting sees the change and stops.
    setPhase(Phase::hidden);
    if (window_ && !window_->gone()) {
        const NativeWindow native = window_->native();
        // Uncloaking first, so that the hidden window stays hidden.
        NativePanel::cloak(native, false);
        quietly([&] { NativeWindow(native).hide(); });
    }
    setShown(false);
    // In auto mode this can start the leave timer through onHover; maybeLeave then finds the phase
    // hidden and does nothing.
    setHovered(false);
}

void MiniPlayer::holdFor() {
    holdUntil_ = now() + holdMs;
    holdTimer_->start(holdMs);
}

void MiniPlayer::onHover() {
    if (!isAuto()) return;
    if (!hovered_) {
        leaveTimer_->start(leaveMs);
        return;
    }
    // The pointer has come back to a window on its way out, so it turns round.
    if (phase_ == Phase::leaving) ks::runDetached(enter(), QStringLiteral("Mini player: sliding in: "));
}

void MiniPlayer::onPlayer() {
    const std::optional<ks::Track> current = player_.current();
    const std::optional<QString> id = current ? std::optional<QString>(current->id) : std::nullopt;
    // The player reports other changes as well; only another track id counts.
    if (id == lastTrackId_) return;
    const bool hadTrack = lastTrackId_.has_value();
    // Updated before the mode is looked at, so a track that changed in another mode does not cause
    // a peek later.
    lastTrackId_ = id;
    if (!isAuto() || !ready_ || !current) return;
    // The first track after nothing while paused is a restored queue, not a change to show.
    if (!hadTrack && !player_.playing()) return;
    if (mainFocused()) return;
    peek();
}

void MiniPlayer::syncHotCorner() {
    const bool on = isAuto() && ready_ && settings_.miniHotCorner();
    if (!on) {
        pollTimer_->stop();
        refreshTimer_->stop();
        hotSquare_.reset();
        hotRegion_.reset();
        // Also clears the engaged state, which would otherwise keep maybeLeave from letting the
        // window go.
        watch_.reset();
        return;
    }
    refreshAreas();
    // Timers already running are left alone, so a change of settings does not delay the next poll.
    if (!refreshTimer_->isActive()) refreshTimer_->start(refreshMs);
    if (!pollTimer_->isActive()) pollTimer_->start(pollFirstMs);
}

// Repeated on a timer as well, because the place depends on the displays and the main window,
// which can change without a settings change.
void MiniPlayer::refreshAreas() {
    const std::optional<AutoPlace> place = autoPlace();
    if (!place) {
        hotSquare_.reset();
        hotRegion_.reset();
        return;
    }
    const ScreenCorner corner = settings_.miniCorner();
    hotSquare_ = Placement::hotSquare(place->display.work, corner);
    hotRegion_ = Placement::hotRegion(place->target, corner, place->display.work);
}

void MiniPlayer::poll() {
    const std::optional<QPointF> at = pointer ? pointer() : NativePanel::cursor();
    qint64 next = pollFarMs;
    if (hotSquare_ && hotRegion_ && at) {
        const QRectF nearby = hotSquare_->adjusted(-nearGrowth, -nearGrowth, nearGrowth, nearGrowth);
        // The small square makes the corner fire; afterwards the region built from the window's
        // resting place counts. The pointer can so move from the corner onto the window without
        // being taken to have left.
        const bool inside = watch_.engaged() ? Placement::contains(*hotRegion_, *at) : Placement::contains(*hotSquare_, *at);
        const std::optional<bool> tick = watch_.tick(inside);
        // An empty tick equals neither true nor false, so most polls change nothing.
        if (tick == true) ks::runDetached(enter(), QStringLiteral("Mini player: sliding in: "));
        else if (tick == false) leaveTimer_->start(leaveMs);
        next = Placement::contains(nearby, *at) ? pollNearMs : pollFarMs;
    }
    pollTimer_->start(next);
}

// Stops the timers and forgets the slide and the hot corner, but leaves the window as it stands:
// the callers show it elsewhere or let go of it.
void MiniPlayer::stopAuto() {
    for (ks::ClockTimer* each : {slideTimer_.get(), holdTimer_.get(), leaveTimer_.get(), pollTimer_.get(), refreshTimer_.get()})
        each->stop();
    slide_.done = {};
    setPhase(Phase::hidden);
    watch_.reset();
    hotSquare_.reset();
    hotRegion_.reset();
}

void MiniPlayer::dismiss() {
    if (forced_) {
        if (main.shownSinceStart && !main.shownSinceStart()) {
            // The program was started only to play the opened files.
            if (main.quit) ks::runDetached(main.quit(), QStringLiteral("Mini player: quitting: "));
            return;
        }
        // The main window has been on show, so the program stays and the mini player goes back to
        // the mode in the settings.
        forced_ = false;
        sync();
        return;
    }
    if (isAuto()) {
        // Puts the end of the hold in the past, so a hold that had just begun does not outlive the
        // dismissal.
        holdUntil_ = std::numeric_limits<qint64>::min();
        holdTimer_->stop();
        // The pointer may still be in the corner, and a plain reset would bring the window back
        // after the dwell.
        watch_.disarm();
        hideNow();
        return;
    }
    ks::runDetached(settings_.setMiniMode(MiniPlayerMode::off), QStringLiteral("Mini player: turning it off: "));
}

void MiniPlayer::showApp() {
    if (!main.bringForward) return;
    // The callback is a parameter taken by value, so the coroutine has its own copy while it
    // waits.
    const auto forward = [](std::function<QCoro::Task<void>()> bring) -> QCoro::Task<void> {
        try {
            co_await bring();
        } catch (...) {
        }
    };
    ks::runDetached(forward(main.bringForward), QString());
}

void MiniPlayer::dragStart() {
    if (applied_ != MiniPlayerMode::always || gone()) return;
    const std::optional<QRectF> bounds = NativePanel::bounds(window_->native());
    const std::optional<QPointF> at = pointer ? pointer() : NativePanel::cursor();
    if (!bounds || !at) return;
    // Both points stay as they were at the start, and each update is worked out from them, so
    // errors do not add up from step to step.
    dragOrigin_ = bounds->topLeft();
    dragCursor_ = *at;
}

void MiniPlayer::dragUpdate() {
    if (!dragOrigin_ || gone()) return;
    const std::optional<QPointF> at = pointer ? pointer() : NativePanel::cursor();
    if (!at) return;
    NativePanel::moveTo(window_->native(), Placement::dragged(*dragOrigin_, *dragCursor_, *at));
}

void MiniPlayer::dragEnd() {
    if (!dragOrigin_) return;
    dragOrigin_.reset();
    dragCursor_.reset();
    if (gone()) return;
    window_->redraw();
    // The place is read back from the window, so what is saved is where it ended up.
    if (const std::optional<QRectF> bounds = NativePanel::bounds(window_->native()))
        ks::runDetached(settings_.setMiniPosition(bounds->topLeft()), QStringLiteral("Mini player: saving its place: "));
}

void MiniPlayer::closeWindow() {
    stopAuto();
    // Taken out and the state reset before the signals, so their handlers already find no window.
    // The close runs on its own and is listed in pendingCloses_ for MiniPlayer::close.
    const std::shared_ptr<SecondWindow> window = std::move(window_);
    window_.reset();
    ready_ = false;
    applied_ = MiniPlayerMode::off;
    appliedRecord_.reset();
    Q_EMIT modeApplied();
    setShown(false);
    setHovered(false);
    if (!window) return;
    auto done = std::make_shared<ks::OneShot>();
    pendingCloses_.push_back(done);
    ks::runDetached(closing(window, done), QString());
}

void MiniPlayer::windowGone() {
    stopAuto();
    window_.reset();
    ready_ = false;
    // A window that vanished is not opened again: wantedMode gives off from here on.
    failed_ = true;
    applied_ = MiniPlayerMode::off;
    Q_EMIT modeApplied();
    setShown(false);
    giveUpForced();
}

void MiniPlayer::giveUpForced() {
    if (!forced_) return;
    // Cleared before the callback, so giveUp is called once for each forced showing.
    forced_ = false;
    if (giveUp) giveUp();
}

QCoro::Task<void> MiniPlayer::close() {
    QPointer<MiniPlayer> self(this);
    // Set first, so that sync does nothing more and an opening under way closes its window instead
    // of keeping it.
    closed_ = true;
    for (const QMetaObject::Connection& connection : listening_) disconnect(connection);
    listening_.clear();
    stopAuto();
    // The opening is awaited before the closes, because its end may add one. Each wait has its own
    // limit: an opening and two closes can take up to 3 × 2000 ms = 6 s.
    if (std::shared_ptr<ks::OneShot> opening = pendingOpen_) co_await ks::OneShot::wait(opening, clock_, closeWaitMs);
    if (!self) co_return;
    const std::shared_ptr<SecondWindow> window = std::move(window_);
    window_.reset();
    ready_ = false;
    setShown(false);
    if (window) co_await window->close();
    if (!self) co_return;
    const std::vector<std::shared_ptr<ks::OneShot>> closes = std::move(pendingCloses_);
    pendingCloses_.clear();
    for (const std::shared_ptr<ks::OneShot>& each : closes) co_await ks::OneShot::wait(each, clock_, closeWaitMs);
}

} // namespace app
