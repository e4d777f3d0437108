/*
 * Places the main window at start, saves its bounds as it changes, switches it between full and
 * compact size, and takes it through closing and quitting. Start-up stores the window and the
 * preferences, which the later steps rely on, and connects the window's signals to saving and
 * closing. One flag for the compact mode decides which saved bounds are read and written, while
 * the switching and closing flags silence the delayed save. Mode switches queue behind one
 * another, and a close runs its steps in a fixed order before the end is announced.
 */
#include "app/windows/window_state.h"

#include "app/state/preferences.h"
#include "app/windows/window_management.h"
#include "ks_core/base/clock_wait.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/base/signal_wait.h"

#include <QEventLoop>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace app {
namespace {

// Each failed check is followed by a sleep, so the first pair of numbers gives up after about 30 *
// 33 = 990 ms and the second after about 30 * 16 = 480 ms.
constexpr int untilTries = 30;
constexpr qint64 untilGapMs = 33;
constexpr int grownTries = 30;
constexpr qint64 grownGapMs = 16;

const QString linksChannel = QStringLiteral("kestrand/links");

// Whether the area holds the point: left and top edges in, right and bottom edges out.
bool holds(const QRectF& area, QPointF point) {
    return point.x() >= area.left() && point.x() < area.right() && point.y() >= area.top() && point.y() < area.bottom();
}

// Overlap with some area in common: touching edges do not count.
bool overlaps(const QRectF& a, const QRectF& b) {
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

// Runs the task and signals the shot when it ended, however it ended.
QCoro::Task<void> signalWhenDone(std::function<QCoro::Task<void>()> make, std::shared_ptr<ks::OneShot> shot,
                                 QString failedText) {
    // The maker and the shot are parameters held by value, so they live as long as this coroutine
    // does, even when the waiting caller has stopped at its time limit.
    try {
        QCoro::Task<void> task = make();
        co_await std::move(task);
    } catch (...) {
        ks::debugLog(failedText + ks::messageOf(std::current_exception()));
    }
    shot->signal();
}

} // namespace

// These keys name values that outlive the process; under a changed key the bounds saved before
// would no longer be found.
const QString WindowState::boundsKey = QStringLiteral("window.bounds");
const QString WindowState::collapsedBoundsKey = QStringLiteral("window.collapsedBounds");
const QString WindowState::maximizedKey = QStringLiteral("window.maximized");

WindowState::WindowState(ks::ChannelMessenger* messenger, ks::Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock), links_(messenger, linksChannel, ks::ChannelMessenger::End::app) {}

WindowState::~WindowState() = default;

// ---- Pure placement ----

QRectF WindowState::fitInto(const QRectF& bounds, const std::optional<QRectF>& area) {
    if (!area) return bounds;
    // Shrinking comes before moving, so that the upper limit of each clamp is not below its lower
    // one. In an area from 0 to 1920, a window at 1800 with width 800 moves to 1920 - 800 = 1120.
    const qreal width = std::min(bounds.width(), area->width());
    const qreal height = std::min(bounds.height(), area->height());
    const qreal left = std::clamp(bounds.left(), area->left(), area->right() - width);
    const qreal top = std::clamp(bounds.top(), area->top(), area->bottom() - height);
    return QRectF(left, top, width, height);
}

// The area holding the centre wins, then the first one that overlaps, then the first in the list,
// which is the primary screen's. The result is empty only when there are no areas.
std::optional<QRectF> WindowState::areaFor(const QRectF& bounds, const QList<QRectF>& workAreas) {
    const QPointF centre = bounds.center();
    for (const QRectF& area : workAreas)
        if (holds(area, centre)) return area;
    for (const QRectF& area : workAreas)
        if (overlaps(area, bounds)) return area;
    if (workAreas.isEmpty()) return std::nullopt;
    return workAreas.first();
}

QRectF WindowState::placeCollapsed(const QRectF& bounds, const QList<QRectF>& workAreas) {
    // The compact window keeps the full window's top right corner: with left 100 and width 1000
    // its right edge stays at 1100. The area is chosen by the full bounds, so it stays on the
    // screen that window was on.
    const QRectF placed(bounds.right() - compactSize.width(), bounds.top(), compactSize.width(), compactSize.height());
    return fitInto(placed, areaFor(bounds, workAreas));
}

std::optional<QRectF> WindowState::readBounds(const Preferences& preferences, const QString& key, bool collapsed) {
    const std::optional<QStringList> stored = preferences.getStringList(key);
    // The list holds left, top, width and height. A missing, malformed or too small entry gives no
    // value at all, and the callers then use their fallback placement.
    if (!stored || stored->size() != 4) return std::nullopt;
    double numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = stored->at(i).trimmed().toDouble(&ok);
        // Text such as "inf" or "nan" can parse as a number, so finiteness is checked separately.
        // Negative positions pass, since a screen may lie left of or above the primary one.
        if (!ok || !std::isfinite(numbers[i])) return std::nullopt;
    }
    const QSizeF smallest = collapsed ? compactSmallestSaved : fullSmallestSaved;
    if (numbers[2] < smallest.width() || numbers[3] < smallest.height()) return std::nullopt;
    return QRectF(numbers[0], numbers[1], numbers[2], numbers[3]);
}

