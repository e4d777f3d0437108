#pragma once

#include "ks_core/base/worker_thread.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QScopeGuard>

#include <functional>
#include <memory>
#include <optional>

namespace ks {

// Like runOnNewThread, but the result is handed over instead of kept in the future: the future's
// last copy is let go on the calling thread whenever its watchers are deleted, so a large result
// kept there could end up freed on that thread in one go, at a time no one chose. The work itself
// is let go on its thread once it has run.
template <typename T>
QCoro::Task<T> takeFromNewThread(std::function<T()> work) {
    auto result = std::make_shared<std::optional<T>>();
    std::function<void()> run = [result, work = std::move(work)]() mutable {
        const auto letGo = qScopeGuard([&work] { work = {}; });
        *result = work();
    };
    co_await runOnNewThread<void>(std::move(run));
    T taken = std::move(**result);
    result->reset();
    co_return taken;
}

} // namespace ks
