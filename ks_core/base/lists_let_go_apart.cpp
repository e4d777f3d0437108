#include "ks_core/base/lists_let_go_apart.h"

#include <algorithm>
#include <thread>

namespace ks {

ListsLetGoApart::ListsLetGoApart(std::chrono::milliseconds lookEvery) {
    timer_.setInterval(lookEvery);
    QObject::connect(&timer_, &QTimer::timeout, [this] { letGoOfUnshared(); });
}

ListsLetGoApart::~ListsLetGoApart() {
    timer_.stop();
    if (!kept_.empty()) letGoApart(std::move(kept_));
}

void ListsLetGoApart::letGoOfUnshared() {
    const auto shared = std::stable_partition(kept_.begin(), kept_.end(),
                                              [](const std::unique_ptr<AnyKept>& kept) { return !kept->isLastReference(); });
    if (shared != kept_.end()) {
        // The other holders' last reads of the items happened before they let go of their copies.
        std::atomic_thread_fence(std::memory_order_acquire);
        KeptList unshared(std::make_move_iterator(shared), std::make_move_iterator(kept_.end()));
        kept_.erase(shared, kept_.end());
        letGoApart(std::move(unshared));
    }
    if (kept_.empty()) timer_.stop();
}

void ListsLetGoApart::letGoApart(KeptList lists) {
    auto held = std::make_shared<KeptList>(std::move(lists));
    // A few thousand items at a time with a pause between: the memory given back in one burst
    // would slow the other threads of the process, the UI thread among them, while it goes.
    std::function<void()> free = [held] {
        for (const std::unique_ptr<AnyKept>& kept : *held) {
            while (kept->releaseSome(releasedAtOnce)) QThread::usleep(500);
        }
        held->clear();
    };
    // A plain detached thread: a Qt thread object would wait for this thread's event loop to be
    // deleted, and at quit that loop does not run again.
    std::thread(std::move(free)).detach();
}

} // namespace ks