QStringList WindowState::boundsTexts(const QRectF& bounds) {
    const auto text = [](double value) {
        // The shortest text that reads back as the same double, always with a decimal point.
        QString written = QString::number(value, 'g', QLocale::FloatingPointShortest);
        // A whole number such as 800 becomes "800.0", while text with an exponent is left as it
        // is; readBounds parses both forms.
        if (!written.contains(QLatin1Char('.')) && !written.contains(QLatin1Char('e'))) written += QStringLiteral(".0");
        return written;
    };
    return {text(bounds.left()), text(bounds.top()), text(bounds.width()), text(bounds.height())};
}

// ---- Channel and small calls ----

void WindowState::send(const QString& method, const QVariant& argument) {
    try {
        links_.invokeMethod(method, argument);
    } catch (...) {
        // The app runs without the host's cooperation.
    }
}

void WindowState::keepHidden() { send(QStringLiteral("keepHidden")); }

void WindowState::markInTray(bool inTray) { send(QStringLiteral("inTray"), inTray); }

void WindowState::setMaximizable(bool on) {
    try {
        // A refusal is swallowed here, so it cannot stop start-up or a mode switch halfway.
        if (window_) window_->setMaximizable(on);
    } catch (...) {
    }
}

void WindowState::setCollapsedShown(bool shown) {
    if (collapsedShown_ == shown) return;
    collapsedShown_ = shown;
    Q_EMIT collapsedShownChanged();
}

void WindowState::checkFills() {
    bool fills = false;
    try {
        fills = window_ && (window_->isMaximised() || window_->isFullScreen());
    } catch (...) {
        // When the window cannot answer, the last known value stays and no signal is sent.
        return;
    }
    if (fills == fills_) return;
    fills_ = fills;
    Q_EMIT fillsChanged();
}

QList<QRectF> WindowState::workAreas() const {
    try {
        if (window_) return window_->workAreas();
    } catch (...) {
    }
    return {};
}

QRectF WindowState::onScreenBounds(const QRectF& bounds) const {
    return fitInto(bounds, areaFor(bounds, workAreas()));
}

// With no window, or one that cannot answer, the result is true.
bool WindowState::onScreen() const {
    if (!window_) return true;
    try {
        return window_->isVisible() && !window_->isMinimised();
    } catch (...) {
        return true;
    }
}

// ---- Start ----

