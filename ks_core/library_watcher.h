#pragma once

#include "ks_core/base/clock.h"
#include "ks_core/music_backend.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>

namespace ks {

// Notices that the library of a server source changed and reports it once the changes have
// settled. It follows the notices the source pushes and polls the source's change mark at the
// source's own interval; a poll that finds a different mark counts as a notice. A burst of notices
// becomes one report, made when the burst has been quiet for the settle delay, and at the latest
// the longest delay after its first notice. It does not watch folders on disk.
//
// Runs on the thread of its source. Idle after construction, running from start(), ended for good
// by dispose() (or destruction): after that no callback is called, also not by an ask or a timer
// that was under way.
class LibraryWatcher {
public:
    using ChangeCallback = std::function<void()>;
    using ErrorCallback = std::function<void(std::exception_ptr failure)>;

    // `onChange` is called for each report, `onError` when asking the change mark fails.
    LibraryWatcher(MusicBackend& source, ChangeCallback onChange, ErrorCallback onError, qint64 settleMs = 3'000,
                   qint64 longestMs = 60'000, Clock& clock = Clock::system());
    ~LibraryWatcher();

    LibraryWatcher(const LibraryWatcher&) = delete;
    LibraryWatcher& operator=(const LibraryWatcher&) = delete;

    void start();
    // Asks the change mark and reports when it moved. Unless forced, does nothing when the mark was
    // asked less than 30 s ago.
    QCoro::Task<void> check(bool force = false);
    void dispose();

private:
    struct State;

    static QCoro::Task<std::optional<QString>> ask(std::shared_ptr<State> state);
    static QCoro::Task<void> storeFirstMark(std::shared_ptr<State> state);
    static QCoro::Task<void> checkMark(std::shared_ptr<State> state, bool force);
    static void changed(const std::shared_ptr<State>& state);
    static QCoro::Task<void> fire(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
};

} // namespace ks
