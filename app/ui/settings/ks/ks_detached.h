#pragma once

#include "ks_core/base/detached_task.h"

#include <QCoroTask>
#include <QString>

namespace app {

// Runs a step of a KS Server screen that nobody waits for; its answer is in the model's state.
template <typename T>
void ksDetached(QCoro::Task<T> task, QString failedText) {
    auto dropAnswer = [](QCoro::Task<T> inner) -> QCoro::Task<void> { co_await std::move(inner); };
    ks::runDetached(dropAnswer(std::move(task)), std::move(failedText));
}

} // namespace app