QCoro::Task<void> WindowState::initialize(Preferences& preferences, WindowManagement& window, bool collapsed,
                                          bool showOnFirstFrame) {
    // Stays set until startAway has run or bringForward is called.
    miniOnly_ = !showOnFirstFrame;
    window.ensureReady();
    preferences_ = &preferences;
    window_ = &window;
    compact_ = collapsed;
    // State left from an earlier window is cleared, so a new call does not start as closing or
    // wait behind an old mode switch.
    closing_ = switching_ = quitRequested_ = false;
    modeChain_.reset();
    setCollapsedShown(collapsed);

    // Saved full bounds are fitted on a work area as well: a window saved on a display that is
    // gone would otherwise open where nobody can see it.
    std::optional<QRectF> apply;
    const std::optional<QRectF> full = readBounds(preferences, boundsKey);
    if (!collapsed) {
        if (full) apply = onScreenBounds(*full);
    } else {
        std::optional<QRectF> placed = readBounds(preferences, collapsedBoundsKey, true);
        // Without compact bounds of its own, the compact window is placed from the saved full
        // bounds; with neither, apply stays empty and the centred default below remains.
        if (!placed && full) placed = placeCollapsed(*full, workAreas());
        if (placed) apply = onScreenBounds(*placed);
    }
    const bool maximised = !collapsed && preferences.getBool(maximizedKey).value_or(false);

    // The window is brought to its normal state first, so that the size and position set below are
    // those of a normal window.
    if (window.isFullScreen()) window.setFullScreen(false);
    if (window.isMaximised()) window.unmaximise();
    if (window.isMinimised()) window.restore();
    window.setSize(collapsed ? compactSize : fullSize);
    window.centre();
    // The first size is larger than many screens: centred on a smaller one it would reach past
    // its edges, with the header and its window buttons out of reach.
    window.setBounds(onScreenBounds(window.bounds()));
    window.setMinimumSize(collapsed ? compactMinimum : fullMinimum);
    window.setTitle(QStringLiteral("Kestrand"));
    window.hideTitleBar();
    if (apply) window.setBounds(*apply);
    // The full window can be maximised, the compact one cannot (the desktop offers it only when told).
    setMaximizable(!collapsed);
    // Maximising waits for the first show, so the wish is kept here for showWhenDrawn or
    // bringForward, whichever comes first.
    if (showOnFirstFrame) pendingShow_ = PendingShow{maximised};
    else pendingShow_.reset();

    connect(&window, &WindowManagement::resized, this, &WindowState::scheduleSave, Qt::UniqueConnection);
    connect(&window, &WindowManagement::moved, this, &WindowState::scheduleSave, Qt::UniqueConnection);
    connect(&window, &WindowManagement::unmaximised, this, &WindowState::scheduleSave, Qt::UniqueConnection);
    connect(&window, &WindowManagement::maximised, this, &WindowState::maximisedEvent, Qt::UniqueConnection);
    for (const auto event : {&WindowManagement::maximised, &WindowManagement::unmaximised,
                             &WindowManagement::enteredFullScreen, &WindowManagement::leftFullScreen})
        connect(&window, event, this, &WindowState::checkFills, Qt::UniqueConnection);
    checkFills();
    connect(&window, &WindowManagement::closeRequested, this,
            [this] { ks::runDetached(onWindowClose(), QStringLiteral("window close failed: ")); });
    // From here on a close by the user arrives as closeRequested, which gives onWindowClose time
    // to save and run the quit steps.
    window.setPreventClose(true);
    ks::runDetached(save(), QStringLiteral("window bounds save failed: "));
    co_return;
}

void WindowState::applyPendingShow() {
    // Callers check that a show is pending. It is cleared before maximising, so a refusal does not
    // leave it to be applied a second time.
    const PendingShow show = *pendingShow_;
    pendingShow_.reset();
    if (show.maximised) window_->maximise();
}

QCoro::Task<void> WindowState::showWhenDrawn() {
    if (!pendingShow_ || !window_) co_return;
    if (firstDrawn) {
        QCoro::Task<void> drawn = firstDrawn();
        co_await std::move(drawn);
    }
    // Checked again because bringForward may have used up the pending show while the first frame
    // was awaited; showing again would then be a second, late step.
    if (!pendingShow_ || !window_) co_return;
    try {
        applyPendingShow();
        window_->show();
        window_->focus();
    } catch (...) {
        // The host gets this message after a failed show as well as after a good one, and the
        // error still reaches the caller.
        keepHidden();
        throw;
    }
    keepHidden();
}

