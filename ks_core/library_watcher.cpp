/*
 * Pushed notices and a repeating poll of the change mark meet in changed(), which runs a settle
 * timer and a longest-wait timer; whichever ends first leads to fire(), which reports and then
 * asks for the mark again. The coroutines share one State by shared_ptr, while the timers and the
 * signal connection hold it weakly. Since the watcher can end during an ask, the steps that resume
 * after one look at `disposed` before they store a mark or report.
 */
#include "ks_core/library_watcher.h"

#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QPointer>

#include <chrono>

namespace ks {

namespace {
constexpr qint64 askThrottleMs = 30'000;

// Runs a task that nobody waits for, so that its failure goes to the log instead of vanishing.
QCoro::Task<void> logFailureOf(QCoro::Task<void> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        debugLog(QStringLiteral("library watcher: ") + messageOf(std::current_exception()));
    }
}
} // namespace

// Shared with the asks and timers under way, so that they can end quietly after the watcher is gone.
struct LibraryWatcher::State {
    // Becomes null when the source is destroyed, which is why start() and ask() test it.
    QPointer<MusicBackend> source;
    ChangeCallback onChange;
    ErrorCallback onError;
    qint64 settleMs;
    qint64 longestMs;
    Clock& clock;

    // None until an ask has succeeded; from then on, the mark that the next answer is compared
    // with.
    std::optional<QString> lastMark;
    std::optional<qint64> lastAskMs;
    QMetaObject::Connection pushed;
    std::unique_ptr<ClockTimer> pollTimer;
    std::unique_ptr<ClockTimer> settleTimer;
    std::unique_ptr<ClockTimer> longestTimer;
    bool disposed = false;
};

LibraryWatcher::LibraryWatcher(MusicBackend& source, ChangeCallback onChange, ErrorCallback onError,
                               qint64 settleMs, qint64 longestMs, Clock& clock)
    : state_(new State{&source, std::move(onChange), std::move(onError), settleMs, longestMs, clock}) {
    state_->pollTimer = clock.makeTimer();
    state_->pollTimer->setRepeating(true);
    state_->settleTimer = clock.makeTimer();
    state_->longestTimer = clock.makeTimer();
    const std::weak_ptr<State> weak = state_;
    // The State owns this timer and so its callback; a shared pointer captured here would form a
    // cycle and keep the State alive.
    state_->pollTimer->onTimeout = [weak] {
        // Forced, so that a poll interval shorter than the throttle still asks every time.
        if (auto state = weak.lock()) logFailureOf(checkMark(state, true));
    };
    const auto fireLater = [weak] {
        if (auto state = weak.lock()) logFailureOf(fire(state));
    };
    state_->settleTimer->onTimeout = fireLater;
    state_->longestTimer->onTimeout = fireLater;
}

LibraryWatcher::~LibraryWatcher() { dispose(); }

void LibraryWatcher::start() {
    if (state_->disposed || !state_->source) return;
    const std::weak_ptr<State> weak = state_;
    state_->pushed = QObject::connect(state_->source.data(), &MusicBackend::pushedChanges, [weak] {
        if (auto state = weak.lock()) changed(state);
    });
    const auto interval =
        std::chrono::duration_cast<std::chrono::milliseconds>(state_->source->changeCheckInterval()).count();
    state_->pollTimer->start(interval);
    logFailureOf(storeFirstMark(state_));
}

QCoro::Task<void> LibraryWatcher::check(bool force) { return checkMark(state_, force); }

void LibraryWatcher::dispose() {
    State& state = *state_;
    state.disposed = true;
    QObject::disconnect(state.pushed);
    state.pollTimer->stop();
    state.settleTimer->stop();
    state.longestTimer->stop();
}

QCoro::Task<std::optional<QString>> LibraryWatcher::ask(std::shared_ptr<State> state) {
    // Set before the answer is known, so failed asks count for the throttle too: an unforced check
    // 10 s after one does nothing.
    state->lastAskMs = state->clock.monotonicMs();
    std::exception_ptr failure;
    if (state->source) {
        try {
            auto asking = state->source->changeMark();
            co_return co_await std::move(asking);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure && !state->disposed && state->onError) state->onError(failure);
    co_return std::nullopt;
}

QCoro::Task<void> LibraryWatcher::storeFirstMark(std::shared_ptr<State> state) {
    auto asking = ask(state);
    const std::optional<QString> mark = co_await std::move(asking);
    // A check may have stored a mark while this ask was under way, and that one is kept.
    if (mark && !state->disposed && !state->lastMark) state->lastMark = mark;
}

QCoro::Task<void> LibraryWatcher::checkMark(std::shared_ptr<State> state, bool force) {
    if (!force && state->lastAskMs && state->clock.monotonicMs() - *state->lastAskMs < askThrottleMs) co_return;
    auto asking = ask(state);
    const std::optional<QString> mark = co_await std::move(asking);
    if (state->disposed || !mark) co_return;
    // The first mark only becomes the baseline. The new mark is stored before the comparison, so
    // two overlapping checks that both bring "b" after "a" give one notice.
    const std::optional<QString> previous = std::exchange(state->lastMark, mark);
    if (previous && *previous != *mark) changed(state);
}

void LibraryWatcher::changed(const std::shared_ptr<State>& state) {
    if (state->disposed) return;
    state->settleTimer->start(state->settleMs);
    // Started only when idle, so later notices do not move the limit: with the defaults, notices
    // every 2 s keep putting off the settle timer, and the report comes 60 s after the first.
    if (!state->longestTimer->isActive()) state->longestTimer->start(state->longestMs);
}

QCoro::Task<void> LibraryWatcher::fire(std::shared_ptr<State> state) {
    // Stopping both keeps the other timer from reporting the same burst again and lets the next
    // burst start its own longest wait.
    state->settleTimer->stop();
    state->longestTimer->stop();
    if (state->disposed) co_return;
    if (state->onChange) {
        // A failing report is logged; the mark is taken in all the same, so that it is not
        // reported again and again.
        try {
            state->onChange();
        } catch (...) {
            debugLog(QStringLiteral("library watcher: the change report failed: ") + messageOf(std::current_exception()));
        }
    }
    // The report may have ended the watcher.
    if (state->disposed) co_return;
    // Take in the new mark now, so that the next poll does not report the same change again.
    auto asking = ask(state);
    const std::optional<QString> mark = co_await std::move(asking);
    if (mark && !state->disposed) state->lastMark = mark;
}

} // namespace ks
