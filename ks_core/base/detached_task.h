#pragma once

#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QCoroTask>
#include <QString>

namespace ks {

// Runs a task that nobody waits for. A failure cannot reach a caller, so it goes to the debug
// log after the given beginning ("media controls: ", …).
inline void runDetached(QCoro::Task<void> task, QString failedText) {
    auto run = [](QCoro::Task<void> inner, QString text) -> QCoro::Task<void> {
        try {
            co_await std::move(inner);
        } catch (...) {
            debugLog(text + messageOf(std::current_exception()));
        }
    };
    run(std::move(task), std::move(failedText));
}

} // namespace ks