QCoro::Task<void> WindowState::startAway(bool toTray) {
    try {
        if (toTray) co_await putAway();
        else if (window_) window_->minimise();
    } catch (...) {
    }
    // Reached after a failure too, since the errors above are swallowed.
    miniOnly_ = false;
}

QCoro::Task<void> WindowState::putAway() {
    // Hiding comes first: if it throws, the host is not told that the window is in the tray.
    if (window_) window_->hide();
    markInTray(true);
    co_return;
}

QCoro::Task<void> WindowState::bringForward() {
    miniOnly_ = false;
    if (!window_) co_return;
    // A call before the first frame takes over the pending show, so showWhenDrawn finds nothing
    // left to do.
    if (pendingShow_) {
        applyPendingShow();
        keepHidden();
    }
    // Read before show changes it, because the host is told that the window left the tray only if
    // it was hidden.
    const bool wasVisible = window_->isVisible();
    if (!wasVisible) window_->show();
    if (window_->isMinimised()) window_->restore();
    if (!wasVisible) markInTray(false);
    window_->focus();
}

// ---- Saving the bounds ----

void WindowState::scheduleSave() {
    // Moves and resizes made by a mode switch or during closing are not the user's, and both of
    // those paths call save themselves.
    if (switching_ || closing_) return;
    if (!saveTimer_) {
        saveTimer_ = clock_.makeTimer();
        saveTimer_->onTimeout = [this] { ks::runDetached(save(), QStringLiteral("window bounds save failed: ")); };
    }
    saveTimer_->start(saveDelayMs);
}

void WindowState::maximisedEvent() {
    // The switch to full size may maximise the window itself, and that must not be undone or saved
    // here.
    if (switching_) return;
    if (compact_) {
        // The compact window never stays maximised.
        try {
            window_->unmaximise();
        } catch (...) {
        }
        return;
    }
    scheduleSave();
}

QCoro::Task<void> WindowState::save() {
    // A minimised window is skipped, so its state does not replace the saved bounds.
    if (!window_ || !preferences_ || window_->isMinimised()) co_return;
    // Every value goes into memory before the first wait, and nothing of this object is read once
    // it waits: the window state may be gone when a write to the file finishes.
    const bool maximised = window_->isMaximised();
    std::vector<QCoro::Task<void>> writes;
    if (compact_) {
        if (maximised) co_return;
        writes.push_back(preferences_->setStringList(collapsedBoundsKey, boundsTexts(window_->bounds())));
    } else {
        writes.push_back(preferences_->setBool(maximizedKey, maximised));
        // While maximised only the flag is written, which leaves the last normal bounds in place
        // for when the window is unmaximised.
        if (!maximised) writes.push_back(preferences_->setStringList(boundsKey, boundsTexts(window_->bounds())));
    }
    // The writes were started when they were called above; this loop only waits for them, and one
    // failure does not keep the others from being awaited.
    for (QCoro::Task<void>& write : writes) {
        try {
            co_await std::move(write);
        } catch (...) {
            // A write that fails leaves the last saved value in the file; the next move saves again.
        }
    }
}

// ---- Mode switches ----

QCoro::Task<void> WindowState::setMode(bool compact) {
    if (!window_) {
        setCollapsedShown(compact);
        co_return;
    }
    // Each call waits for the one before it and leaves its own shot for the next. With calls A, B
    // and C in quick succession, B waits for A and C for B, so they run in order and the last one
    // decides the mode.
    std::shared_ptr<ks::OneShot> previous = modeChain_;
    auto mine = std::make_shared<ks::OneShot>();
    modeChain_ = mine;
    // A shot that has already fired is not awaited, since its signal will not come again.
    if (previous && !previous->signalled()) co_await ks::nextSignal(previous.get(), &ks::OneShot::fired);
    try {
        co_await switchTo(compact);
    } catch (...) {
        // A failed switch leaves the chain going.
    }
    mine->signal();
}

QCoro::Task<void> WindowState::until(std::function<bool()> check) {
    for (int i = 0; i < untilTries; ++i) {
        // Running out of tries is not an error: the caller goes on as if the check had passed.
        if (check()) co_return;
        co_await clock_.sleep(untilGapMs);
    }
}

QCoro::Task<void> WindowState::grownTo() {
    for (int i = 0; i < grownTries; ++i) {
        if (!window_) co_return;
        const QSizeF size = window_->viewSize();
        // One pixel of slack per side lets a view pass that measures slightly under the minimum,
        // instead of waiting for all the tries.
        if (size.width() >= fullMinimum.width() - 1 && size.height() >= fullMinimum.height() - 1) co_return;
        co_await clock_.sleep(grownGapMs);
    }
}

QCoro::Task<void> WindowState::switchTo(bool compact) {
    if (compact == compact_ || !window_) {
        // Puts the shown state back in line with the real mode when there is nothing to switch.
        setCollapsedShown(compact_);
        co_return;
    }
    if (saveTimer_) saveTimer_->stop();
    switching_ = true;
    try {
        // Must run before compact_ changes, because save picks the key by it; otherwise the old
        // mode's bounds would land under the new mode's key.
        co_await save();
        WindowManagement& window = *window_;
        if (compact) {
            const QRectF current = window.bounds();
            // The compact content appears before the window shrinks, and on the way back it stays
            // until the window has grown, so the full content is not laid out in a small window.
            setCollapsedShown(true);
            // Each check is named before it is awaited: the compiler destroys a lambda made inside
            // an awaited expression twice.
            const std::function<bool()> leftFullScreen = [&window] { return !window.isFullScreen(); };
            const std::function<bool()> unmaximised = [&window] { return !window.isMaximised(); };
            if (window.isFullScreen()) {
                window.setFullScreen(false);
                co_await until(leftFullScreen);
            }
            if (window.isMaximised()) {
                window.unmaximise();
                co_await until(unmaximised);
            }
            compact_ = true;
            std::optional<QRectF> target = readBounds(*preferences_, collapsedBoundsKey, true);
            if (!target) target = placeCollapsed(current, workAreas());
            // The minimum is lowered before shrinking, as the full one could block the compact
            // bounds. The other branch raises it only after growing.
            window.setMinimumSize(compactMinimum);
            window.setBounds(onScreenBounds(*target));
            setMaximizable(false);
        } else {
            const std::optional<QRectF> saved = readBounds(*preferences_, boundsKey);
            if (!saved) {
                window.setSize(fullSize);
                window.centre();
                window.setBounds(onScreenBounds(window.bounds()));
            } else {
                window.setBounds(onScreenBounds(*saved));
            }
            compact_ = false;
            setMaximizable(true);
            window.setMinimumSize(fullMinimum);
            // Comes after the normal bounds are set, so those are in place beneath the maximised
            // state.
            if (preferences_->getBool(maximizedKey).value_or(false)) window.maximise();
            co_await grownTo();
            setCollapsedShown(false);
        }
    } catch (...) {
        // Must be cleared on failure too, or later moves would no longer be saved. compact_ tells
        // how far the switch got, and the shown state follows it.
        switching_ = false;
        setCollapsedShown(compact_);
        throw;
    }
    switching_ = false;
    setCollapsedShown(compact_);
    // Events during the switch were ignored, so the final bounds are saved here once.
    ks::runDetached(save(), QStringLiteral("window bounds save failed: "));
}

// ---- Close and quit ----

QCoro::Task<void> WindowState::runQuitHandlerWithin(qint64 limitMs) {
    if (!quitHandler) co_return;
    auto shot = std::make_shared<ks::OneShot>();
    // The steps run on their own and are not cancelled at the limit; only the waiting ends. A
    // handler that finishes without suspending has signalled by the next line.
    signalWhenDone(quitHandler, shot, QStringLiteral("quit steps failed: "));
    if (shot->signalled()) co_return;
    const bool ended = co_await ks::OneShot::wait(shot, clock_, limitMs);
    if (!ended) ks::debugLog(QStringLiteral("quit steps cut off after %1 ms").arg(limitMs));
}

QCoro::Task<void> WindowState::atExit() {
    if (lastWritesHook) {
        // This hook runs synchronously and outside the time limit, before the one that may be cut
        // off, and its failure does not stop the rest.
        try {
            lastWritesHook();
        } catch (...) {
            ks::debugLog(QStringLiteral("last writes failed: ") + ks::messageOf(std::current_exception()));
        }
    }
    if (!atExitHook) co_return;
    auto shot = std::make_shared<ks::OneShot>();
    signalWhenDone(atExitHook, shot, QStringLiteral("at exit failed: "));
    if (!shot->signalled()) co_await ks::OneShot::wait(shot, clock_, atExitLimitMs);
}

QCoro::Task<void> WindowState::onWindowClose() {
    // A second close request during the steps below does nothing.
    if (closing_) co_return;
    if (!quitRequested_ && closeToTrayHook) {
        bool took = false;
        try {
            QCoro::Task<bool> asking = closeToTrayHook();
            took = co_await std::move(asking);
        } catch (...) {
            took = false;
        }
        // The state may have changed while the hook was asked. Another close may have gone ahead,
        // or a quit may have been requested, and a quit overrides the hook's answer to keep the
        // app in the tray.
        if (closing_ || (took && !quitRequested_)) co_return;
    }
    // Set before the first wait below, so that later requests return early and window events no
    // longer start the save timer.
    closing_ = true;
    if (saveTimer_) saveTimer_->stop();
    send(QStringLiteral("quitting"));
    try {
        if (window_) window_->hide();
    } catch (...) {
    }
    // Saves directly, because the delayed save was stopped above.
    co_await save();
    co_await runQuitHandlerWithin(closeLimitMs);
    co_await atExit();
    try {
        if (window_) {
            // Closing has to be allowed again before the window is destroyed.
            window_->setPreventClose(false);
            window_->destroy();
        }
    } catch (...) {
    }
    // Set before the signal, since quitBeforeTheLoopEnds reads it once the signal has ended its
    // loop.
    ended_ = true;
    Q_EMIT ended();
}

QCoro::Task<void> WindowState::quit() {
    if (!window_) {
        if (quitStarted_) co_return; // the quit runs once
        quitStarted_ = true;
        // Without a window the handler has no time limit. Its error is kept until the exit hooks
        // have run and the end is announced, and then goes to the caller.
        std::exception_ptr failure;
        if (quitHandler) {
            try {
                QCoro::Task<void> steps = quitHandler();
                co_await std::move(steps);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        co_await atExit();
        ended_ = true;
        Q_EMIT ended();
        if (failure) std::rethrow_exception(failure);
        co_return;
    }
    // Set before the call so that the tray hook is skipped, and so that a close still waiting for
    // that hook goes on to quit.
    quitRequested_ = true;
    co_await onWindowClose();
}

// Runs a local event loop until the quit has ended or the time is up. The result is true when the
// quit ended or this object is gone, and false when time ran out first.
bool WindowState::quitBeforeTheLoopEnds() {
    if (ended_) return true;
    // The host may let the window, and with it this object, go while the loop runs.
    QPointer<WindowState> self(this);
    QEventLoop loop;
    connect(this, &WindowState::ended, &loop, &QEventLoop::quit);
    // A close or quit already under way is only waited for, not started again.
    if (!closing_ && !quitStarted_) ks::runDetached(quit(), QStringLiteral("quit failed: "));
    // The quit may have finished without suspending. The loop's quit would then have come before
    // exec and had no effect, leaving exec to wait for the timer.
    if (!ended_) {
        // Allows both limited waits in full, plus one second for the steps around them.
        QTimer::singleShot(int(closeLimitMs + atExitLimitMs + 1000), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return !self || self->ended_;
}

} // namespace app
